#include "platform/db/statement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

PreparedStatement::PreparedStatement(SuiteDatabase& db, const QString& sql)
    : m_db(db)
{
    if (!db.isOpen()) {
        m_error = u"database is not open"_s;
        return;
    }
    m_query = std::make_unique<QSqlQuery>(db.m_db);
    m_query->setForwardOnly(true);
    m_valid = m_query->prepare(sql);
    if (!m_valid)
        m_error = m_query->lastError().text();
}

PreparedStatement::~PreparedStatement() = default;

void PreparedStatement::bind(int index, const QVariant& value)
{
    if (m_valid)
        m_query->bindValue(index, value);
}

ExecResult PreparedStatement::exec()
{
    ExecResult r;
    if (!m_valid) {
        r.error = m_error;
        r.errorClass = ErrorClass::Other;
        return r;
    }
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

RowReader::RowReader(SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    if (!db.isOpen()) {
        m_error = u"database is not open"_s;
        return;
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
    return m_valid && m_query->next();
}

QVariant RowReader::value(int column) const
{
    return m_query->value(column);
}

} // namespace wj::db
