/*
 * Turns an operator's rights into membership tests and SQL conditions. The factories bring a list
 * into sorted form without repeats, which the binary searches in contains need and which makes
 * equality independent of the order given. An IN condition takes its column text from a fixed
 * switch and binds the codes or ids, so no data enters the SQL.
 */
#include "shell/authlist.h"

#include <algorithm>
#include <ostream>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

QString authColumnName(AuthColumn column)
{
    switch (column) {
    case AuthColumn::WjDataDept:
        return u"WA_WjData.cDept_Num"_s;
    case AuthColumn::PsnDept:
        return u"WA_psn.cDept_num"_s;
    case AuthColumn::DepartmentCode:
        return u"Department.cDepCode"_s;
    case AuthColumn::GradeDept:
        return u"WA_Dept.cDept_Num"_s;
    case AuthColumn::SummaryDept:
        return u"WA_WjHZB.cDept_Num"_s;
    case AuthColumn::ItemId:
        return u"WA_WjtblSet.iWjItem_id"_s;
    case AuthColumn::AllocationDept:
        return u"WA_WjFT.cDept_Num"_s;
    case AuthColumn::AllocationItem:
        return u"WA_WjFT.cWjItem_id"_s;
    case AuthColumn::CompositionItem:
        return u"WA_WjSUMCOMCFG.iWjItem_id"_s;
    case AuthColumn::RecordedItem:
        return u"WA_WjFTItem.iWjItem_id"_s;
    }
    return {};
}

// Works by exclusion: a new AuthColumn counts as a department column until it is named here, and
// condition would then match an item column against department codes.
bool isDepartmentColumn(AuthColumn column)
{
    return column != AuthColumn::ItemId && column != AuthColumn::AllocationItem &&
           column != AuthColumn::CompositionItem && column != AuthColumn::RecordedItem;
}

AuthList AuthList::all()
{
    AuthList a;
    a.m_kind = Kind::All;
    return a;
}

AuthList AuthList::none()
{
    return {};
}

AuthList AuthList::departments(QStringList codes)
{
    std::sort(codes.begin(), codes.end());
    // unique drops only neighbouring repeats, so the sort has to come first: B, A, B becomes A, B,
    // B and then A, B.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    AuthList a;
    if (codes.isEmpty())
        return a;
    a.m_kind = Kind::Departments;
    a.m_codes = std::move(codes);
    return a;
}

AuthList AuthList::items(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    AuthList a;
    if (ids.isEmpty())
        return a;
    a.m_kind = Kind::Items;
    a.m_ids = std::move(ids);
    return a;
}

bool AuthList::contains(const QString& deptCode) const
{
    return isAll() ||
           (m_kind == Kind::Departments && std::binary_search(m_codes.cbegin(), m_codes.cend(), deptCode));
}

bool AuthList::contains(int itemId) const
{
    return isAll() || (m_kind == Kind::Items && std::binary_search(m_ids.cbegin(), m_ids.cend(), itemId));
}

BoundCondition AuthList::condition(AuthColumn column) const
{
    if (isAll())
        return {};
    const bool deptColumn = isDepartmentColumn(column);
    const bool matches = deptColumn ? m_kind == Kind::Departments : m_kind == Kind::Items;
    // None ends here too, since its kind matches neither sort of column. The condition has to be
    // false rather than empty, because an empty one is what All returns and would lift the
    // restriction.
    if (!matches)
        return {u"1 = 0"_s, {}};
    BoundCondition c;
    QStringList marks;
    if (deptColumn) {
        for (const QString& code : m_codes) {
            marks << u"?"_s;
            c.values << code;
        }
    } else {
        for (int id : m_ids) {
            marks << u"?"_s;
            c.values << id;
        }
    }
    // Codes 01 and 02 on PsnDept give "WA_psn.cDept_num IN (?, ?)" with the values 01 and 02 in
    // that order. The brackets are never empty, because the factories turn an empty list into
    // None.
    c.sql = authColumnName(column) + u" IN ("_s + marks.join(u", "_s) + u')';
    return c;
}

void PrintTo(const AuthList& list, std::ostream* os)
{
    switch (list.m_kind) {
    case AuthList::Kind::All:
        *os << "All";
        return;
    case AuthList::Kind::None:
        *os << "None";
        return;
    case AuthList::Kind::Departments:
        *os << "departments " << list.m_codes.join(u", "_s).toStdString();
        return;
    case AuthList::Kind::Items:
        *os << "items";
        for (int id : list.m_ids)
            *os << ' ' << id;
        return;
    }
}

} // namespace wj::shell
