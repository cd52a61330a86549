/*
 * Reads one month of the run's work table through three queries: the row count, a page of rows and
 * the column figures. All three take their conditions from where(), so count, pages and figures
 * cover the same rows. Month and departments travel as bound values, while the table name is
 * spliced into the text and must first pass isPlainIdentifier. The run is held by reference and
 * read again on each call, so it must outlive the reader.
 */
#include "reports/manager/worktablereader.h"

#include "platform/core/log.h"
#include "platform/db/columnfigures.h"
#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

WorkTableReader::WorkTableReader(db::SuiteDatabase& db, const WjbRun& run, int month, QStringList departments,
                                 int orderColumn)
    : m_db(db)
    , m_run(run)
    , m_month(month)
    , m_departments(std::move(departments))
    , m_orderColumn(orderColumn)
{
}

QString WorkTableReader::where(QVariantList& params) const
{
    // Values join params in the order of their question marks, the month before the departments; a
    // caller's own placeholders would have to keep to that order.
    QString sql = u" WHERE iMonth = ?"_s;
    params << m_month;
    if (!m_departments.isEmpty()) {
        // The chosen departments are the operator's, bound as a list.
        const Result<db::BoundSql> in =
            db::resolveCondition(db::Condition::in(u"dept"_s, m_departments), [](const QString&) {
                // The condition has the single field dept, so the resolver can answer cDept_Num
                // without looking at the name it is given.
                return std::optional<db::ConditionColumn>{{u"cDept_Num"_s, db::ConditionColumn::Type::Text}};
            });
        if (in.ok()) {
            sql += u" AND "_s + in->sql;
            params += in->values;
        }
    }
    return sql;
}

Result<qsizetype> WorkTableReader::count()
{
    if (!db::ident::isPlainIdentifier(m_run.gcWjbTempTable))
        return Error::invalid(u"no work table"_s);
    QVariantList params;
    // where() fills params while the text is put together, so this statement has to come before
    // the query that binds them.
    const QString sql = u"SELECT count(*) FROM "_s + m_run.gcWjbTempTable + where(params);
    const Result<QVariant> n = m_db.scalar(sql, params);
    if (!n.ok())
        return logged(lcReports(), n.error(), u"counting the work table's rows"_s);
    return qsizetype(n->toLongLong());
}

Result<QList<QVariantList>> WorkTableReader::page(qsizetype first, qsizetype count)
{
    const qsizetype columns = m_run.facts.columns.size();
    // No usable table or no columns gives an empty page here, where count() answers an error for a
    // bad name.
    if (!db::ident::isPlainIdentifier(m_run.gcWjbTempTable) || columns == 0)
        return QList<QVariantList>();
    QStringList select;
    for (qsizetype i = 0; i < columns; ++i)
        select << u"C_"_s + QString::number(i);
    QVariantList params;
    QString sql = u"SELECT "_s + select.join(u", "_s) + u" FROM "_s + m_run.gcWjbTempTable + where(params);
    // A summary table has no cPsn_Num, so its rows are told apart by iPsnGrd_id. Department and
    // this second key settle ties in C_n; without them, separately read pages could repeat or skip
    // rows.
    const QString second = m_run.facts.summary() ? u"iPsnGrd_id"_s : u"cPsn_Num"_s;
    if (m_orderColumn >= 0 && m_orderColumn < columns)
        sql += u" ORDER BY C_"_s + QString::number(m_orderColumn) + u", cDept_Num, "_s + second;
    else
        sql += u" ORDER BY cDept_Num, "_s + second;
    sql += u" LIMIT "_s + QString::number(count) + u" OFFSET "_s + QString::number(first);
    const Result<db::Rows> rows = m_db.rows(sql, params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the work table"_s);
    return *rows;
}

Result<db::ColumnFigures> WorkTableReader::figures()
{
    const QList<BuildColumn>& columns = m_run.facts.columns;
    QStringList summed;
    QList<bool> numbers;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        numbers << (columns[i].kind == ColumnKind::Number);
        if (numbers.last())
            summed << u"C_"_s + QString::number(i);
    }
    // Without a number column there is nothing to add up: the answer has one entry per column,
    // none marked as a number, and no query runs.
    if (summed.isEmpty() || !db::ident::isPlainIdentifier(m_run.gcWjbTempTable))
        return db::figuresOf({}, 0, QList<bool>(columns.size(), false));
    QVariantList params;
    const Result<db::Rows> row = m_db.rows(
        u"SELECT "_s + db::figuresSelect(summed) + u" FROM "_s + m_run.gcWjbTempTable + where(params), params);
    if (!row.ok())
        return logged(lcReports(), row.error(), u"adding up the work table"_s);
    // The row holds figures for the summed columns only, and numbers puts them back in place:
    // kinds number, text, number query C_0 and C_2 and pass true, false, true.
    return db::figuresOf(row->value(0), 0, numbers);
}

} // namespace wj::reports
