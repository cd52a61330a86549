/*
 * Turns a login's server field into the places of its system database, account databases and run
 * locks. parse() picks the backend and fills either the data folder (SQLite) or the base URL and
 * system schema (PostgreSQL); the const methods build their answers from those fields. On
 * PostgreSQL the system database and the account databases share the base URL and differ only in
 * the schema appended to it.
 */
#include "platform/portal/serverlocation.h"

#include "platform/db/identifiers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSystemFile = u"ZmSystem.db"_s;
const QString kDefaultSystemSchema = u"zmsystem"_s;

bool isServerUrl(const QString& text)
{
    return text.startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
           || text.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

} // namespace

bool isValidAccountId(const QString& accountId)
{
    if (accountId.isEmpty() || accountId.size() > 10)
        return false;
    // Only ASCII passes; QChar::isLetterOrNumber() would also let in letters such as é or 中.
    for (const QChar c : accountId) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')))
            return false;
    }
    return true;
}

QString ServerLocation::defaultDataFolder()
{
    const QString fromEnv = qEnvironmentVariable("WA_DATA");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/wa"_s);
}

std::optional<ServerLocation> ServerLocation::parse(const QString& serverField, QString* error)
{
    ServerLocation loc;
    const QString field = serverField.trimmed();
    if (!isServerUrl(field)) {
        loc.m_backend = db::Backend::Sqlite;
        // A relative folder is resolved against the current directory now, so a later change of
        // directory does not move the databases.
        loc.m_folder = field.isEmpty() ? defaultDataFolder() : QDir::cleanPath(QDir::current().absoluteFilePath(field));
        return loc;
    }

    QUrl url(field);
    if (!url.isValid()) {
        if (error)
            *error = u"服务器地址不合法。"_s;
        return std::nullopt;
    }
    QUrlQuery query(url);
    QString schema = query.queryItemValue(u"schema"_s, QUrl::FullyDecoded).toLower();
    if (schema.isEmpty())
        schema = kDefaultSystemSchema;
    if (!db::ident::isPlainIdentifier(schema)) {
        if (error)
            *error = u"服务器地址中的模式名不合法。"_s;
        return std::nullopt;
    }
    // accountConnection() appends a schema of its own, so the base URL must not keep one: a query
    // of schema=T1&x=1 leaves x=1 in the URL and t1 as the system schema.
    query.removeAllQueryItems(u"schema"_s);
    url.setQuery(query);
    loc.m_backend = db::Backend::Postgres;
    loc.m_baseUrl = url.toString();
    loc.m_systemSchema = schema;
    return loc;
}

QString ServerLocation::systemConnection() const
{
    if (isSqlite())
        return QDir(m_folder).filePath(kSystemFile);
    return accountConnection(m_systemSchema);
}

bool ServerLocation::systemDatabaseMayExist() const
{
    return !isSqlite() || QFileInfo::exists(systemConnection());
}

QString ServerLocation::accountConnection(const QString& database) const
{
    // QDir::filePath() returns an absolute name unchanged, so an account file may also lie outside
    // the data folder.
    if (isSqlite())
        return QDir(m_folder).filePath(database);
    return m_baseUrl + (m_baseUrl.contains(u'?') ? u"&schema="_s : u"?schema="_s) + database;
}

QString ServerLocation::defaultAccountDatabase(const QString& accountId, int year) const
{
    // Account A01 in 2024 gives acc_a01_2024.db on SQLite, acc_a01_2024 under the default system
    // schema and test_acc_a01_2024 under a system schema named test.
    const QString base = u"acc_%1_%2"_s.arg(accountId.toLower()).arg(year);
    if (isSqlite())
        return base + u".db"_s;
    return m_systemSchema == kDefaultSystemSchema ? base : m_systemSchema + u'_' + base;
}

QString ServerLocation::runLockFolder() const
{
    // Meaningful for SQLite only, since parse() leaves m_folder empty for a server.
    return QDir(m_folder).filePath(u"runs"_s);
}

} // namespace wj::portal
