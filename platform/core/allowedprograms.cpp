/*
 * Parses a tab-separated list file into entries and compares a listed program's file with its
 * SHA-256. load() joins the name to configFolder() and passes the path to fromFile(), which
 * decodes UTF-8 for fromText(). Parsing judges nothing: an entry is tested when complete() or
 * matches() is called, and matches() reads the file anew each time.
 */
#include "platform/core/allowedprograms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace wj::platform {

using namespace Qt::Literals::StringLiterals;

bool AllowedProgram::complete() const
{
    static const QRegularExpression hex(u"^[0-9a-fA-F]{64}$"_s);
    return !caption.trimmed().isEmpty() && QDir::isAbsolutePath(path) && hex.match(sha256).hasMatch();
}

bool AllowedProgram::matches() const
{
    if (!complete())
        return false;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    // toHex() gives lower-case digits while the list may use either case, so case is ignored.
    return QString::fromLatin1(hash.result().toHex()).compare(sha256, Qt::CaseInsensitive) == 0;
}

QString AllowedProgramList::configFolder()
{
    const QString own = qEnvironmentVariable("WA_SYSCONF");
    if (!own.isEmpty())
        return own;
    // The system-wide location (/etc/xdg), not the user's own: the list is the administrator's.
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return (dirs.isEmpty() ? u"/etc/xdg"_s : dirs.last()) + u"/wa"_s;
}

AllowedProgramList AllowedProgramList::load(const QString& fileName)
{
    return fromFile(QDir(configFolder()).filePath(fileName));
}

AllowedProgramList AllowedProgramList::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return fromText(QString::fromUtf8(file.readAll()));
}

AllowedProgramList AllowedProgramList::fromText(const QString& text)
{
    AllowedProgramList list;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Splits the untrimmed line, so that a leading tab still counts as an empty caption
        // instead of moving the path into its place. value() gives an empty string for a missing
        // field: a line with only caption and path gets an empty sha256, which complete() turns
        // down.
        const QStringList fields = raw.split(u'\t');
        AllowedProgram p;
        p.caption = fields.value(0).trimmed();
        p.path = fields.value(1).trimmed();
        p.sha256 = fields.value(2).trimmed();
        list.m_programs.append(p);
    }
    return list;
}

} // namespace wj::platform
