#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace wj {

// The system's configuration folder: "wa" under the system configuration
// directory, or WA_SYSCONF when set (tests).
QString systemConfigFolder();

// The plug-ins an administrator allowed: "plugins.allow" in the system
// configuration folder, one per line: name, absolute path, SHA-256 of the file
// (hex), separated by blanks or tabs; "#" starts a comment. A plug-in is loaded
// only from its listed path and only while its file still has the listed hash.
class PluginAllowList
{
public:
    struct Entry
    {
        QString path;
        QString sha256;
    };

    static PluginAllowList read(const QString& folder = systemConfigFolder());

    std::optional<Entry> entry(const QString& name) const;
    // The path of name when it is listed and its file has the listed hash.
    std::optional<QString> verifiedPath(const QString& name) const;
    static QString sha256Of(const QString& path);

private:
    QHash<QString, Entry> m_entries;
};

} // namespace wj
