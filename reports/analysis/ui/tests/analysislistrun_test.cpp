#include "reports/analysis/ui/analysisinstall.h"
#include "reports/analysis/ui/analysispickers.h"
#include "reports/manager/analysis.h"
#include "reports/manager/ui/tests/reportrunfixture.h"
#include "shell/ui/mdimain.h"
#include "shell/windowregistry.h"
#include "testsupport/scriptedmessageservice.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace wj::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

class AnalysisListRunTest : public ReportRunTest
{};

// 工资分析表 from the portal in a running module: a department picker used
// while the list is open stays for the next analysis of that list (with its
// ticks) and is gone once the list is closed.
TEST_P(AnalysisListRunTest, TheListsDepartmentPickersGoWithTheList)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openAccount(account, [](wj::test::PayrollMonthBuilder& b) {
        b.department(u"01"_s, u"财务科"_s).department(u"02"_s, u"门市部"_s).personCategory(1, u"职员"_s);
        b.number(u"基本工资"_s);
        b.person(u"0001"_s, u"王小明"_s, u"01"_s, 1, {{u"基本工资"_s, 3000}});
        b.sumMonths(3, 3);
    }));
    wj::test::TempDir temp;
    shell::ModuleRun run;
    wj::test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp, installAnalysisWindows));
    shell::MDIMain* main = run.mainWindow();
    shell::WindowRegistry& registry = main->registry();

    const auto pickers = [main] { return main->findChildren<frmDepts_Z*>().size(); };
    qsizetype whileOpen = -1;
    // In the order they come: the list, then twice the picker from within it.
    messages.expectDialog(u"frmWjFX_Z"_s, [&](QDialog& list) {
        AnalysisSelection* sel = registry.call(hooks::Analysis).value_or(nullptr);
        if (!sel)
            return int(QDialog::Rejected);
        registry.call(hooks::AnalysisOptions, AnalysisDialog::Depts, *sel);
        registry.call(hooks::AnalysisOptions, AnalysisDialog::Depts, *sel);
        whileOpen = pickers();
        list.show();
        list.findChild<QPushButton*>(u"cmdTableExit"_s)->click();
        return list.result();
    });
    messages.expectDialog(u"frmDepts_Z"_s, [](QDialog&) { return int(QDialog::Rejected); });
    messages.expectDialog(u"frmDepts_Z"_s, [](QDialog&) { return int(QDialog::Rejected); });
    run.CallFunction(u"WA04012"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(whileOpen, 1) << "one picker, kept between its uses";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pickers(), 0);
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(AnalysisListRunTest);

} // namespace
} // namespace wj::reports
