#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/wjbrun.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class Notifier;
}

namespace wj::reports {

// What a build is asked for.
//
// The condition names the build's fields, never SQL: a detail build knows
// cPsn_Num, cPsn_Name, cDept_Num, cDepName, iPsnGrd_id, cPsnGrd, iMonth and the
// category's F_<id>; a summary build cDept_Num, cDepName, iPsnGrd_id, cPsnGrd,
// iMonth, iPsnAmt and FG_<id>. A field outside the list, or a text value on a
// number field, refuses the build. The payroll card's person, the department
// summary's level and the condition reports' conditions reach the build so.
struct BuildRequest
{
    BuildKind kind = BuildKind::Detail;
    // The table's column rows, in key order: C_i belongs to row i.
    QList<WjbColumn> columns;
    db::Condition condition;
    // ByPersons: the chosen persons' stored numbers; empty builds everybody.
    QStringList persons;
    // The months the caller reads; empty takes every month of the year.
    QList<int> months;
    // The operator's rights, taken when the table was opened: only rows of the
    // departments, and only columns whose items, the operator may see.
    shell::AuthList items = shell::AuthList::all();
    shell::AuthList departments = shell::AuthList::all();
    // 40, 80, 90 and 100 as the build goes.
    std::function<void(int percent)> progress;
};

// Where the builds run: the open category and its account year.
struct BuildContext
{
    QString category;
    int accYear = 0;
};

// The messages of a refused or failed build, as they are shown.
inline const QString kNoColumnsText = QStringLiteral("请先定义工资表的栏目!");
QString badColumnText(const QString& title);
QString buildFailedText(const QString& reason);

// Builds the run's work table from the month data (detail layout: cWjGradeNum,
// cPsn_Num, cDept_Num, iMonth, C_0 …) or from the monthly summary (summary
// layout: cWjGradeNum, cDept_Num, iPsnGrd_id, iMonth, iPsnAmt, C_0 …).
//
// A build is whole or not at all: drop, create, fill and the date columns run in
// one transaction, and the run's facts and rights list change only when it
// commits. Rows are those of active persons (neither pay stopped nor
// transferred out) whose person file entry has the same number and name, whose
// department and person category exist, within the operator's departments; a
// column the operator may not see is created and left Null.
//
// Refusals and failures tell the operator through the notifier (when there is
// one) and answer the Error: "请先定义工资表的栏目!", "栏目'…'的加减项设置不正确!"
// (ErrorKind::Refused), "工资表数据生成失败：" + the database's reason.
class WorkTableBuilder
{
public:
    WorkTableBuilder(db::SuiteDatabase& db, WjbRun& run, BuildContext context, shell::Notifier* notifier = nullptr);

    Status build(const BuildRequest& request);

    Status BuildWjbData(BuildRequest request);
    Status BuildWjbDataByPsn(BuildRequest request);
    Status BuildWjbSumData(BuildRequest request);

private:
    Status refuse(const Error& error);

    db::SuiteDatabase& m_db;
    WjbRun& m_run;
    BuildContext m_context;
    shell::Notifier* m_notifier;
};

// The small routines the report windows share.

// The category has no payroll row, or no summary row, in the month.
Result<bool> NoMonthData(db::SuiteDatabase& db, const QString& category, int month);
Result<bool> NoMonthSummary(db::SuiteDatabase& db, const QString& category, int month);
// Positions 2, 3, 4 and 6 (tables 3, 4, 5, 7) take payroll items only.
bool ItemsOnlyTable(int position);
// Drops the connection's TEMP table of that name, errors ignored; a name that
// is no plain identifier touches nothing.
void DropTable(db::SuiteDatabase& db, const QString& name);
// Whether a table of that name can be read on the connection (its own TEMP
// tables included); a name that is no plain identifier is no table.
bool TableExists(db::SuiteDatabase& db, const QString& name);
// 90 twips a character.
int CharsToTwips(int chars);
// "一月" … "十二月"; any other number "月".
QString GetMonthName(int month);

// The work table's name of a run: the workstation's stored stem (talwen.ini in
// GetWinDir(), group "WjB", key "WjBTempName"), then "A" and the run tag.
struct WorkTableNaming
{
    QString iniFile;
    QString machine;
    QString runTag;
    // PortalServices.NewTempName.
    std::function<QString()> newFragment;
    // Whether a table of that name exists on the account connection.
    std::function<bool(const QString&)> tableExists;
};

// GetWorkTableName: the stored value, with the machine name in front. At a
// workstation's first run, or when the stored value is no plain name part
// ([A-Za-z0-9_]{1,40}), a fresh "tbl_WjB" + fragment that names no table is
// written back and used without the machine name.
QString GetWorkTableName(const WorkTableNaming& naming);
// The full name: stem + "A" + run tag, every character outside [A-Za-z0-9_]
// made "_", a leading digit given a "_" in front, and at most 62 bytes, the
// machine part shortened first.
QString workTableName(const WorkTableNaming& naming);

} // namespace wj::reports
