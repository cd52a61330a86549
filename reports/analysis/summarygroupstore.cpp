/*
 * Reads the monthly summary with a single grouped query whose key columns depend on the grouping,
 * and returns the rows as SummaryGroup values in a fixed order. The select list, the bound values
 * and the reading of each row depend on the same column order and must be changed together.
 */
#include "reports/analysis/summarygroupstore.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

Result<QList<SummaryGroup>> SummaryGroupStore::groups(const QString& category, int firstMonth, int lastMonth,
                                                      const QList<int>& itemIds, const shell::AuthList& depts,
                                                      Grouping grouping)
{
    const bool byDept = grouping == Grouping::DeptGradeMonth;
    const QString keys = byDept ? u"WA_WjHZB.cDept_Num, WA_WjHZB.iPsnGrd_id, WA_WjHZB.iMonth"_s
                                : u"WA_WjHZB.iPsnGrd_id, WA_WjHZB.iMonth"_s;
    QString select = u"SELECT "_s + keys + u", SUM(WA_WjHZB.iPsnAmt)"_s;
    for (const int id : itemIds) {
        // A column name cannot be bound as a parameter, so it is built from the numeric id; an
        // empty name stops the call before any query runs.
        const QString column = db::ident::itemGroupColumn(id);
        if (column.isEmpty())
            return Error::invalid(u"no such item"_s, QString::number(id));
        select += u", SUM(WA_WjHZB."_s + column + u')';
    }
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::SummaryDept);
    // Values follow the order of the placeholders: category, the two months, then those of the
    // rights clause, which is appended last.
    QVariantList params{category, firstMonth, lastMonth};
    params += rights.values;
    const QString known =
        byDept ? u" AND WA_WjHZB.cDept_Num IN (SELECT Department.cDepCode FROM Department)"_s : QString();
    const Result<db::Rows> rows =
        m_db.rows(select
                      + u" FROM WA_WjHZB WHERE WA_WjHZB.cWjGradeNum = ? AND WA_WjHZB.iMonth >= ? "
                        "AND WA_WjHZB.iMonth <= ?"_s
                      + known + rights.andClause() + u" GROUP BY "_s + keys,
                  params);
    if (!rows.ok())
        return rows.error();
    // The department shifts every later column by one: grade, month, persons and the first sum are
    // at 1, 2, 3 and 4 with it, and at 0, 1, 2 and 3 without.
    const int first = byDept ? 1 : 0;
    QList<SummaryGroup> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& r : *rows) {
        SummaryGroup g;
        if (byDept)
            g.dept = r[0].toString();
        g.grade = r[first].toInt();
        g.month = r[first + 1].toInt();
        g.persons = r[first + 2].toLongLong();
        g.sums.reserve(itemIds.size());
        for (qsizetype i = 0; i < itemIds.size(); ++i)
            g.sums << Decimal::fromVariant(r[first + 3 + i]).value_or(Decimal());
        out << std::move(g);
    }
    // Ordered here, so that both backends give the same order whatever their collations.
    std::sort(out.begin(), out.end(), [](const SummaryGroup& a, const SummaryGroup& b) {
        // QString compares by character code, giving "01", "0101", "02". Without departments all
        // are equal here and grade and month decide.
        if (a.dept != b.dept)
            return a.dept < b.dept;
        if (a.grade != b.grade)
            return a.grade < b.grade;
        return a.month < b.month;
    });
    return out;
}

} // namespace wj::reports
