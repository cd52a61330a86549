#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <iosfwd>

namespace wj::shell {

// A condition to AND into a WHERE clause, with the values of its placeholders
// in order. An empty one adds nothing.
struct BoundCondition
{
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
    // " AND (<sql>)", or nothing for an empty condition.
    QString andClause() const { return sql.isEmpty() ? QString() : QStringLiteral(" AND (") + sql + u')'; }
};

// The columns a rights list may restrict; nothing else is ever named.
enum class AuthColumn
{
    WjDataDept,      // WA_WjData.cDept_Num
    PsnDept,         // WA_psn.cDept_num
    DepartmentCode,  // Department.cDepCode
    GradeDept,       // WA_Dept.cDept_Num
    SummaryDept,     // WA_WjHZB.cDept_Num
    ItemId,          // WA_WjtblSet.iWjItem_id
    AllocationDept,  // WA_WjFT.cDept_Num
    AllocationItem,  // WA_WjFT.cWjItem_id
    CompositionItem, // WA_WjSUMCOMCFG.iWjItem_id
    RecordedItem,    // WA_WjFTItem.iWjItem_id
};
QString authColumnName(AuthColumn column);
bool isDepartmentColumn(AuthColumn column);

// What an operator may see of one kind in the open category: everything, nothing
// (no right of that kind), or the listed department codes or item ids. The codes
// and ids are data: they travel as bound values, never as SQL text.
class AuthList
{
public:
    enum class Kind
    {
        All,
        None,
        Departments,
        Items
    };

    AuthList() = default; // None
    static AuthList all();
    static AuthList none();
    // Sorted and without repeats; an empty list is None.
    static AuthList departments(QStringList codes);
    static AuthList items(QList<int> ids);

    Kind kind() const { return m_kind; }
    bool isAll() const { return m_kind == Kind::All; }
    bool isNone() const { return m_kind == Kind::None; }
    const QStringList& codes() const { return m_codes; }
    const QList<int>& ids() const { return m_ids; }

    // All holds everything, None nothing, a list of one kind nothing of the other.
    bool contains(const QString& deptCode) const;
    bool contains(int itemId) const;

    // "column IN (?, …)" with the values for a list; nothing for All; for None,
    // and for a list of the other kind than the column's, a condition no row meets.
    BoundCondition condition(AuthColumn column) const;

    friend bool operator==(const AuthList&, const AuthList&) = default;
    // "All", "None" or the codes or ids: how test failures show a list.
    friend void PrintTo(const AuthList& list, std::ostream* os);

private:
    Kind m_kind = Kind::None;
    QStringList m_codes;
    QList<int> m_ids;
};

} // namespace wj::shell
