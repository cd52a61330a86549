#include "payout/ui/cashinstall.h"
#include "payroll/ui/payrollinstall.h"
#include "personnel/ui/personnelinstall.h"
#include "platform/ui/gridprinter.h"
#include "reports/manager/ui/reportsinstall.h"
#include "shell/printrun.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "testsupport/pdftext.h"
#include "wj/tests/demomarchtest.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace wj::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

// The module with the windows that print from the main window's menu, on the
// demo account's category 001 in March 2024.
class MainWindowPrintTest : public test::DemoMarchTest
{
protected:
    void makeAccount() { DemoMarchTest::makeAccount(true); }

    void start(shell::ModuleRun& run)
    {
        DemoMarchTest::start(run, [](shell::ModuleRun& r) {
            personnel::installPersonnelWindows(r.registries());
            payroll::installPayrollWindows(r.registries());
            payout::installCashWindows(r.registries());
            installReportWindows(r.registries());
        });
    }
};

// 打印 of the main window's menu with a report window in front prints that
// window's grid under its own title, whatever report was printed before. (The
// PDF's text gives 门 as a radical form, so the cash list's title is matched
// without it.)
TEST_P(MainWindowPrintTest, EachReportWindowInFrontPrintsItsGridUnderItsTitle)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));
    shell::MDIMain* main = run.mainWindow();
    shell::WindowRegistry& registry = main->registry();
    struct Case
    {
        QString window;
        std::function<void()> open;
        QString title;
        QString line; // a text of the grid's body
    };
    const Case cases[] = {
        {u"frmPsnrecord"_s, [&] { registry.call(shell::hooks::PersonnelList); }, u"人员档案"_s, u"王小明"_s},
        {u"frmMainWjBD_c"_s, [&] { registry.call(shell::hooks::PayrollChange); }, u"工资变动"_s, u"赵丽"_s},
        {u"frmfq_x"_s, [&] { registry.call(shell::hooks::CashList); }, u"分钱清单"_s, u"财务科"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        c.open();
        ASSERT_TRUE(messages.verify());
        QMdiSubWindow* sub = main->mdiArea()->currentSubWindow();
        ASSERT_TRUE(sub && sub->widget());
        ASSERT_EQ(sub->widget()->objectName(), c.window);

        // A report printed before leaves its title in the print record.
        run.printRun()->service.gPrnHead.cTitle = u"上一张报表"_s;
        const QString pdf = m_temp.file(c.window + u".pdf"_s);
        ui::PdfFilePrinter printer(pdf);
        ui::PrinterProvider::setCurrent(&printer);
        messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
        messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
        registry.call(shell::hooks::Print); // what the menu's 打印 calls
        ui::PrinterProvider::setCurrent(nullptr);
        EXPECT_TRUE(messages.verify());

        const QString text = test::pdfText(pdf);
        EXPECT_GT(text.count(u'\f'), 0) << "no page printed";
        EXPECT_TRUE(test::pdfHolds(text, c.title)) << text.toStdString();
        EXPECT_TRUE(test::pdfHolds(text, c.line)) << text.toStdString();
        EXPECT_FALSE(test::pdfHolds(text, u"上一张报表"_s));
    }
}

WJ_INSTANTIATE_DB_TEST(MainWindowPrintTest);

} // namespace
} // namespace wj::reports
