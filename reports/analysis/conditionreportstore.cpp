/*
 * Composes and runs the SQL behind payroll reports that are limited by a condition. On one path
 * buildResultTables sets up a temporary view and copies its rows that meet the filter into a
 * second temporary table, which summaryMonth and statisticsMonth can then aggregate month by month
 * on the same connection. On the other path detailMonth and detailMatches read a work table that
 * already exists and test each row against the person's record in the category. Both paths turn a
 * condition's field names into SQL through a resolver that answers nullopt for a name it does not
 * know. Table names cannot be bound as values, so they are checked as plain identifiers before
 * they are joined into a statement.
 */
#include "reports/analysis/conditionreportstore.h"

#include "platform/core/log.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/worktable.h"

#include <QHash>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

using Type = db::ConditionColumn::Type;

// The number is an index into the run's built columns, so C_3 is built[3]; detailResolver and
// detailMonth check it against the list's size before they use the name.
QString cColumn(int n)
{
    return u"C_"_s + QString::number(n);
}

// The SQL of a column's aggregate over the result table.
QString aggregateSql(const ConditionColumn& c)
{
    // A column without an aggregate still yields a NULL, so that the values of a result row keep
    // the positions of the columns asked for.
    switch (c.aggregate) {
    case ConditionColumn::Aggregate::None:
        return u"NULL"_s;
    case ConditionColumn::Aggregate::Count:
        return u"COUNT(*)"_s;
    case ConditionColumn::Aggregate::Sum:
        break;
    }
    // A single positive term is summed bare: SUM skips empty amounts, and a group with nothing but
    // empty amounts gives Null. The longer form below gives 0 for such a group.
    if (c.terms.size() == 1 && c.terms[0].sign > 0)
        return u"SUM("_s + db::ident::itemColumn(c.terms[0].itemId) + u')';
    QString sum;
    for (const ExpressionTerm& t : c.terms) {
        // A plus before the first term is left out, a minus is kept: terms +5 and -7 give "a - b",
        // terms -5 and +7 give " - a + b".
        if (!sum.isEmpty() || t.sign < 0)
            sum += t.sign < 0 ? u" - "_s : u" + "_s;
        // Without COALESCE one empty operand would make the whole row's expression Null, and SUM
        // would drop the row: 100 minus an empty amount would count as nothing instead of 100.
        sum += u"COALESCE("_s + db::ident::itemColumn(t.itemId) + u", 0)"_s;
    }
    return u"SUM("_s + sum + u')';
}

// The detail's fields over the work table W, its person's record and category.
db::ColumnResolver detailResolver(const QList<BuildColumn>& built)
{
    // The list is captured by value, so the resolver does not depend on the caller's list staying
    // alive.
    return [built](const QString& field) -> std::optional<db::ConditionColumn> {
        if (field == u"cDept_Num"_s)
            return db::ConditionColumn{u"W.cDept_Num"_s, Type::Text};
        // A length of 0 means the field is no department prefix and falls through. A length of 2
        // gives substr(W.cDept_Num, 1, 2), which compares a department by the start of its code.
        if (const int n = deptPrefixLength(field))
            return db::ConditionColumn{u"substr(W.cDept_Num, 1, "_s + QString::number(n) + u')', Type::Text};
        // WA_grade is joined only inside the EXISTS of detailWhere, so SQL from this resolver has
        // to stand there and not in the outer query.
        if (field == u"cPsnGrd"_s)
            return db::ConditionColumn{u"WA_grade.cPsnGrd"_s, Type::Text};
        if (!field.startsWith(u"C_"_s))
            return std::nullopt;
        bool ok = false;
        const int n = field.mid(2).toInt(&ok);
        // Comparing the rebuilt name with the field refuses other spellings of a valid number,
        // such as C_03, which parses to 3 but names no column.
        if (!ok || n < 0 || n >= built.size() || cColumn(n) != field)
            return std::nullopt;
        return db::ConditionColumn{u"W."_s + cColumn(n),
                                   built[n].kind == ColumnKind::Number ? Type::Number : Type::Text};
    };
}

// The table of the bounds the first result table's view reads.
QString boundsTable(const ResultTables& names)
{
    // The name is derived here for building and for dropping alike, so dropResultTables finds the
    // table that buildResultTables created.
    return names.first + u"_k"_s;
}

} // namespace

// The store keeps a reference to the database, which must outlive it.
ConditionReportStore::ConditionReportStore(db::SuiteDatabase& db, QString category)
    : m_db(db)
    , m_category(std::move(category))
{
}

// Reads the column definitions first and the item catalog second; if either fails its error is
// returned and no partly filled source gets out. The built columns and the rights come from the
// run without a query.
Result<ConditionSource> ConditionReportStore::source(ConditionReportKind kind, const WjbRun& run,
                                                    const shell::AuthList& itemRights)
{
    ConditionSource s;
    s.kind = kind;
    Result<QList<WjbColumn>> columns = TableDefinitions(m_db).columns(m_category, conditionTableId(kind));
    if (!columns.ok())
        return columns.error();
    Result<ItemCatalog> items = ItemCatalog::read(m_db, m_category);
    if (!items.ok())
        return items.error();
    s.columns = std::move(columns).value();
    s.items = std::move(items).value();
    s.built = run.facts.columns;
    s.rights = run.rights;
    s.itemRights = itemRights;
    return s;
}

// The inner join leaves out departments of the category that have no Department record, since
// there would be no name to show. An empty list is a success, not an error.
Result<QList<ConditionDept>> ConditionReportStore::departments(const shell::AuthList& rights)
{
    const shell::BoundCondition within = rights.condition(shell::AuthColumn::DepartmentCode);
    // The values follow the order of the placeholders: the category for the first one, then those
    // of the rights condition, whose clause is appended after it.
    QVariantList params{m_category};
    params += within.values;
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT Department.cDepCode, Department.cDepName FROM WA_Dept INNER JOIN Department "
                  "ON WA_Dept.cDept_Num = Department.cDepCode WHERE WA_Dept.cWjGradeNum = ?"_s
                      + within.andClause() + u" ORDER BY Department.cDepCode"_s,
                  params);
    if (!rows.ok())
        return rows.error();
    QList<ConditionDept> out;
    for (const QList<QVariant>& r : *rows)
        out << ConditionDept{r[0].toString(), r[1].toString()};
    return out;
}

// The category plays no part here: the list is the same for every store on this database.
Result<QStringList> ConditionReportStore::grades()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QList<QVariant>& r : *rows)
        out << r[0].toString();
    return out;
}

// Names and items are checked and the SQL is composed first; all writing then happens in one
// transaction. Its order is fixed by what reads what: the bounds table must exist before the view
// that names it, and must be filled before the copy reads through the view.
Result<qint64> ConditionReportStore::buildResultTables(const ResultTables& names, int lastMonth,
                                                       const QList<int>& itemIds, const db::Condition& filter,
                                                       bool zeroForNull, const shell::AuthList& depts)
{
    // The derived bounds name goes into statements like the other two, so it is checked as well.
    // Nothing has been dropped or created when this fails.
    if (!db::ident::isPlainIdentifier(names.first) || !db::ident::isPlainIdentifier(names.second)
        || !db::ident::isPlainIdentifier(boundsTable(names)))
        return Error::invalid(u"result table has no plain name"_s, names.first);
    const Result<ItemCatalog> catalog = ItemCatalog::read(m_db, m_category);
    if (!catalog.ok())
        return catalog.error();

    // Only what the report reads: the person columns, the named items, the month.
    db::TableDef second(names.second);
    // A temporary table is visible only to the connection that made it, so the month queries have
    // to run on this same connection.
    second.temporary = true;
    second.col(db::ColumnDef::text(u"cPsn_Num"_s, 255))
        .col(db::ColumnDef::text(u"cPsn_Name"_s, 255))
        .col(db::ColumnDef::text(u"cDepName"_s, 255))
        .col(db::ColumnDef::text(u"cPsnGrd"_s, 255))
        .col(db::ColumnDef::text(u"cDept_Num"_s, 255));
    QStringList items;
    // Maps an item's column name to the SQL by which the filter tests it; resultColumns below
    // reads it.
    QHash<QString, db::ConditionColumn> itemColumns;
    for (int id : itemIds) {
        const CatalogItem* item = catalog->byId(id);
        // An unknown item or one of another category fails the whole call rather than being left
        // out, so the caller can count on a column for each id it gave.
        if (!item || !catalog->inCategory(id))
            return Error::invalid(u"no item of the category"_s, QString::number(id));
        const QString column = db::ident::itemColumn(id);
        const bool number = item->style == 0;
        // The decimals are forced into 0 to 6: a catalog value of 8 gives 6, a negative one gives
        // 0.
        second.col(number ? db::ColumnDef::amount(column, std::clamp(item->decimals, 0, 6))
                          : db::ColumnDef::text(column, 255));
        items << column;
        // The statistics read an empty amount as 0.
        itemColumns.insert(column, db::ConditionColumn{number && zeroForNull ? u"COALESCE("_s + column + u", 0)"_s
                                                                              : column,
                                                       number ? Type::Number : Type::Text});
    }
    second.col(db::ColumnDef::of(u"iMonth"_s, db::ColumnType::Int));
    // The month queries select by iMonth, which is what this index serves. It is only declared
    // here and created after the copy.
    second.index(names.second + u"_m"_s, {u"iMonth"_s});

    // The two lists must grow in step, in the same order. The aliases in the second give the view
    // the plain column names that the first one uses for both sides of the copy.
    QString columnList = u"cPsn_Num, cPsn_Name, cDepName, cPsnGrd, cDept_Num"_s;
    QString select = u"WA_WjData.cPsn_Num AS cPsn_Num, WA_WjData.cPsn_Name AS cPsn_Name, Department.cDepName AS "
                     "cDepName, WA_grade.cPsnGrd AS cPsnGrd, WA_WjData.cDept_Num AS cDept_Num"_s;
    for (const QString& c : items) {
        columnList += u", "_s + c;
        select += u", WA_WjData."_s + c + u" AS "_s + c;
    }
    columnList += u", iMonth"_s;
    select += u", WA_WjData.iMonth AS iMonth"_s;

    // The first table holds every row the report could show and nobody reads it:
    // it is a view of the payroll data rather than a copy of a year of it. A view
    // takes no bound values, so its bounds (the category, the last month, the
    // permitted departments, Null for all) are rows of a table beside it.
    // A person renamed since a month was written is not that month's person; the
    // department's name only when the department belongs to the category. A Null
    // flag is tested as a clear one without COALESCE, so that PostgreSQL sees how
    // many rows pass and joins the persons by hashing, not row by row.
    const QString bounds = boundsTable(names);
    // Rows of the bounds table differ only in the department: rights to 01 and 02 with last month
    // 6 give (category, 6, 01) and (category, 6, 02). MIN turns the repeated category and month
    // into one value. From an empty table MIN gives Null, the comparison is not true for any row,
    // and the view stays empty.
    const QString view =
        u"CREATE TEMPORARY VIEW "_s + names.first + u" AS SELECT "_s + select
        + u" FROM WA_WjData INNER JOIN WA_psn ON WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum "
          "AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name "
          "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id "
          "LEFT JOIN WA_Dept ON WA_Dept.cWjGradeNum = WA_WjData.cWjGradeNum AND WA_Dept.cDept_Num = WA_WjData.cDept_Num "
          "LEFT JOIN Department ON Department.cDepCode = WA_Dept.cDept_Num "
          "WHERE WA_WjData.cWjGradeNum = (SELECT MIN(cWjGradeNum) FROM "_s + bounds + u") "
          "AND (WA_WjData.bTFBZ = 0 OR WA_WjData.bTFBZ IS NULL) "
          "AND (WA_WjData.bDCBZ = 0 OR WA_WjData.bDCBZ IS NULL) "
          "AND WA_WjData.iMonth >= 1 AND WA_WjData.iMonth <= (SELECT MIN(iLastMonth) FROM "_s + bounds + u") "
          "AND (EXISTS (SELECT 1 FROM "_s + bounds + u" WHERE cDept_Num IS NULL) "
          "OR WA_WjData.cDept_Num IN (SELECT cDept_Num FROM "_s + bounds + u"))"_s;
    db::TableDef boundsDef(bounds);
    boundsDef.temporary = true;
    boundsDef.col(db::ColumnDef::text(u"cWjGradeNum"_s, 255))
        .col(db::ColumnDef::of(u"iLastMonth"_s, db::ColumnType::Int))
        .col(db::ColumnDef::text(u"cDept_Num"_s, 255));

    // Names carry no table alias here, unlike in detailResolver, because the filter is applied to
    // the view alone. An item outside itemIds resolves to nothing, so each item the filter names
    // must be among the ids passed in.
    const db::ColumnResolver resultColumns = [&itemColumns](const QString& field) -> std::optional<db::ConditionColumn> {
        if (field == u"cDept_Num"_s || field == u"cPsnGrd"_s)
            return db::ConditionColumn{field, Type::Text};
        if (const int n = deptPrefixLength(field))
            return db::ConditionColumn{u"substr(cDept_Num, 1, "_s + QString::number(n) + u')', Type::Text};
        // With zeroForNull a test such as "less than 100" also takes rows whose amount is empty.
        // Only the test changes: the copy selects the bare column and stores the Null as it is.
        if (const auto it = itemColumns.constFind(field); it != itemColumns.cend())
            return *it;
        return std::nullopt;
    };

    // Each step's failure is returned out of the lambda, so that the transaction ends as failed
    // and the steps before it do not stay behind.
    return db::withTransaction(m_db, [&]() -> Result<qint64> {
        // The filter is resolved before the old tables are dropped, so one that cannot be resolved
        // ends the call before a statement has changed anything.
        const Result<db::BoundSql> where = db::resolveCondition(filter, resultColumns);
        if (!where.ok())
            return where.error();
        // Clears what an earlier build under the same names left, which would make the CREATE
        // statements fail.
        dropResultTables(names);
        for (const db::TableDef* t : {&boundsDef, &second})
            if (const db::ExecResult r = m_db.execute(db::createTableSql(m_db.dialect(), *t, false)); !r)
                return r.failure();
        {
            // The category and the last month are given once with the column list, so each add
            // below passes only the department code.
            db::BulkInsert keys(m_db, bounds,
                                {{u"cWjGradeNum"_s, db::BulkColumn::Kind::Text, QVariant(m_category)},
                                 {u"iLastMonth"_s, db::BulkColumn::Kind::Number, QVariant(lastMonth)},
                                 {u"cDept_Num"_s, db::BulkColumn::Kind::Text}});
            if (!keys.isValid())
                return keys.failure();
            // No right to any department: no bounds row, no row in the view.
            QVariantList within;
            // A single row with a Null department satisfies the view's EXISTS test and so lets all
            // departments through, rows without a department included.
            if (depts.isAll())
                within << QVariant(QMetaType::fromType<QString>());
            else if (depts.kind() == shell::AuthList::Kind::Departments)
                for (const QString& code : depts.codes())
                    within << code;
            for (const QVariant& code : within)
                if (const db::ExecResult r = keys.add({code}); !r)
                    return r.failure();
            if (const db::ExecResult r = keys.finish(); !r)
                return r.failure();
        }
        if (const db::ExecResult r = m_db.execute(view); !r)
            return r.failure();
        QString copy = u"INSERT INTO "_s + names.second + u" ("_s + columnList + u") SELECT "_s + columnList
                       + u" FROM "_s + names.first;
        // An empty filter leaves the WHERE out, and the second table takes all rows of the view.
        if (!where->isEmpty())
            copy += u" WHERE "_s + where->sql;
        if (const db::ExecResult r = m_db.execute(copy, where->values); !r)
            return r.failure();
        // The index is built once over the finished rows instead of being updated with each
        // inserted one.
        for (const QString& index : db::createIndexSql(second))
            if (const db::ExecResult r = m_db.execute(index); !r)
                return r.failure();
        // A count of 0 is a success: the tables exist and no row met the filter.
        const Result<QVariant> count = m_db.scalar(u"SELECT COUNT(*) FROM "_s + names.second);
        if (!count.ok())
            return count.error();
        return count->toLongLong();
    });
}

// Can be called for names that were never built: IF EXISTS keeps a missing view from being an
// error. That matters as buildResultTables calls this inside its transaction, and PostgreSQL
// refuses further statements in a transaction after one has failed. The schema prefix limits the
// drop to the temporary view, so a permanent one of the same name is not touched.
void ConditionReportStore::dropResultTables(const ResultTables& names)
{
    // The view before the table of its bounds, which PostgreSQL keeps while a view reads it.
    if (db::ident::isPlainIdentifier(names.first))
        m_db.executeIgnoringErrors(u"DROP VIEW IF EXISTS "_s
                                   + (m_db.backend() == db::Backend::Postgres ? u"pg_temp."_s : u"temp."_s)
                                   + names.first);
    DropTable(m_db, boundsTable(names));
    DropTable(m_db, names.second);
}

// The value of column i stands at index i + 2, after the two names. Grouping is by department
// name, so departments with the same name share a row, and rows without a name form groups of
// their own. There is no ORDER BY: a caller that needs an order must sort.
Result<QList<QVariantList>> ConditionReportStore::summaryMonth(const QString& table,
                                                              const QList<ConditionColumn>& columns, int month)
{
    if (!db::ident::isPlainIdentifier(table))
        return Error::invalid(u"result table has no plain name"_s, table);
    QString sql = u"SELECT cDepName, cPsnGrd"_s;
    for (const ConditionColumn& c : columns)
        sql += u", "_s + aggregateSql(c);
    sql += u" FROM "_s + table + u" WHERE iMonth = ? GROUP BY cDepName, cPsnGrd"_s;
    const Result<db::Rows> rows = m_db.rows(sql, {month});
    if (!rows.ok())
        return rows.error();
    QList<QVariantList> out;
    for (const QList<QVariant>& r : *rows)
        out << QVariantList(r.cbegin(), r.cend());
    return out;
}

// Without GROUP BY the whole month is one group, so a month without rows still gives a row: count
// 0 and Null totals. The total of column i stands at index i + 1.
Result<QVariantList> ConditionReportStore::statisticsMonth(const QString& table, const QList<ConditionColumn>& columns,
                                                           int month)
{
    if (!db::ident::isPlainIdentifier(table))
        return Error::invalid(u"result table has no plain name"_s, table);
    QString sql = u"SELECT COUNT(*)"_s;
    // Only sums are computed per column. A counting column gets Null, as the number of rows
    // already stands first in the result.
    for (const ConditionColumn& c : columns)
        sql += u", "_s + (c.aggregate == ConditionColumn::Aggregate::Sum ? aggregateSql(c) : u"NULL"_s);
    sql += u" FROM "_s + table + u" WHERE iMonth = ?"_s;
    const Result<db::Rows> rows = m_db.rows(sql, {month});
    if (!rows.ok())
        return rows.error();
    // Covers an empty result before first() is used; the list then holds the count alone.
    if (rows->isEmpty())
        return QVariantList{0};
    return QVariantList(rows->first().cbegin(), rows->first().cend());
}

namespace {

// The work table's rows whose person has a record in the category, the
// condition met by that record: each row once, however many records match.
struct DetailWhere
{
    // Refers to the work table as W, so the query it is put into must use that alias.
    QString sql;
    QVariantList values;
};

// Ties the subquery to the outer row by the person number and applies the condition inside it,
// where the person category is in reach. Testing with EXISTS rather than joining is what keeps a
// person with two matching records from doubling the row.
Result<DetailWhere> detailWhere(const QString& category, const QList<BuildColumn>& built,
                                const db::Condition& condition)
{
    const Result<db::BoundSql> met = db::resolveCondition(condition, detailResolver(built));
    if (!met.ok())
        return met.error();
    DetailWhere w;
    w.sql = u"EXISTS (SELECT 1 FROM WA_psn INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id "
            "WHERE WA_psn.cWjGradeNum = ? AND WA_psn.cPsn_Num = W.cPsn_Num"_s;
    w.values << category;
    if (!met->isEmpty()) {
        // The parentheses keep an OR inside the condition from escaping the category and person
        // tests: "a AND b OR c" would be read as "(a AND b) OR c".
        w.sql += u" AND ("_s + met->sql + u')';
        // The category's placeholder comes first in the text, so its value has to precede those of
        // the condition.
        w.values += met->values;
    }
    w.sql += u')';
    return w;
}

} // namespace

// The month, the condition and the rights are all applied in one query. The inner join with
// Department also leaves out work-table rows whose department has no record there.
Result<QList<QVariantList>> ConditionReportStore::detailMonth(const QString& workTable, const QList<int>& columns,
                                                              const QList<BuildColumn>& built,
                                                              const db::Condition& condition,
                                                              const shell::AuthList& depts, int month,
                                                              int orderColumn)
{
    if (!db::ident::isPlainIdentifier(workTable))
        return Error::invalid(u"work table has no plain name"_s, workTable);
    QStringList select;
    for (int n : columns) {
        // cColumn would make a name from whatever number it gets, so a number outside the built
        // columns fails the call here instead of in the database.
        if (n < 0 || n >= built.size())
            return Error::invalid(u"no column of the work table"_s, QString::number(n));
        select << u"W."_s + cColumn(n);
    }
    const Result<DetailWhere> where = detailWhere(m_category, built, condition);
    if (!where.ok())
        return where.error();
    const shell::BoundCondition within = depts.condition(shell::AuthColumn::DepartmentCode);
    QString sql = u"SELECT "_s + select.join(u", "_s) + u" FROM "_s + workTable
                  + u" W INNER JOIN Department ON Department.cDepCode = W.cDept_Num WHERE W.iMonth = ? AND "_s
                  + where->sql + within.andClause() + u" ORDER BY "_s;
    // An order column out of range, -1 among them, is passed over without an error. The person
    // number always comes last in the order, so rows with equal values in the order column are
    // still arranged by it.
    if (orderColumn >= 0 && orderColumn < built.size())
        sql += u"W."_s + cColumn(orderColumn) + u", "_s;
    sql += u"W.cPsn_Num"_s;
    // The values follow the placeholders through the text: month, then category and condition,
    // then rights.
    QVariantList values{month};
    values += where->values;
    values += within.values;
    const Result<db::Rows> rows = m_db.rows(sql, values);
    if (!rows.ok())
        return rows.error();
    QList<QVariantList> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& r : *rows)
        out << QVariantList(r.cbegin(), r.cend());
    return out;
}

// One row is enough for the answer, so the limit spares reading or counting the whole table.
Result<bool> ConditionReportStore::workTableHasRows(const QString& workTable)
{
    if (!db::ident::isPlainIdentifier(workTable))
        return Error::invalid(u"work table has no plain name"_s, workTable);
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM "_s + workTable, 1));
}

// Uses the same test as detailMonth but looks at all months and applies no department rights. A
// true answer therefore does not promise that detailMonth finds rows for a given month and user.
Result<bool> ConditionReportStore::detailMatches(const QString& workTable, const QList<BuildColumn>& built,
                                                 const db::Condition& condition)
{
    if (!db::ident::isPlainIdentifier(workTable))
        return Error::invalid(u"work table has no plain name"_s, workTable);
    const Result<DetailWhere> where = detailWhere(m_category, built, condition);
    if (!where.ok())
        return where.error();
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM "_s + workTable
                                                + u" W INNER JOIN Department ON Department.cDepCode = W.cDept_Num "
                                                  "WHERE "_s
                                                + where->sql,
                                            1),
                       where->values);
}

} // namespace wj::reports
