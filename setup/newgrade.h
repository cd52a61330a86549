#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {
struct Session;
}

namespace wj::setup {

struct CategoryEnv;

// The notices of the chooser, the new-category wizard and its command.
QString noDepartmentsText();      // "未建立部门，请先建立部门。"
QString offerDepartmentsText();   // "是否现在设置部门？"
QString emptyNameText();          // "工资类别名称不能为空。 "
QString noDepartmentChosenText(); // "请选择部门。 "
QString monthClosedText();        // "本月已作月末处理，不能新建工资类别。  "

bool hasDepartments(db::SuiteDatabase& db);
// For an account without departments: says so (sayNone), then offers the
// department archive; true when the account has departments afterwards.
bool departmentsAfterOffer(CategoryEnv& env, const std::function<void(const QString&)>& sayNone);
// The ledger has closed the period for payroll (GL_mend.bflag_WA).
bool payrollClosedInLedger(db::SuiteDatabase& db, int period);
// "是否以 yyyy-mm-dd 为当前工资类别的启用日期？  " for the business date.
QString startDateQuestion(const shell::Session& session);

struct NewGradeOutcome
{
    QString number; // empty when nothing was written
    bool opened = false;
};

// Creates a category named name with the departments codes, seeds it and opens
// it; the menus then show a category open and "新建" greyed. The category
// copies its settings from the highest real category (or the account row
// when it is the first) and starts at the business date. The first category
// also closes the ledger's periods before the business month for payroll and
// tells the portal. The row, its departments and its seed rows are written in
// one transaction: a failure writes nothing and says so.
NewGradeOutcome CreateGrade(CategoryEnv& env, const QString& name, const QStringList& codes);

} // namespace wj::setup
