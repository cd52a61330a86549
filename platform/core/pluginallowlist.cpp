/*
 * Reads plugins.allow into a table keyed by plug-in name and answers a plug-in's path only when
 * its file has the listed SHA-256. read() drops the lines it cannot use, so a lookup sees only
 * entries with three fields and an absolute path. verifiedPath() hashes the file on each call, so
 * a change on disk after read() is noticed.
 */
#include "platform/core/pluginallowlist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace wj {

using namespace Qt::Literals::StringLiterals;

QString systemConfigFolder()
{
    const QString over = qEnvironmentVariable("WA_SYSCONF");
    if (!over.isEmpty())
        return over;
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The last location is the system-wide one (/etc/xdg); the first is the user's own.
    return (dirs.isEmpty() ? u"/etc/xdg"_s : dirs.last()) + u"/wa"_s;
}

PluginAllowList PluginAllowList::read(const QString& folder)
{
    PluginAllowList list;
    QFile file(QDir(folder).filePath(u"plugins.allow"_s));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    static const QRegularExpression blanks(u"\\s+"_s);
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A path containing a space splits into more than three parts, and its line is then
        // dropped.
        const QStringList parts = line.split(blanks, Qt::SkipEmptyParts);
        if (parts.size() != 3 || !QFileInfo(parts[1]).isAbsolute())
            continue;
        // insert() replaces an earlier entry, so the last line for a name wins. The hash is
        // lower-cased because verifiedPath() compares it exactly with the lower-case digits of
        // sha256Of().
        list.m_entries.insert(parts[0], {parts[1], parts[2].toLower()});
    }
    return list;
}

std::optional<PluginAllowList::Entry> PluginAllowList::entry(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

QString PluginAllowList::sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> PluginAllowList::verifiedPath(const QString& name) const
{
    const std::optional<Entry> e = entry(name);
    // An unreadable file hashes to an empty string, so an empty listed hash is refused first;
    // otherwise the two would compare equal.
    if (!e || e->sha256.isEmpty() || sha256Of(e->path) != e->sha256)
        return std::nullopt;
    return e->path;
}

} // namespace wj
