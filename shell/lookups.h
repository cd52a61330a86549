#pragma once

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// Attributes of a payroll item of the account-wide item list.
struct ItemInfo
{
    int iItemId = 0;
    int iStyle = 1;     // 0 number, 1 text
    int iLength = 20;
    int iDecimal = 100; // outside 0..6 for an unknown item: formats give an empty text
};

// The item's decimals, 2 when no item has the name.
int GetItemDecimal(db::SuiteDatabase& db, const QString& itemName);
ItemInfo GetItemInfo(db::SuiteDatabase& db, const QString& itemName);

struct PageEditItem
{
    int id = 0;
    QString name;
};

// The SELECT list of the page edit: the person's fixed columns, then one column
// per item, named by the item. Tax (item 6) only when the category withholds
// it, small change (items 4 and 5) only when it carries small change.
QString PageEditSql(const QList<PageEditItem>& items, bool withholdsTax, bool carriesSmallChange);

// The code prefix of a department's parent, by the coding rule (five digits,
// each the code length of one level, a blank counting 0). Empty for a first-level department.
QString GetParentDeptCode(const QString& depCode, int depGrade, const QString& codingRule);

// Id of the system report "工资发放签名表" in the suite's report list, 0 when missing.
qint64 GetSignTableId(db::SuiteDatabase& db);

// The folder of system-wide settings files of this user.
QString GetWinDir();

} // namespace wj::shell
