/*
 * Switches the run between an open category and the account row. openCategory reads the row, runs
 * its checks on a local copy, then fills env.grade, the login fields, the window and the menus in
 * that order; ReturnToAccountRow puts '000' back. Both work on the grade and login that env points
 * to, so their changes show wherever those objects are used.
 */
#include "setup/categoryopen.h"

#include "setup/categoryenv.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/notifier.h"
#include "shell/statustexts.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"工资管理"_s;

bool failed(const CategoryEnv& env)
{
    if (env.notifier)
        env.notifier->notify(categoryFailureText(), shell::Notifier::Icon::Information, kTitle);
    return false;
}

} // namespace

QString categoryFailureText()
{
    return u"该工资类别无本年数据，或工资类别所在路径有误！"_s;
}

bool openCategory(CategoryEnv& env, const QString& number)
{
    if (number.trimmed().isEmpty() || !env.db || !env.login || !env.grade)
        return false;
    shell::LoginContext& login = *env.login;
    const std::optional<shell::AccountRow> row = shell::readAccountRow(*env.db, number.trimmed());
    if (!row)
        return failed(env);
    if (env.calendar) {
        const QString refusal = shell::gradeOpenRefusal(*row, login, *env.calendar);
        if (!refusal.isEmpty()) {
            if (env.notifier)
                env.notifier->notify(refusal, shell::Notifier::Icon::Information, kTitle);
            // env.grade is still untouched here, so the record of a category opened earlier
            // survives the refusal.
            login.gbGradeChosen = true;
            return false;
        }
    }
    shell::Grade opened = row->grade;
    // Without a currency name the rate direction cannot be asked for.
    const QString currency = opened.currencyName();
    if (currency.isEmpty())
        return failed(env);
    opened.cDepLevel = shell::readDepLevel(*env.db);

    *env.grade = opened;
    login.giLastMonth = opened.iLastMonth;
    login.giLastYear = opened.iLastYear;
    login.gcAccName = opened.cWjGradeName;
    login.gbLocalCur = opened.cMoney.contains(login.gcLocalCurName);
    // Without the callback gbRateMultiply keeps the value it had.
    if (env.rateMultiply)
        login.gbRateMultiply = env.rateMultiply(currency);

    if (env.setMainCaption)
        env.setMainCaption(u"工资"_s);
    if (env.setPanelText) {
        // env.grade is passed, so the panel text needs the assignment above to have happened.
        env.setPanelText(1, shell::accountPanelText(login.gcAccId, login.gcAccountName, env.grade));
        env.setPanelText(
            2, shell::operatorPanelText(login.gcOperator, env.isAccountMaster && env.isAccountMaster()));
        env.setPanelText(3, shell::bizDatePanelText(login));
    }
    if (env.menus)
        env.menus->SetGradeMenus();
    // Set before the callback, so that categoryOpened already finds the category marked open.
    login.gbGradeOpen = true;
    if (env.categoryOpened)
        env.categoryOpened();
    return true;
}

void ReturnToAccountRow(CategoryEnv& env)
{
    if (env.login)
        env.login->gbGradeOpen = false;
    if (!env.grade)
        return;
    // Saved before the record is overwritten, because the coding rule must outlast the switch.
    const QString rule = env.grade->cDepLevel;
    const std::optional<shell::AccountRow> row =
        env.db ? shell::readAccountRow(*env.db, u"000"_s) : std::nullopt;
    // Without a database or a '000' row a default Grade is used; the number is set to '000' either
    // way.
    shell::Grade account = row ? row->grade : shell::Grade();
    account.cWjGradeNum = u"000"_s;
    account.cDepLevel = rule;
    *env.grade = account;
}

} // namespace wj::setup
