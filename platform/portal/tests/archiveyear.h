#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/suiteschema.h"

#include <gtest/gtest.h>

namespace wj::test {

// The login's account year as the department archive's tests find it: the
// suite's tables, the coding scheme 2-2, and the departments 01 综合部 with
// 0101 办公室 below it and 02 财务部.
inline ::testing::AssertionResult openArchiveYear(portal::PortalLogin& login, db::SuiteDatabase& year)
{
    if (!year.open(login.ConnectString()))
        return ::testing::AssertionFailure() << year.lastError().toStdString();
    if (const Status made = suite::createAccountTables(year); !made.ok())
        return ::testing::AssertionFailure() << made.error().text().toStdString();
    if (!year.execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue, cDefault) "
                                     "VALUES ('AS', 'cDepLevel', '22', '22')"))
        || !year.execute(QStringLiteral("INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES "
                                        "('01', '综合部', 1, 0), ('0101', '办公室', 2, 1), ('02', '财务部', 1, 1)")))
        return ::testing::AssertionFailure() << year.lastError().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace wj::test
