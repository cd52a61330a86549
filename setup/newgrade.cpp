/*
 * Adds one payroll category to the account and supplies the checks and texts that the creation
 * dialogs use around it. CreateGrade picks the next number and a template row, hands both to
 * writeGrade, and only after that transaction has committed touches the portal, the login state
 * and the menus. writeGrade works from the account row outwards: departments, seed rows and the
 * item confirmation all refer to the number inserted first. The department and ledger checks are
 * separate queries that CreateGrade does not repeat, so its caller has to run them beforehand.
 */
#include "setup/newgrade.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/categoryenv.h"
#include "setup/categorydepts.h"
#include "setup/categorynumbers.h"
#include "setup/categoryopen.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

void notify(const CategoryEnv& env, const QString& text, const QString& title)
{
    if (env.notifier)
        env.notifier->notify(text, shell::Notifier::Icon::Information, title);
}

// Every step returns its Status out of the lambda, so the first failure ends the transaction and
// the later steps do not run. The number must come from NextGradeNum, and from is the row whose
// settings are copied.
Status writeGrade(CategoryEnv& env, const QString& number, const QString& name, const shell::AccountRow& from,
                  const QStringList& codes, bool first)
{
    db::SuiteDatabase& db = *env.db;
    const shell::LoginContext& login = *env.login;
    return db::withTransaction(db, [&]() -> Status {
        if (Status s = createSetupTables(db); !s.ok())
            return s;
        // Runs for the account's first category only. With giPeriod 5, periods 1 to 4 get the flag
        // that payrollClosedInLedger reads, and period 5 stays open.
        if (first)
            if (const db::ExecResult r =
                    db.execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod < ?"_s, {login.giPeriod});
                !r)
                return r;
        const shell::Grade& t = from.grade;
        // The last closed month is stored as the one before the business month: giMonth 5 stores
        // 4, so month 5 is the first open one, and January stores 0.
        if (const db::ExecResult r = db.execute(
                u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bHZGrade, bOnlyWjGrade, dStart_time, "
                "bOpenClose, cMoney, bBank, bMinus_tax, bInteger, iInteger_DW, iPsn_len, iLastMonth, "
                "iLastYear) "
                "VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {number, name.trimmed(), from.bHZGrade ? 1 : 0, login.bizDate(), from.bOpenClose ? 1 : 0,
                 t.cMoney, t.bBank ? 1 : 0, t.bMinus_tax ? 1 : 0, t.bInteger ? 1 : 0, t.iInteger_DW,
                 t.iPsn_len, login.giMonth - 1, login.giAccYear});
            !r)
            return r;
        if (Status s = replaceCategoryDepts(db, number, codes); !s.ok())
            return s;
        const shell::ModuleRegistries noSeeders;
        if (Status s = SeedGrade(db, env.registries ? *env.registries : noSeeders, number, {t.bMinus_tax, t.bInteger});
            !s.ok())
            return s;
        // The items as 选项 and the item set-up confirm them (totals and their
        // formulas): a first 确定 with nothing changed then finds nothing to write.
        const auto reapply = env.registries ? env.registries->optionItems().reapplyItems : nullptr;
        if (!reapply)
            return {};
        // Read back inside the transaction, so the items are confirmed with the settings as stored
        // in the new row, not with the template's.
        std::optional<shell::AccountRow> row = shell::readAccountRow(db, number);
        if (!row)
            return db.lastFailure();
        shell::Grade grade = row->grade;
        grade.cWjGradeNum = number;
        return reapply(db, grade, login, login.gbOnlyGrade);
    });
}

} // namespace

QString noDepartmentsText()
{
    return u"未建立部门，请先建立部门。"_s;
}

QString offerDepartmentsText()
{
    return u"是否现在设置部门？"_s;
}

QString emptyNameText()
{
    return u"工资类别名称不能为空。 "_s;
}

QString noDepartmentChosenText()
{
    return u"请选择部门。 "_s;
}

QString monthClosedText()
{
    return u"本月已作月末处理，不能新建工资类别。  "_s;
}

// A query that fails counts as no departments.
bool hasDepartments(db::SuiteDatabase& db)
{
    return db.exists(u"SELECT 1 FROM Department"_s).valueOr(false);
}

// The archive is offered without a check first, so call this only when hasDepartments was false.
// The table is queried again afterwards because the user may leave the archive without adding
// anything.
bool departmentsAfterOffer(CategoryEnv& env, const std::function<void(const QString&)>& sayNone)
{
    sayNone(noDepartmentsText());
    return env.db && env.offerDepartments && env.offerDepartments() && hasDepartments(*env.db);
}

// A period without a ledger row, a Null flag and a failed query all count as not closed.
bool payrollClosedInLedger(db::SuiteDatabase& db, int period)
{
    const QVariant flag = db.scalar(u"SELECT bflag_WA FROM GL_mend WHERE iperiod = ?"_s, {period}).valueOr();
    return flag.isValid() && !flag.isNull() && flag.toInt() != 0;
}

QString startDateQuestion(const shell::Session& session)
{
    return u"是否以 "_s + session.bizDate().toString(u"yyyy-MM-dd"_s) + u" 为当前工资类别的启用日期？  "_s;
}

NewGradeOutcome CreateGrade(CategoryEnv& env, const QString& name, const QStringList& codes)
{
    NewGradeOutcome outcome;
    if (!env.db || !env.login || !env.grade)
        return outcome;
    db::SuiteDatabase& db = *env.db;
    shell::LoginContext& login = *env.login;

    // '999' counts as a category here; only the account row and the summary do not.
    const bool first = !db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum <> ? AND cWjGradeNum <> ?"_s,
                                  {u"000"_s, u"998"_s})
                            .valueOr(false);
    const NextNumber next = NextGradeNum(db);
    if (!next.ok()) {
        notify(env, next.refusal, nextNumberTitle());
        return outcome;
    }
    const std::optional<shell::AccountRow> from = shell::readAccountRow(db, next.templateNumber);
    if (!from) {
        notify(env, categoryFailureText(), u"工资管理"_s);
        return outcome;
    }
    if (const Status written = writeGrade(env, next.number, name, *from, codes, first); !written.ok()) {
        logged(lcSetup(), written.error(), u"new category "_s + next.number);
        notify(env, categoryFailureText(), u"工资管理"_s);
        return outcome;
    }
    // The number is set only once the rows are committed, so a caller can tell a category that was
    // written but not opened from one that was never written.
    outcome.number = next.number;
    // Told only after the commit, so a failed creation leaves the portal as it was. For year 2024
    // and period 5 it gets "2024-5-1" and 4.
    if (first && env.portalParameter) {
        env.portalParameter(200, u"%1-%2-1"_s.arg(login.giAccYear).arg(login.giPeriod));
        env.portalParameter(202, login.giPeriod - 1);
    }

    login.giGradeDlgMode = 1;
    outcome.opened = openCategory(env, next.number);
    if (env.menus && outcome.opened) {
        env.setMenu(u"mnuNew"_s, false);
    }
    // Set even when opening failed, because the category exists in the database by now.
    login.gbHasGrade = true;
    return outcome;
}

} // namespace wj::setup
