#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/demodata.h"
#include "shell/accountschema.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

namespace wj::test {

// Opens the account database of a login and fills it with the demo data of its
// year and the module's tables, as a set-up wizard would find it.
inline ::testing::AssertionResult openDemoAccount(portal::PortalLogin& login, db::SuiteDatabase& account)
{
    if (!account.open(login.ConnectString()))
        return ::testing::AssertionFailure() << account.lastError().toStdString();
    if (const Status made = suite::createDemoAccount(account, login.AccYear().toInt()); !made.ok())
        return ::testing::AssertionFailure() << made.error().text().toStdString();
    shell::registerShellSchema();
    return isOk(shell::migrateAccountDatabase(account));
}

} // namespace wj::test
