/*
 * Answers small questions about payroll items, departments, reports and folders, and builds the
 * column list of the page edit. The item lookups share itemNamed but differ for an unknown name:
 * GetItemDecimal gives 2, whereas GetItemInfo gives a default ItemInfo whose iDecimal is 100.
 */
#include "shell/lookups.h"

#include "shell/payrolldata.h"

#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/deptcoding.h"

#include <QDir>
#include <QStandardPaths>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

int GetItemDecimal(db::SuiteDatabase& db, const QString& itemName)
{
    const std::optional<ItemInfo> item = itemNamed(db, itemName);
    return item ? item->iDecimal : 2;
}

ItemInfo GetItemInfo(db::SuiteDatabase& db, const QString& itemName)
{
    return itemNamed(db, itemName).value_or(ItemInfo{});
}

// Item names become quoted column names: a name is data and must not change the statement.
static QString quotedName(const QString& name)
{
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    QString q = name;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

QString PageEditSql(const QList<PageEditItem>& items, bool withholdsTax, bool carriesSmallChange)
{
    QString sql = u"WA_WjData.cPsn_Num As 人员编号,WA_WjData.cPsn_Name As 姓名,Department.cDepName As 部门,"
                  "WA_grade.cPsnGrd As 人员类别,WA_WjData.cDept_Num As 部门编号"_s;
    // Columns follow the order of the list passed in, after the five fixed ones. Entries with an
    // id of 0 or less have no column and are skipped.
    for (const PageEditItem& item : items) {
        if (item.id <= 0)
            continue;
        if (item.id == 6 && !withholdsTax)
            continue;
        if ((item.id == 4 || item.id == 5) && !carriesSmallChange)
            continue;
        sql += u',' + db::ident::itemColumn(item.id) + u" as "_s + quotedName(item.name);
    }
    return sql;
}

QString GetParentDeptCode(const QString& depCode, int depGrade, const QString& codingRule)
{
    return suite::DeptCodingRule(codingRule).parentCode(depCode, depGrade);
}

qint64 GetSignTableId(db::SuiteDatabase& db)
{
    // Sorted by ID so that the lowest one comes first if several reports carry this name.
    return db
        .scalar(u"SELECT ID FROM Rpt_GlbDEF WHERE SystemID = 'WA' AND Name = '工资发放签名表' ORDER BY ID"_s)
        .valueOr()
        .toLongLong();
}

QString GetWinDir()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

} // namespace wj::shell
