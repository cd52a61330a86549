#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/demodata.h"
#include "shell/accountschema.h"
#include "shell/moduleregistries.h"
#include "testsupport/resultassert.h"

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

} // namespace wj::test
