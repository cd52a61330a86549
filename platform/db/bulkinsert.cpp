#include "platform/db/bulkinsert.h"

#include "platform/db/identifiers.h"
#include "platform/db/statement.h"

#include <QDate>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

QString arrayType(BulkColumn::Kind kind)
{
    switch (kind) {
    case BulkColumn::Kind::Number:
        return u"numeric[]"_s;
    case BulkColumn::Kind::Date:
        return u"date[]"_s;
    case BulkColumn::Kind::Text:
        break;
    }
    return u"text[]"_s;
}

void appendElement(QString& out, const QVariant& value, BulkColumn::Kind kind)
{
    if (kind == BulkColumn::Kind::Number && value.typeId() == QMetaType::Bool && !value.isNull())
        appendArrayElement(out, value.toBool() ? 1 : 0);
    else
        appendArrayElement(out, value);
}

} // namespace

void appendArrayElement(QString& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out += u"NULL"_s;
        return;
    }
    const QString text =
        value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

BulkInsert::BulkInsert(SuiteDatabase& db, const QString& table, const QList<BulkColumn>& columns, int batch)
    : m_db(db)
    , m_columns(columns)
    , m_batch(std::max(1, batch))
{
    if (columns.isEmpty() || !ident::isPlainIdentifier(table)) {
        m_error = u"invalid table name"_s;
        return;
    }
    QStringList names;
    QStringList values;
    for (const BulkColumn& c : columns) {
        if (!ident::isPlainIdentifier(c.name)) {
            m_error = u"invalid column name"_s;
            return;
        }
        names << c.name;
        values << (db.isSqlite() ? u"?"_s : u"unnest(?::"_s + arrayType(c.kind) + u')');
    }
    QString sql = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") "_s;
    // Several set-returning calls in one select list expand in step, row by row.
    if (db.isSqlite())
        sql += u"VALUES ("_s + values.join(u", "_s) + u')';
    else
        sql += u"SELECT "_s + values.join(u", "_s);
    m_statement = std::make_unique<PreparedStatement>(db, sql);
    m_valid = m_statement->isValid();
    m_error = m_statement->error();
    if (!db.isSqlite())
        m_arrays.assign(static_cast<size_t>(columns.size()), QString());
}

BulkInsert::~BulkInsert() = default;

ExecResult BulkInsert::failed(const QString& why) const
{
    ExecResult r;
    r.error = why;
    r.errorClass = ErrorClass::Other;
    return r;
}

ExecResult BulkInsert::add(const QVariantList& values)
{
    if (!m_valid)
        return failed(m_error);
    if (values.size() != m_columns.size())
        return failed(u"bulk insert: %1 values for %2 columns"_s.arg(values.size()).arg(m_columns.size()));
    if (m_db.isSqlite())
        return m_statement->exec(values);
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        QString& array = m_arrays[static_cast<size_t>(c)];
        array += m_pending == 0 ? u'{' : u',';
        appendElement(array, values[c], m_columns[c].kind);
    }
    ++m_pending;
    if (m_pending >= m_batch)
        return flush();
    ExecResult r;
    r.ok = true;
    return r;
}

ExecResult BulkInsert::finish()
{
    if (!m_valid)
        return failed(m_error);
    if (m_db.isSqlite() || m_pending == 0) {
        ExecResult r;
        r.ok = true;
        return r;
    }
    return flush();
}

ExecResult BulkInsert::flush()
{
    for (size_t c = 0; c < m_arrays.size(); ++c) {
        m_arrays[c] += u'}';
        m_statement->bind(static_cast<int>(c), m_arrays[c]);
    }
    const int rows = m_pending;
    ExecResult r = m_statement->exec();
    for (QString& a : m_arrays)
        a.clear();
    m_pending = 0;
    if (r && r.rowsAffected != rows && r.rowsAffected >= 0)
        return failed(u"bulk insert: %1 rows written of %2"_s.arg(r.rowsAffected).arg(rows));
    return r;
}

} // namespace wj::db
