#pragma once

#include "shell/tests/demoaccount.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QDate>

#include <functional>

namespace wj::test {

// The demo account's category 001 in March 2024, February closed: two
// persons of 财务科 with a 基本工资, and the module logged on to it with the
// windows a test installs.
class DemoMarchTest : public PortalTest
{
protected:
    void makeAccount(bool withholdsTax = false)
    {
        db::SuiteDatabase account;
        ASSERT_TRUE(openDemoPayrollAccount(*loginAt(QStringLiteral("setup"), QStringLiteral("sup")), account));
        PayrollMonthBuilder b(account);
        b.category(QStringLiteral("001"), QStringLiteral("测试单位")).month(2024, 3).lastClosed(2024, 2);
        if (withholdsTax)
            b.withholdsTax();
        ASSERT_TRUE(account.execute(
            QStringLiteral("UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum = '001'"),
            {QDate(2024, 1, 1)}));
        b.department(QStringLiteral("0101"), QStringLiteral("财务科"))
            .personCategory(1, QStringLiteral("职员"))
            .number(QStringLiteral("基本工资"), 2);
        b.person(QStringLiteral("0001"), QStringLiteral("王小明"), QStringLiteral("0101"), 1,
                 {{QStringLiteral("基本工资"), 3200}});
        b.person(QStringLiteral("0002"), QStringLiteral("赵丽"), QStringLiteral("0101"), 1,
                 {{QStringLiteral("基本工资"), 4100.5}});
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
    }

    // install puts the windows into the run's registries before it logs on.
    void start(shell::ModuleRun& run, const std::function<void(shell::ModuleRun&)>& install)
    {
        run.setTempFolder(m_temp.path());
        install(run);
        ASSERT_TRUE(run.SetCommandLine(QStringLiteral("-L{001\t2024\tsup\tsup-pw\t2024-03-15\t") + server() + u'}'));
        run.mainWindow()->resize(1000, 600);
        run.mainWindow()->show();
    }

    ScriptedMessageService messages;
    TempDir m_temp;
};

} // namespace wj::test
