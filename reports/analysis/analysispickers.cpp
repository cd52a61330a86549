/*
 * Makes the decisions behind the analysis dialogs without touching a widget: month ranges,
 * departments and item lists. Departments are read within the rights the caller passes, and a
 * failed read comes back as a logged error. DeptMonthChoice keeps the last clicked department and,
 * with two month texts, turns it into a Confirmation to be tested with ok(). ItemLists moves
 * records between its two lists, so an entry is neither lost nor doubled.
 */
#include "reports/analysis/analysispickers.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "reports/analysis/analysisgrid.h"
#include "reports/manager/deptchoice.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kNetPay = u"实发合计"_s;
}

std::optional<MonthRangeError> checkMonthRange(const QString& begin, const QString& end, int giMonth)
{
    if (!IsMonthText(begin))
        return MonthRangeError{u"起始分析月份无效。"_s, 1};
    if (!IsMonthText(end))
        return MonthRangeError{u"终止分析月份无效。"_s, 2};
    // IsMonthText has passed both, so b and e lie within 1 to 12. The order below decides which
    // message wins: with giMonth 6, "8" to "3" reports the begin month as too late, while "5" to
    // "3" reaches the reversed range.
    const int b = begin.toInt();
    const int e = end.toInt();
    if (b > giMonth)
        return MonthRangeError{u"起始分析月份超过了工资数据最后有效月份。"_s, 1};
    if (e > giMonth)
        return MonthRangeError{u"终止分析月份超过了工资数据最后有效月份。"_s, 2};
    if (b > e)
        return MonthRangeError{u"起始分析月份超过了终止分析月份。"_s, 1};
    return std::nullopt;
}

setup::DeptPicker analysisDeptPicker(setup::DeptForest forest, bool withLine)
{
    if (!withLine)
        return setup::DeptPicker(std::move(forest), setup::DeptPicker::Rules::Analysis);
    setup::DeptPicker picker(std::move(forest), setup::DeptPicker::Rules::SignatureSheet);
    picker.setSubDepts(true);
    return picker;
}

Result<setup::DeptForest> analysisDeptForest(db::SuiteDatabase& db, const QString& category,
                                             const QString& codingRule, const shell::AuthList& rights)
{
    // No rights give an empty forest as a success, without a query.
    if (rights.isNone())
        return setup::DeptForest();
    const db::SuiteRecordset departments = permittedDepartments(db, category, rights);
    if (!departments.isOpen())
        return logged(lcReports(), departments.failure(), u"reading the category's departments"_s);
    return setup::DeptForest(shell::deptTreeNodes(departments, codingRule));
}

Result<shell::SelDept> LoadDeptRec(db::SuiteDatabase& db, const QString& code, const shell::AuthList& rights)
{
    const shell::BoundCondition allowed = rights.condition(shell::AuthColumn::DepartmentCode);
    QString sql = u"SELECT cDepName, iDepGrade, cDepCode FROM Department WHERE 1 = 1"_s + allowed.andClause();
    // Values follow the placeholders: those of the rights first, then the code.
    QVariantList params = allowed.values;
    if (!code.isEmpty()) {
        sql += u" AND cDepCode = ?"_s;
        params << code;
    }
    const Result<db::Rows> rows = db.rows(sql + u" ORDER BY cDepCode LIMIT 1 OFFSET 0"_s, params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the department "_s + code);
    if (rows->isEmpty())
        return logged(lcReports(), Error::noRow(u"部门 "_s + code + u" 不存在或无权访问。"_s),
                      u"reading the department "_s + code);
    const QList<QVariant>& r = rows->first();
    return shell::SelDept{r[0].toString(), static_cast<quint8>(r[1].toInt()), r[2].toString()};
}

DeptMonthChoice::DeptMonthChoice(const shell::SelDept& gSelDept, int giMonth)
    : m_code(gSelDept.code)
    , m_name(gSelDept.name)
    , m_giMonth(giMonth)
{
}

void DeptMonthChoice::clickNode(const QString& code, const QString& name)
{
    if (code.isEmpty())
        return;
    m_code = code;
    m_name = name;
}

// The database is asked only after the months pass. On either error the department and months keep
// their defaults; on success the department is the row just read, not the remembered name.
DeptMonthChoice::Confirmation DeptMonthChoice::confirm(db::SuiteDatabase& db, const shell::AuthList& rights,
                                                       const QString& begin, const QString& end) const
{
    Confirmation c;
    c.monthError = checkMonthRange(begin, end, m_giMonth);
    if (c.monthError)
        return c;
    Result<shell::SelDept> dept = LoadDeptRec(db, m_code, rights);
    if (!dept.ok()) {
        c.failure = dept.error();
        return c;
    }
    c.gSelDept = *dept;
    c.giAnaBeginMonth = begin.toInt();
    c.giAnaEndMonth = end.toInt();
    return c;
}

ItemLists::ItemLists(const QList<ItemRec>& all, int kind)
    : m_kind(kind)
{
    for (const ItemRec& i : all) {
        if (kind == 6 && i.name == kNetPay)
            m_chosen << i;
        else
            m_available << i;
    }
}

// With kind -1, acceptable asks only for a non-empty chosen list.
ItemLists::ItemLists(QList<ItemRec> available, QList<ItemRec> chosen)
    : m_kind(-1)
    , m_available(std::move(available))
    , m_chosen(std::move(chosen))
{
}

void ItemLists::moveAll(bool toChosen)
{
    QList<ItemRec>& from = toChosen ? m_available : m_chosen;
    QList<ItemRec>& to = toChosen ? m_chosen : m_available;
    to += from;
    from.clear();
}

void ItemLists::moveSelected(const QList<int>& rows, bool toChosen)
{
    QList<ItemRec>& from = toChosen ? m_available : m_chosen;
    QList<ItemRec>& to = toChosen ? m_chosen : m_available;
    QList<int> sorted = rows;
    // Descending order keeps the rows still to come valid, as takeAt shifts only those behind.
    // Without unique, a repeated row could take its neighbour too. Rows {1, 3, 1} of A B C D
    // append D, then B.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const int r : sorted) {
        if (r < 0 || r >= from.size())
            continue;
        to << from.takeAt(r);
    }
}

void ItemLists::drop(int from, int target)
{
    if (from < 0 || from >= m_chosen.size())
        return;
    target = std::clamp(target, 0, int(m_chosen.size()));
    // Of A B C D, drop(0, 2) makes A B A C D and removes index 0: B A C D. drop(3, 1) makes A D B
    // C D, the old entry now at 4: A D B C. With target equal to from, the inserted copy is
    // removed and the order stays.
    const ItemRec moved = m_chosen[from];
    m_chosen.insert(target, moved);
    m_chosen.removeAt(target < from ? from + 1 : from);
}

bool ItemLists::acceptable() const
{
    if (m_chosen.isEmpty())
        return false;
    if (m_kind != 6)
        return true;
    return std::any_of(m_chosen.cbegin(), m_chosen.cend(), [](const ItemRec& i) { return i.name == kNetPay; });
}

int oneItemHelpContext(int kind)
{
    static const QHash<int, int> ids{{0, 5006}, {1, 5007}, {2, 5008}, {4, 5010},
                                     {5, 5011}, {6, 5012}, {7, 5013}, {8, 5014}};
    return ids.value(kind);
}

int preselectedItem(const QList<ItemRec>& items)
{
    // Counting down finds the last match; an empty list starts at -1 and skips the loop.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items[i].name == kNetPay)
            return int(i);
    return items.isEmpty() ? -1 : 0;
}

} // namespace wj::reports
