#include "platform/db/statement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

PreparedStatement::PreparedStatement(SuiteDatabase& db, const QString& sql)
    : m_db(db)
{
    if (!db.isOpen()) {
        m_error = u"database is not open"_s;
        return;
    }
    if (db.isSqlite()) {
        const QVariant handle = driverHandle(db);
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_native, nullptr) != SQLITE_OK) {
                m_error = QString::fromUtf8(sqlite3_errmsg(connection));
                sqlite3_finalize(m_native);
                m_native = nullptr;
                return;
            }
            m_valid = m_native != nullptr;
            if (!m_valid)
                m_error = u"no statement"_s;
            return;
        }
    }
    m_query = std::make_unique<QSqlQuery>(db.m_db);
    m_query->setForwardOnly(true);
    m_valid = m_query->prepare(sql);
    if (!m_valid)
        m_error = m_query->lastError().text();
}

PreparedStatement::~PreparedStatement()
{
    if (m_native)
        sqlite3_finalize(m_native);
}

void PreparedStatement::bind(int index, const QVariant& value)
{
    if (!m_valid)
        return;
    if (m_native)
        bindNative(index + 1, value);
    else
        m_query->bindValue(index, value);
}

// As Qt's SQLite driver binds: Null, whole numbers, doubles, bytes as a blob,
// anything else as its text.
void PreparedStatement::bindNative(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(m_native, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        sqlite3_bind_int64(m_native, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_native, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_native, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(m_native, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

ExecResult PreparedStatement::execNative()
{
    ExecResult r;
    int rc = sqlite3_step(m_native);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_native);
    sqlite3* connection = sqlite3_db_handle(m_native);
    if (rc != SQLITE_DONE) {
        const QSqlError e(u"Unable to fetch row"_s, QString::fromUtf8(sqlite3_errmsg(connection)),
                          QSqlError::StatementError, QString::number(sqlite3_extended_errcode(connection)));
        sqlite3_reset(m_native);
        r.error = e.text();
        r.errorClass = m_db.dialect().classify(e);
        return r;
    }
    r.ok = true;
    r.rowsAffected = sqlite3_changes(connection);
    sqlite3_reset(m_native);
    return r;
}

ExecResult PreparedStatement::exec()
{
    ExecResult r;
    if (!m_valid) {
        r.error = m_error;
        r.errorClass = ErrorClass::Other;
        return r;
    }
    if (m_native)
        return execNative();
    if (!m_query->exec()) {
        const QSqlError e = m_query->lastError();
        r.error = e.text();
        r.errorClass = m_db.dialect().classify(e);
        return r;
    }
    r.ok = true;
    r.rowsAffected = m_query->numRowsAffected();
    return r;
}

ExecResult PreparedStatement::exec(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values[i]);
    return exec();
}

QVariant PreparedStatement::driverHandle(SuiteDatabase& db)
{
    return db.m_db.driver()->handle();
}

RoundedWrites::RoundedWrites(SuiteDatabase& db, const QString& table)
{
    if (!db.isOpen() || !db.isSqlite())
        return;
    // Any trigger but the kit's rounding keeps them all on.
    const Result<Rows> others = db.rows(
        u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = lower(?) "
        "AND name NOT LIKE 'wjr\\_%' ESCAPE '\\' UNION ALL SELECT name FROM sqlite_temp_master WHERE "
        "type = 'trigger' AND lower(tbl_name) = lower(?) AND name NOT LIKE 'wjr\\_%' ESCAPE '\\'"_s,
        {table, table});
    if (!others.ok() || !others->isEmpty())
        return;
    const QVariant handle = PreparedStatement::driverHandle(db);
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    int enabled = 0;
    if (!connection || sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &enabled) != SQLITE_OK
        || !enabled)
        return;
    if (sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &enabled) != SQLITE_OK)
        return;
    m_handle = connection;
}

RoundedWrites::~RoundedWrites()
{
    if (m_handle) {
        int enabled = 0;
        sqlite3_db_config(static_cast<sqlite3*>(m_handle), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &enabled);
    }
}

RowReader::RowReader(SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    if (!db.isOpen()) {
        m_error = u"database is not open"_s;
        return;
    }
    if (db.isSqlite()) {
        m_native = std::make_unique<PreparedStatement>(db, sql);
        if (m_native->m_native) {
            for (int i = 0; i < params.size(); ++i)
                m_native->bind(i, params[i]);
            sqlite3_stmt* statement = m_native->m_native;
            // The first row is fetched here, so that a failing query fails here.
            const int rc = sqlite3_step(statement);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
                return;
            }
            m_hasFirst = rc == SQLITE_ROW;
            m_first = true;
            m_valid = true;
            m_columns = sqlite3_column_count(statement);
            return;
        }
        if (!m_native->isValid()) {
            m_error = m_native->error();
            return;
        }
        m_native.reset();
    }
    m_query = std::make_unique<QSqlQuery>(db.m_db);
    m_query->setForwardOnly(true);
    // PostgreSQL hands numeric over as text this way, not through a double.
    if (!db.isSqlite())
        m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = m_query->prepare(sql);
    if (ok) {
        for (const QVariant& p : params)
            m_query->addBindValue(p);
        ok = m_query->exec();
    }
    if (!ok) {
        m_error = m_query->lastError().text();
        return;
    }
    m_valid = true;
    m_columns = m_query->record().count();
}

RowReader::~RowReader() = default;

bool RowReader::next()
{
    if (!m_valid)
        return false;
    if (!m_native)
        return m_query->next();
    if (m_first) {
        m_first = false;
        return m_hasFirst;
    }
    if (!m_hasFirst)
        return false;
    const int rc = sqlite3_step(m_native->m_native);
    if (rc == SQLITE_ROW)
        return true;
    m_hasFirst = false;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_native->m_native)));
    return false;
}

QVariant RowReader::value(int column) const
{
    if (!m_native)
        return m_query->value(column);
    sqlite3_stmt* statement = m_native->m_native;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default: {
        const void* text = sqlite3_column_text16(statement, column);
        return QVariant(QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(statement, column) / 2));
    }
    }
}

} // namespace wj::db
