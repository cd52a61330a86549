/*
 * Turns a list file into entries and answers a program's location only once a hash has matched.
 * load() runs through fromFile() to fromText(), which also keeps malformed lines. verifiedPath()
 * and verifiedCopy() look the name up with find() and turn down incomplete entries; the first
 * hashes the listed file in place, the second hashes its own copy and answers that copy's path.
 */
#include "platform/core/allowlist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace wj {

using namespace Qt::Literals::StringLiterals;

QString systemConfigFolder()
{
    const QString own = qEnvironmentVariable("WA_SYSCONF");
    if (!own.isEmpty())
        return own;
    // The last location is the system-wide one (/etc/xdg); the first is the user's own.
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return (dirs.isEmpty() ? u"/etc/xdg"_s : dirs.last()) + u"/wa"_s;
}

bool AllowedProgram::complete() const
{
    static const QRegularExpression hex(u"^[0-9a-fA-F]{64}$"_s);
    return !caption.trimmed().isEmpty() && QDir::isAbsolutePath(path) && hex.match(sha256).hasMatch();
}

bool AllowedProgram::matches() const
{
    // sha256Of() answers an empty string for an unreadable file; that cannot equal the 64 digits
    // complete() has already required.
    return complete() && QFileInfo(path).isFile()
           && AllowList::sha256Of(path).compare(sha256, Qt::CaseInsensitive) == 0;
}

AllowList AllowList::load(const QString& fileName, const QString& folder)
{
    return fromFile(QDir(folder).filePath(fileName));
}

AllowList AllowList::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return fromText(QString::fromUtf8(file.readAll()));
}

AllowList AllowList::fromText(const QString& text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    AllowList list;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A caption may hold blanks; a line without tabs is split at blanks.
        const QStringList fields =
            raw.contains(u'\t') ? raw.split(u'\t') : line.split(blanks, Qt::SkipEmptyParts);
        // Missing fields become empty strings and fields after the third are ignored. With tabs
        // the raw line was split, so an empty first field keeps its place.
        list.m_programs.append({fields.value(0).trimmed(), fields.value(1).trimmed(), fields.value(2).trimmed()});
    }
    return list;
}

// The pointer leads into m_programs, so it must not outlive this list. Names compare exactly, case
// included, and a duplicate further down is not tried even when the first entry fails its check.
const AllowedProgram* AllowList::find(const QString& name) const
{
    for (const AllowedProgram& p : m_programs)
        if (p.caption == name)
            return &p;
    return nullptr;
}

std::optional<QString> AllowList::verifiedPath(const QString& name) const
{
    const AllowedProgram* p = find(name);
    if (!p || !p->matches())
        return std::nullopt;
    return p->path;
}

std::optional<QString> AllowList::verifiedCopy(const QString& name, const QString& folder) const
{
    const AllowedProgram* p = find(name);
    if (!p || !p->complete() || !QDir().mkpath(folder))
        return std::nullopt;
    QFile source(p->path);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString suffix = QFileInfo(p->path).completeSuffix();
    // The X's are replaced to make a unique name: /opt/a.so.1 is copied to verified-, six
    // characters and .so.1. Until auto-removal is switched off below, the destructor deletes the
    // file, so a failed return leaves no copy.
    QTemporaryFile copy(QDir(folder).filePath(u"verified-XXXXXX"_s + (suffix.isEmpty() ? QString() : u'.' + suffix)));
    // QTemporaryFile makes the file 0600 before it writes a byte.
    if (!copy.open() || copy.write(source.readAll()) != source.size() || !copy.flush())
        return std::nullopt;
    copy.close();
    // Reads the copy back from disk, so a source altered while it was being read fails here too.
    if (sha256Of(copy.fileName()).compare(p->sha256, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    copy.setAutoRemove(false);
    return copy.fileName();
}

QString AllowList::sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace wj
