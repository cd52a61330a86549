/*
 * Holds the SQL behind the sheets: column rows, a month's rows, departments, items and the rewrite
 * of the signature columns. SheetStore::rows creates a SheetRows and hands it out only after open
 * has succeeded. open builds one WHERE clause with its bound values, counts and totals under it
 * and keeps both, so that page reads under the same condition as the count. A SheetRows refers to
 * the database without owning it, so the database must outlive it.
 */
#include "reports/tables/sheetstore.h"

#include "platform/core/log.h"
#include "platform/db/columnfigures.h"
#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/deptchoice.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QString workColumn(int n)
{
    return u"C_"_s + QString::number(n);
}

} // namespace

SheetRows::SheetRows(db::SuiteDatabase& db, SheetRowsRequest request)
    : m_db(db)
    , m_request(std::move(request))
{
}

SheetRows::~SheetRows() = default;

Status SheetRows::open()
{
    if (!db::ident::isPlainIdentifier(m_request.workTable))
        return Error::invalid(u"the work table has no name"_s);
    // A row belongs to the entry when its department is a department of the
    // suite whose code begins with one of the entry's codes, within the rights.
    // Long lists of either go into key tables of the connection.
    m_keys = std::make_unique<db::ConditionKeys>(m_db);
    QString departments = u"SELECT Department.cDepCode FROM Department"_s;
    QStringList tests;
    QVariantList values;
    const shell::AuthList& rights = m_request.departments;
    // Prefixes and a plain list of permitted codes become one condition on the department code;
    // rights of another kind bring their own SQL and values. A department must pass both tests:
    // prefix 01 with rights to 0102 and 0201 leaves only 0102.
    QList<db::Condition> parts;
    if (m_request.prefixes)
        parts << db::Condition::startsWithAny(u"dept"_s, *m_request.prefixes);
    if (rights.kind() == shell::AuthList::Kind::Departments)
        parts << db::Condition::in(u"dept"_s, rights.codes());
    else if (const shell::BoundCondition other = rights.condition(shell::AuthColumn::DepartmentCode);
             !other.isEmpty()) {
        tests << other.sql;
        values += other.values;
    }
    if (!parts.isEmpty()) {
        // The resolved SQL can depend on key tables held by m_keys, and page runs it again later,
        // which is why m_keys is a member and not a local.
        const Result<db::BoundSql> within = m_keys->resolve(db::Condition::all(parts), [](const QString&) {
            return std::optional<db::ConditionColumn>{{u"Department.cDepCode"_s, db::ConditionColumn::Type::Text}};
        });
        if (!within.ok())
            return within.error();
        tests << within->sql;
        values += within->values;
    }
    if (!tests.isEmpty())
        departments += u" WHERE ("_s + tests.join(u") AND ("_s) + u')';
    m_where = u" WHERE iMonth = ? AND cDept_Num IN ("_s + departments + u')';
    // The values must follow the question marks: the month first, then those of each department
    // test in the order the tests were joined.
    m_params = QVariantList{m_request.month} + values;
    // A Null net pay is no net pay either: <> leaves it out on both backends.
    if (m_request.netPayColumn >= 0)
        m_where += u" AND "_s + workColumn(m_request.netPayColumn) + u" <> 0"_s;

    QStringList summed;
    QList<bool> numbers;
    // For columns 0, 1 and 4 with sums false, false, true, only C_4 is summed, while numbers keeps
    // a flag for all three so that figuresOf can match the figures to the columns read.
    for (qsizetype i = 0; i < m_request.columns.size(); ++i) {
        numbers << m_request.sums.value(i);
        if (numbers.last())
            summed << workColumn(m_request.columns[i]);
    }
    QString select = u"SELECT count(*)"_s;
    if (!summed.isEmpty())
        select += u", "_s + db::figuresSelect(summed);
    const Result<db::Rows> read = m_db.rows(select + u" FROM "_s + m_request.workTable + m_where, m_params);
    if (!read.ok())
        return read.error();
    // An aggregate without GROUP BY returns one row even when nothing matches, so the count is
    // then 0. The figures start at index 1, after the count.
    const QList<QVariant> row = read->value(0);
    m_count = row.value(0).toLongLong();
    m_figures = db::figuresOf(row, 1, numbers);
    return {};
}

// Rows count from 0: first 40 and n 20 read the 41st to the 60th. Each page is a statement of its
// own, so the sort has to be identical for all of them, or a row could appear on two pages and
// another on none.
Result<QList<QVariantList>> SheetRows::page(qsizetype first, qsizetype n)
{
    // An empty m_where means open has not built its condition yet. That, or a request without
    // columns, yields an empty page and no error.
    if (m_where.isEmpty() || m_request.columns.isEmpty())
        return QList<QVariantList>();
    QStringList select;
    for (int c : m_request.columns)
        select << workColumn(c);
    // C_0 is the person number as a rule; the person keeps the pages apart where it repeats.
    const QString sql = u"SELECT "_s + select.join(u", "_s) + u" FROM "_s + m_request.workTable + m_where
                        + u" ORDER BY C_0, cPsn_Num, cDept_Num LIMIT "_s + QString::number(n) + u" OFFSET "_s
                        + QString::number(first);
    const Result<db::Rows> rows = m_db.rows(sql, m_params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading a page of the sheet"_s);
    return *rows;
}

SheetStore::SheetStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

SheetStore::~SheetStore() = default;

Result<QList<WjbColumn>> SheetStore::columns(const QString& category, int tableId, const shell::AuthList& items)
{
    QString sql = u"SELECT iKey, cWjItemTitle, cExpression, iWjItemWidth, iColWidth FROM WA_WjBItemTitle "
                  "WHERE iWjBName_id = ? AND cWjGradeNum = ?"_s;
    QVariantList params{tableId, category};
    // Captions and item names are compared in lower case. EXISTS keeps a caption whose item is
    // permitted, NOT EXISTS one that names no item; a caption naming only a forbidden item fails
    // both. The values of the rights go last because their mark stands after the two fixed ones.
    if (!items.isAll()) {
        const shell::BoundCondition allowed = items.condition(shell::AuthColumn::ItemId);
        sql += u" AND (EXISTS (SELECT 1 FROM WA_WjtblSet WHERE lower(WA_WjtblSet.cSetWjItemName) = "
               "lower(WA_WjBItemTitle.cWjItemTitle) AND "_s
               + allowed.sql
               + u") OR NOT EXISTS (SELECT 1 FROM WA_WjtblSet WHERE lower(WA_WjtblSet.cSetWjItemName) = "
                 "lower(WA_WjBItemTitle.cWjItemTitle)))"_s;
        params += allowed.values;
    }
    const Result<db::Rows> rows = m_db.rows(sql + u" ORDER BY iKey"_s, params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the sheet's columns"_s);
    QList<WjbColumn> out;
    // Expression and column width stay variants so that a Null survives: PayrollSheet::load
    // recognises a column without an expression by it.
    for (const QList<QVariant>& r : *rows)
        out.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2), r.value(3).toInt(), r.value(4)});
    return out;
}

Result<std::shared_ptr<SheetRows>> SheetStore::rows(const SheetRowsRequest& request)
{
    auto rows = std::make_shared<SheetRows>(m_db, request);
    if (Status opened = rows->open(); !opened.ok())
        return opened.error();
    return rows;
}

db::SuiteRecordset SheetStore::categoryDepartments(const QString& category, const shell::AuthList& rights)
{
    return permittedDepartments(m_db, category, rights);
}

Result<QList<SheetItem>> SheetStore::items()
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemLenth FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the item list"_s);
    QList<SheetItem> out;
    for (const QList<QVariant>& r : *rows)
        out.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt()});
    return out;
}

// An empty list leaves the category without signature columns. Table number 1 is written into both
// the DELETE here and the INSERT of insertSignatureColumn, so the two must agree.
Status SheetStore::replaceSignatureColumns(const QString& category, const QList<SheetTitleRow>& rows)
{
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = ? AND iWjBName_id = 1"_s, {category});
            !r)
            return r;
        // The key is given in insert order: the rows are the columns in display order.
        for (const SheetTitleRow& row : rows)
            if (Status added = insertSignatureColumn(category, row); !added.ok())
                return added;
        return {};
    });
}

Status SheetStore::insertSignatureColumn(const QString& category, const SheetTitleRow& row)
{
    // The five values follow the column list, skipping iWjBName_id, which is fixed at 1.
    return m_db.execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                        "iWjItemWidth, iColWidth) VALUES (?, 1, ?, ?, ?, ?)"_s,
                        {category, row.title, row.expression, row.width, row.colWidth});
}

} // namespace wj::reports
