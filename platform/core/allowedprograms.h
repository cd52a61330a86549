#pragma once

#include <QList>
#include <QString>

namespace wj::platform {

// One outside program an administrator allowed: the caption a menu shows, the
// program's absolute path and the SHA-256 (hex) its file must have.
struct AllowedProgram
{
    QString caption;
    QString path;
    QString sha256;
    // All three given, the path absolute and the hash 64 hex digits.
    bool complete() const;
    // complete(), and the file at path is there and hashes to sha256.
    bool matches() const;
};

// The outside programs a list file allows, in the order listed, kept by an
// administrator in the system's configuration folder (the plug-in allow list's
// folder). One program per line: caption, absolute path and
// SHA-256, separated by tabs; blank lines and lines starting with '#' are
// skipped. A line with fewer fields is kept as an incomplete entry, so that
// callers can refuse rather than silently drop it.
class AllowedProgramList
{
public:
    // The folder of the module's system configuration: $WA_SYSCONF when set,
    // otherwise "wa" under the system-wide configuration directory.
    static QString configFolder();
    // The list in configFolder() named fileName; empty when there is no such file.
    static AllowedProgramList load(const QString& fileName);
    static AllowedProgramList fromFile(const QString& path);
    static AllowedProgramList fromText(const QString& text);

    const QList<AllowedProgram>& programs() const { return m_programs; }
    bool isEmpty() const { return m_programs.isEmpty(); }

private:
    QList<AllowedProgram> m_programs;
};

} // namespace wj::platform
