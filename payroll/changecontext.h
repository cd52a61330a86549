#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace wj::shell {
class AuthList;
struct Grade;
struct LoginContext;
}

namespace wj::payroll {

// The month the payroll-change window works on, as plain values.
struct ChangeWindowContext
{
    QString category;           // cWjGradeNum
    int month = 0;              // giMonth
    int accYear = 0;            // giAccYear
    bool withholdsTax = false;  // bMinus_tax
    bool carriesSmallChange = false; // bInteger
    int smallChangeUnit = 0;    // iInteger_DW: 1 ten yuan, 2 one yuan, 3 one jiao
    int lastMonth = 0;          // iLastMonth
    int lastYear = 0;           // iLastYear

    static ChangeWindowContext of(const shell::Grade& grade, const shell::LoginContext& login);

    // The month is open for changes: after the last closed month of this year.
    bool editable() const { return lastMonth < month && lastYear == accYear; }
    // The summary category is never edited.
    bool isSummaryCategory() const { return category == u"998"; }
    // Small-change factor k: 0.1, 1 or 10 for units 1, 2, 3; 0 without a unit.
    double smallChangeFactor() const;
};

// One item of the category, as the window lists it.
struct ChangeItem
{
    int id = 0;             // ch1
    QString name;           // ch2
    int style = 0;          // ch3: 0 number, 1 text
    int length = 0;         // ch4
    int decimals = 0;       // iDecimal
    int prop = 2;           // ch5
    int accountNumber = 0;  // ch6

    bool isNumber() const { return style == 0; }
};

// What the operator may see and change in the open category. The window fills
// it from the operator's data rights; "all" for the account master and the
// category administrator. Items and rows outside it are not shown at all and
// cannot be written.
struct ChangeWindowRights
{
    bool allItems = true;
    bool allDepartments = true;
    QSet<int> items;           // item ids, when not all
    QSet<QString> departments; // department codes, when not all

    static ChangeWindowRights everything() { return {}; }
    // From the operator's lists (GetAuthList of departments and of items).
    static ChangeWindowRights of(const shell::AuthList& departments, const shell::AuthList& itemIds);
    static ChangeWindowRights only(QSet<int> itemIds, QSet<QString> departmentCodes)
    {
        return {false, false, std::move(itemIds), std::move(departmentCodes)};
    }
    bool seesItem(int id) const { return allItems || items.contains(id); }
    bool seesDepartment(const QString& code) const { return allDepartments || departments.contains(code); }
    bool mayEdit(const QString& departmentCode, int itemId) const
    {
        return seesDepartment(departmentCode) && seesItem(itemId);
    }
};

} // namespace wj::payroll
