#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace wj {

// The system's configuration folder: "wa" under the system-wide configuration
// directory, or WA_SYSCONF when set (tests). Not the user's own: what it holds
// is the administrator's.
QString systemConfigFolder();

// One outside program or plug-in an administrator allowed: the name a caller
// asks for (a menu caption, a plug-in name), its absolute path and the SHA-256
// (hex) its file must have.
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

// A list of allowed programs kept in the system configuration folder
// ("plugins.allow", "taxprograms.allow"): one per line, name, absolute path and
// SHA-256, separated by tabs (or, in a line without a tab, by blanks); blank
// lines and lines starting with '#' are skipped. A line with fewer fields is
// kept as an incomplete entry, so that callers refuse rather than silently drop
// it. Nothing is run or loaded unless its file still has the listed hash.
class AllowList
{
public:
    // The list named fileName in folder; empty when there is no such file.
    static AllowList load(const QString& fileName, const QString& folder = systemConfigFolder());
    static AllowList fromFile(const QString& path);
    static AllowList fromText(const QString& text);

    // In the order listed.
    const QList<AllowedProgram>& programs() const { return m_programs; }
    bool isEmpty() const { return m_programs.isEmpty(); }
    // The first entry with this name, or null.
    const AllowedProgram* find(const QString& name) const;
    // The path of name when it is listed and its file has the listed hash.
    std::optional<QString> verifiedPath(const QString& name) const;
    // For what is loaded into this process: name's file copied into a file of
    // our own in folder (owner read and write only, same suffix), and the copy
    // hashed. Its path when the copy has the listed hash, so that what is loaded
    // is exactly what was checked, whatever happens to the listed file meanwhile;
    // the caller removes it after loading. Nothing (and no copy) otherwise.
    std::optional<QString> verifiedCopy(const QString& name, const QString& folder) const;

    // The file's SHA-256 in lower-case hex; empty when it cannot be read.
    static QString sha256Of(const QString& path);

private:
    QList<AllowedProgram> m_programs;
};

} // namespace wj
