#pragma once

#include "platform/suite/suiteschema.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/schema.h"
#include "reports/manager/ui/reportsinstall.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/modulerun.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/resultassert.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::reports {

// The demo account in a running module, as the report tests open it.
class ReportRunTest : public wj::test::PortalTest
{
protected:
    // Category 001 in March 2024 with the report tables; fill adds what a test needs.
    void openAccount(db::SuiteDatabase& account, const std::function<void(wj::test::PayrollMonthBuilder&)>& fill = {})
    {
        using namespace Qt::Literals::StringLiterals;
        ASSERT_TRUE(wj::test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        wj::test::PayrollMonthBuilder b(account);
        b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
        if (fill)
            fill(b);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_OK(createReportTables(account));
        ASSERT_OK(suite::ensureReportDictionary(account));
        ASSERT_OK(seedReportTree(account));
    }
    // The module with the report windows (and what install adds), sup logged on to it.
    void start(shell::ModuleRun& run, const wj::test::TempDir& temp,
               const std::function<void(shell::ModuleRegistries&)>& install = {})
    {
        using namespace Qt::Literals::StringLiterals;
        run.setTempFolder(temp.path());
        installReportWindows(run.registries());
        if (install)
            install(run.registries());
        ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    }
};

} // namespace wj::reports
