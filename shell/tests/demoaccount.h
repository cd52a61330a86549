#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/demodata.h"
#include "shell/accountschema.h"
#include "shell/moduleregistries.h"
#include "testsupport/resultassert.h"

#include <QDate>

#include <gtest/gtest.h>

namespace wj::test {

// Opens the account database of a login and fills it with the demo data of its
// year and the module's tables of registries (the shell's own when none are
// given), as a set-up wizard would find it.
inline ::testing::AssertionResult openDemoAccount(portal::PortalLogin& login, db::SuiteDatabase& account,
                                                  const shell::ModuleRegistries* registries = nullptr)
{
    if (!account.open(login.ConnectString()))
        return ::testing::AssertionFailure() << account.lastError().toStdString();
    if (const Status made = suite::createDemoAccount(account, login.AccYear().toInt()); !made.ok())
        return ::testing::AssertionFailure() << made.error().text().toStdString();
    if (registries)
        return isOk(registries->migrateAccountDatabase(account));
    shell::ModuleRegistries shellOnly;
    shell::registerShellSchema(shellOnly);
    return isOk(shellOnly.migrateAccountDatabase(account));
}

// The demo account opened through login, which then logs off, with the payroll
// account's own row ('000', started 2024-01-01, 4-digit person numbers): where
// the tests that start the module from the portal begin.
inline ::testing::AssertionResult openDemoPayrollAccount(portal::PortalLogin& login, db::SuiteDatabase& account)
{
    if (::testing::AssertionResult opened = openDemoAccount(login, account); !opened)
        return opened;
    login.ExitLogin();
    if (!account.execute(
            QStringLiteral("INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade, dStart_time, cMoney, "
                           "iPsn_len, iLastMonth, iLastYear) "
                           "VALUES ('000', '原始数据', 1, ?, '人民币 RMB', 4, 0, 2024)"),
            {QDate(2024, 1, 1)}))
        return ::testing::AssertionFailure() << account.lastError().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace wj::test
