/*
 * Looks after the run's temporary SQLite file from creation to removal. create() clears the path,
 * makes the file, opens it and adds the layout table; closeAndDelete() undoes this, also from the
 * destructor, and m_path remembers which file to remove.
 */
#include "shell/tempdatabase.h"

#include "shell/sqlhelpers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

RunTempDatabase::~RunTempDatabase()
{
    closeAndDelete();
}

QString RunTempDatabase::fileName(const QString& sessionTag)
{
    return u"ZmWATemp"_s + sessionTag + u".db"_s;
}

QString RunTempDatabase::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/wa"_s;
}

static void removeFiles(const QString& path)
{
    // SQLite keeps these companions beside the database file. A journal left from an old run must
    // not be applied to a new file of the same name.
    for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(path + suffix);
}

Status RunTempDatabase::create(const QString& sessionTag, const QString& folder)
{
    closeAndDelete();
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    if (!QDir().mkpath(dir))
        return Error{ErrorKind::Io, u"cannot create "_s + dir, {}};
    // This also narrows a folder that the caller passed in.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = QDir(dir).filePath(fileName(sessionTag));
    removeFiles(m_path);
    {
        // Made by us first, so that it is private from its first byte.
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            m_path.clear();
            return Error{ErrorKind::Io, {}, f.errorString()};
        }
    }
    if (!m_db.open(m_path) || !CreateDynTemplet(m_db)) {
        // The failure is read before closeAndDelete touches the database object.
        Error e = m_db.lastFailure();
        closeAndDelete();
        return e;
    }
    return {};
}

void RunTempDatabase::closeAndDelete()
{
    // Closing comes first, since some systems refuse to delete an open file.
    m_db.close();
    if (!m_path.isEmpty())
        removeFiles(m_path);
    m_path.clear();
}

} // namespace wj::shell
