/*
 * Runs the queries behind the summaries: the highest department level of a category, the chosen
 * departments of a level, the person categories, and the figures of one summary row. Statements
 * are put together from text and bound values, so the values are added in the order their
 * placeholders appear. Departments are limited by the choice stored per category, table and
 * workstation and by the caller's rights, and where both are given both must hold. Failed queries
 * are logged and returned as errors.
 */
#include "reports/tables/summarystore.h"

#include "platform/core/log.h"
#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QString workColumn(int n)
{
    return u"C_"_s + QString::number(n);
}

// Department.cDepCode is the only column the conditions of these statements name.
std::optional<db::ConditionColumn> departmentCode(const QString&)
{
    return db::ConditionColumn{u"Department.cDepCode"_s, db::ConditionColumn::Type::Text};
}

} // namespace

SummaryStore::SummaryStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

SummaryStore::~SummaryStore() = default;

Result<int> SummaryStore::maxDeptLevel(const QString& category)
{
    const Result<QVariant> max = m_db.scalar(u"SELECT MAX(Department.iDepGrade) FROM WA_Dept INNER JOIN Department "
                                             "ON WA_Dept.cDept_Num = Department.cDepCode WHERE WA_Dept.cWjGradeNum = ?"_s,
                                             {category});
    if (!max.ok())
        return logged(lcReports(), max.error(), u"reading the highest department level"_s);
    // MAX gives NULL when the category has no departments; 0 then means there is no level.
    return max->isNull() ? 0 : max->toInt();
}

Result<bool> SummaryStore::hasDeptsAtLevels(const QString& category, const QList<int>& levels)
{
    QVariantList values;
    for (int level : levels)
        values << level;
    // The name in the condition is free: the resolver ignores it and answers with the numeric
    // column Department.iDepGrade.
    const Result<db::BoundSql> within = db::resolveCondition(
        db::Condition::in(u"level"_s, values), [](const QString&) {
            return std::optional<db::ConditionColumn>{{u"Department.iDepGrade"_s, db::ConditionColumn::Type::Number}};
        });
    if (!within.ok())
        return within.error();
    // One row is enough to answer. The category comes first in the values because its placeholder
    // stands before the condition.
    const Result<bool> any = m_db.exists(
        m_db.dialect().limit(u"SELECT 1 FROM WA_Dept INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode "
                             "WHERE WA_Dept.cWjGradeNum = ? AND ("_s
                                 + within->sql + u')',
                             1),
        QVariantList{category} + within->values);
    if (!any.ok())
        return logged(lcReports(), any.error(), u"looking for departments of the chosen levels"_s);
    return *any;
}

Result<QList<SummaryDept>> SummaryStore::chosenAtLevel(const ChosenDepts& chosen, int level, const QString& prefix,
                                                       const shell::AuthList& depts)
{
    QString sql = u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade FROM Department "
                  "INNER JOIN WA_WjBItemDept ON WA_WjBItemDept.cDept_Num = Department.cDepCode "
                  "WHERE Department.iDepGrade = ? AND WA_WjBItemDept.cWjGradeNum = ? "
                  "AND WA_WjBItemDept.iWjBName_id = ? AND WA_WjBItemDept.cMachine = ?"_s;
    QVariantList params{level, chosen.category, chosen.tableId, chosen.machine};
    // Having no rights gives an empty answer, not an error, and needs no query.
    if (depts.isNone())
        return QList<SummaryDept>();
    QList<db::Condition> parts;
    if (!prefix.isEmpty())
        parts << db::Condition::startsWith(u"code"_s, prefix);
    if (depts.kind() == shell::AuthList::Kind::Departments)
        parts << db::Condition::in(u"code"_s, depts.codes());
    if (!parts.isEmpty()) {
        const Result<db::BoundSql> within = db::resolveCondition(db::Condition::all(parts), departmentCode);
        if (!within.ok())
            return within.error();
        // The brackets keep an OR inside the condition from escaping the tests before it; its
        // values follow the four already bound.
        sql += u" AND ("_s + within->sql + u')';
        params += within->values;
    }
    const Result<db::Rows> rows =
        m_db.rows(sql + u" ORDER BY Department.cDepCode"_s + m_db.dialect().codePointOrder(), params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the chosen departments of a level"_s);
    QList<SummaryDept> out;
    for (const QList<QVariant>& r : *rows)
        out.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toInt()});
    return out;
}

Result<QList<SummaryGrade>> SummaryStore::personCategories()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the person categories"_s);
    QList<SummaryGrade> out;
    for (const QList<QVariant>& r : *rows)
        out.append({r.value(0).toInt(), r.value(1).toString()});
    return out;
}

Result<SummarySums> SummaryStore::sums(const QString& workTable, const SummaryScope& scope,
                                       const QList<int>& sumColumns, const QList<int>& textColumns)
{
    // A table name cannot be bound as a parameter and goes into the statement as text, so it has
    // to be a plain identifier.
    if (!db::ident::isPlainIdentifier(workTable))
        return Error::invalid(u"the work table has no name"_s, workTable);
    SummarySums out;
    if (sumColumns.isEmpty() && textColumns.isEmpty())
        return out;

    // The departments a row may belong to: the chosen ones of the scope, within the rights.
    QString where = u" WHERE iMonth = ?"_s;
    // Values must be added in the order of the placeholders: month, person category, the choice,
    // the lowest level, then the limits from prefix and rights. A test added below needs its
    // values added at the same point.
    QVariantList params{scope.month};
    if (scope.grade) {
        where += u" AND iPsnGrd_id = ?"_s;
        params << *scope.grade;
    }
    const shell::AuthList& rights = scope.depts;
    // With unlimited rights and no choice the department is not tested at all, so work rows whose
    // department is missing from Department count too.
    if (scope.chosen || !rights.isAll()) {
        QString departments = u"SELECT Department.cDepCode FROM Department"_s;
        QStringList tests;
        if (scope.chosen) {
            departments += u" INNER JOIN WA_WjBItemDept ON WA_WjBItemDept.cDept_Num = Department.cDepCode"_s;
            tests << u"WA_WjBItemDept.cWjGradeNum = ? AND WA_WjBItemDept.iWjBName_id = ? "
                     "AND WA_WjBItemDept.cMachine = ?"_s;
            params << scope.chosen->category << scope.chosen->tableId << scope.chosen->machine;
            if (scope.minLevel > 0) {
                tests << u"Department.iDepGrade >= ?"_s;
                params << scope.minLevel;
            }
        }
        QList<db::Condition> parts;
        // A prefix of 01 takes in 01 itself and 0102, which is how a department's row includes
        // those below it.
        if (scope.chosen && !scope.prefix.isEmpty())
            parts << db::Condition::startsWith(u"code"_s, scope.prefix);
        // A list of departments becomes a condition of its own; for other kinds the rights supply
        // their SQL and values, and an empty answer adds no test.
        if (rights.kind() == shell::AuthList::Kind::Departments)
            parts << db::Condition::in(u"code"_s, rights.codes());
        else if (const shell::BoundCondition other = rights.condition(shell::AuthColumn::DepartmentCode);
                 !other.isEmpty()) {
            tests << other.sql;
            params += other.values;
        }
        if (!parts.isEmpty()) {
            const Result<db::BoundSql> within = db::resolveCondition(db::Condition::all(parts), departmentCode);
            if (!within.ok())
                return within.error();
            tests << within->sql;
            params += within->values;
        }
        // Two tests a and b give WHERE (a) AND (b). As the codes are used through IN, a work row
        // counts once even if the subquery lists its department twice.
        if (!tests.isEmpty())
            departments += u" WHERE ("_s + tests.join(u") AND ("_s) + u')';
        where += u" AND cDept_Num IN ("_s + departments + u')';
    }

    if (!sumColumns.isEmpty()) {
        // The person count is selected first, so the sum of sumColumns[i] is at position i + 1 of
        // the row read below.
        QString select = u"SELECT SUM(iPsnAmt)"_s;
        for (int c : sumColumns)
            select += u", SUM("_s + workColumn(c) + u')';
        const Result<db::Rows> read = m_db.rows(select + u" FROM "_s + workTable + where, params);
        if (!read.ok())
            return logged(lcReports(), read.error(), u"summing a row of the summary"_s);
        // SUM without grouping gives one row even when nothing matched, with NULL in its cells;
        // that is passed on, and the caller decides between zero and an empty cell.
        const QList<QVariant> row = read->value(0);
        out.persons = row.value(0);
        for (int i = 0; i < sumColumns.size(); ++i)
            out.sums << row.value(i + 1);
    }
    if (!textColumns.isEmpty()) {
        QStringList select;
        for (int c : textColumns)
            select << workColumn(c);
        // A text cannot be summed, so the texts come from a single row, the first by department
        // code and then by person category. The filter is the one used for the sums, so params
        // serves again.
        const QString sql = u"SELECT "_s + select.join(u", "_s) + u" FROM "_s + workTable + where
                            + u" ORDER BY cDept_Num"_s + m_db.dialect().codePointOrder() + u", iPsnGrd_id"_s;
        const Result<db::Rows> read = m_db.rows(m_db.dialect().limit(sql, 1), params);
        if (!read.ok())
            return logged(lcReports(), read.error(), u"reading the texts of a row of the summary"_s);
        if (!read->isEmpty()) {
            // Tells a row whose texts are NULL from no row at all.
            out.hasTextRow = true;
            for (const QVariant& v : read->first())
                out.texts << v;
        }
    }
    return out;
}

} // namespace wj::reports
