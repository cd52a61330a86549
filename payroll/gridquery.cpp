/*
 * Builds the SQL text of the payroll grid and the values bound to it, and runs none of it.
 * baseWhere() and params() are twins: each adds category and month, then departments, then filter,
 * and a change to one needs the same change in the other. baseSql() leaves the filter out, while
 * keysSql() and pageSql() keep it. Neither of those two writes an ORDER BY: keysSql() hands out
 * the value to sort on, sortKind() says how to compare it, and pageSql() then fetches the full
 * columns for chosen persons.
 */
#include "payroll/gridquery.h"

#include "payroll/monthrows.h"
#include "platform/db/identifiers.h"

#include <QRegularExpression>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// These stand in the order of the first five columns of selectList(). captions() appends the items
// in the order selectList() does, so a caption's index is also its column's index.
const QStringList& personCaptions()
{
    static const QStringList c = {u"人员编号"_s, u"姓名"_s, u"部门"_s, u"人员类别"_s, u"部门编号"_s};
    return c;
}

QString placeholders(qsizetype n)
{
    // 3 gives "?, ?, ?" and 0 gives an empty text, which is why baseWhere() writes 1 = 0 for an
    // empty department list instead of an empty IN ().
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? u", ?"_s : u"?"_s;
    return s;
}

} // namespace

QString GridOrder::stored() const
{
    // The default order comes out with an empty caption; parse() finds no match in that text and
    // so reads it as the default again.
    return u"ORDER BY "_s + caption + (descending ? u" Desc"_s : u" ASC"_s);
}

GridOrder GridOrder::parse(const QString& stored, const QStringList& captions)
{
    // The caption is matched lazily but the direction is tied to the end, so a caption with blanks
    // inside stays whole: "ORDER BY A B Desc" gives "A B", descending.
    static const QRegularExpression form(u"^\\s*ORDER\\s+BY\\s+(.+?)\\s+(ASC|DESC)\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(stored);
    if (!m.hasMatch())
        return {};
    const QString caption = m.captured(1);
    // 部门编号 is a hidden column: the grid is never ordered by it.
    if (caption == u"部门编号"_s || !captions.contains(caption))
        return {};
    return {caption, m.captured(2).compare(u"desc"_s, Qt::CaseInsensitive) == 0};
}

GridQuery::GridQuery(ChangeWindowContext context, bool viewMode, QList<ChangeItem> items)
    : m_context(std::move(context))
    , m_viewMode(viewMode)
    , m_items(std::move(items))
{
}

QStringList GridQuery::captions() const
{
    QStringList c = personCaptions();
    for (const ChangeItem& item : m_items)
        c << item.name;
    return c;
}

QString GridQuery::selectList() const
{
    QString s = u"WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, Department.cDepName, WA_grade.cPsnGrd, "
                "WA_WjData.cDept_Num"_s;
    for (const ChangeItem& item : m_items)
        s += u", WA_WjData."_s + db::ident::itemColumn(item.id);
    return s;
}

QString GridQuery::fromClause() const
{
    return from(true);
}

QString GridQuery::from(bool withDepartment) const
{
    // Edit mode shows the person's current category from the person file, view
    // mode the one stored in the month's row.
    const QString gradeOf = m_viewMode ? u"WA_WjData.iPsnGrd_id"_s : u"WA_psn.iPsnGrd_id"_s;
    // The department's name joins on to the left: it never decides which rows show.
    const QString department =
        withDepartment ? u" LEFT JOIN WA_Dept ON WA_Dept.cWjGradeNum = WA_WjData.cWjGradeNum AND WA_Dept.cDept_Num = "
                         "WA_WjData.cDept_Num LEFT JOIN Department ON Department.cDepCode = WA_Dept.cDept_Num"_s
                       : QString();
    // The person file joins on number, name and category together, and as an inner join: a month's
    // row without such an entry does not show. A missing grade only leaves its name null.
    return u"FROM WA_WjData"_s + department
        + u" INNER JOIN WA_psn ON WA_psn.cPsn_Name = WA_WjData.cPsn_Name AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num"
          " AND WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum"
          " LEFT JOIN WA_grade ON WA_grade.iPsnGrd_id = "_s
        + gradeOf;
}

QString GridQuery::baseWhere(bool withFilter) const
{
    QString w = u"WHERE "_s + activeMonthCondition();
    // No list at all means no restriction; a list that is there but empty must match nothing.
    if (m_departments)
        w += m_departments->isEmpty() ? u" AND 1 = 0"_s
                                      : u" AND WA_WjData.cDept_Num IN ("_s + placeholders(m_departments->size()) + u')';
    // The brackets keep an OR inside the filter from reaching past the month and department
    // conditions.
    if (withFilter && !m_filter.isEmpty())
        w += u" AND ("_s + m_filter.sql + u')';
    return w;
}

QVariantList GridQuery::params(bool withFilter) const
{
    // Two departments and a filter with one value give five values: category, month, both codes,
    // the filter's value.
    QVariantList p{m_context.category, m_context.month};
    if (m_departments)
        for (const QString& code : *m_departments)
            p << code;
    if (withFilter && !m_filter.isEmpty())
        p << m_filter.params;
    return p;
}

QString GridQuery::whereClause() const
{
    return baseWhere(true);
}

QVariantList GridQuery::whereParams() const
{
    return params(true);
}

QString GridQuery::baseSql() const
{
    return u"SELECT "_s + selectList() + u' ' + fromClause() + u' ' + baseWhere(false);
}

QVariantList GridQuery::baseParams() const
{
    return params(false);
}

QString GridQuery::sortExpression() const
{
    // The caption only chooses among fixed columns and checked item columns, and never enters the
    // SQL itself. One that matches nothing falls back to the person number.
    const QString& c = m_order.caption;
    if (m_order.isDefault() || c == u"人员编号"_s)
        return u"WA_WjData.cPsn_Num"_s;
    if (c == u"姓名"_s)
        return u"WA_WjData.cPsn_Name"_s;
    if (c == u"部门"_s)
        return u"Department.cDepName"_s;
    if (c == u"人员类别"_s)
        return u"WA_grade.cPsnGrd"_s;
    for (const ChangeItem& item : m_items)
        if (item.name == c)
            return u"WA_WjData."_s + db::ident::itemColumn(item.id);
    return u"WA_WjData.cPsn_Num"_s;
}

SortKind GridQuery::sortKind() const
{
    const QString& c = m_order.caption;
    if (m_order.isDefault() || c == u"人员编号"_s)
        return SortKind::PersonNumber;
    for (const ChangeItem& item : m_items)
        if (item.name == c)
            return item.isNumber() ? SortKind::Number : SortKind::Collated;
    return SortKind::Collated;
}

QString GridQuery::keysSql() const
{
    // Only the order by department name reads from Department, so only then is the join needed;
    // sortExpression() would otherwise name a table that is not in the FROM.
    const bool byDepartment = m_order.caption == u"部门"_s;
    return u"SELECT WA_WjData.cPsn_Num, WA_psn.iPsnGrd_id, WA_psn.cDept_num, "_s + sortExpression() + u' '
        + from(byDepartment) + u' ' + whereClause();
}

QString GridQuery::pageSql(int count) const
{
    // The file's side is kept to the page's persons too: a planner that
    // reckons the month at a row would otherwise read the category's whole
    // file once for each of the page's rows.
    const QString in = u" IN ("_s + placeholders(count) + u')';
    // Persons are picked by number alone, so one number may bring several rows; the two
    // person-file columns at the end let them be matched to the rows of keysSql().
    return u"SELECT "_s + selectList() + u", WA_psn.iPsnGrd_id, WA_psn.cDept_num "_s + fromClause() + u' '
        + whereClause() + u" AND WA_WjData.cPsn_Num"_s + in + u" AND WA_psn.cPsn_Num"_s + in;
}

} // namespace wj::payroll
