#include "platform/ui/reporttreewidget.h"
#include "reports/manager/analysis.h"
#include "reports/manager/ui/frmtablemanager.h"
#include "reports/manager/ui/tests/reportrunfixture.h"
#include "shell/ui/mdimain.h"
#include "shell/windowregistry.h"
#include "testsupport/scriptedmessageservice.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace wj::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

// The demo account with category 001 in March 2024, summed: two persons of
// 财务科 and 门市部 with 基本工资 and 奖金.
class AnalysisRunTest : public ReportRunTest
{};

// The portal's analysis ids and the report manager's analysis nodes reach the
// InitAnalysis and ShowAnalysis the report subsystem registers in a running
// module: the selection is loaded within the operator's rights, the kind's
// option dialogs and output window (registered here as stubs) run in order,
// and the manager hides before the output window and closes afterwards. A
// category without a summary is refused before any dialog.
TEST_P(AnalysisRunTest, ThePortalsIdsAndTheTreesNodesReachTheRegisteredAnalysis)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openAccount(account, [](wj::test::PayrollMonthBuilder& b) {
        b.department(u"01"_s, u"财务科"_s).department(u"02"_s, u"门市部"_s).personCategory(1, u"职员"_s);
        b.number(u"基本工资"_s).number(u"奖金"_s);
        b.person(u"0001"_s, u"王小明"_s, u"01"_s, 1, {{u"基本工资"_s, 3000}});
        b.person(u"0002"_s, u"赵丽"_s, u"02"_s, 1, {{u"基本工资"_s, 2800}});
        b.sumMonths(3, 3);
    }));
    wj::test::TempDir temp;
    shell::ModuleRun run;
    wj::test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp));
    shell::MDIMain* main = run.mainWindow();
    main->resize(1000, 600);
    main->show();
    shell::WindowRegistry& registry = main->registry();
    ASSERT_TRUE(registry.has(shell::hooks::InitAnalysis));
    ASSERT_TRUE(registry.has(shell::hooks::ShowAnalysis));

    struct Seen
    {
        QList<AnalysisDialog> dialogs;
        QStringList items;
        QString nodeText;
        QList<AnalysisTableRequest> tables;
        bool managerShown = false;
    } seen;
    QPointer<frmTableManager> manager;
    registry.add(hooks::AnalysisOptions, [&](AnalysisDialog dialog, AnalysisSelection& sel) {
        seen.dialogs << dialog;
        seen.items.clear();
        for (const ItemRec& item : sel.gAllItems)
            seen.items << item.name;
        seen.nodeText = sel.nodeText;
        return true;
    });
    registry.add(hooks::AnalysisTable, [&](const AnalysisTableRequest& request) {
        seen.tables << request;
        seen.managerShown = manager && manager->isVisible();
    });

    // 工资项目分析（按部门） from the portal: kind 0.
    run.CallFunction(u"WA00016"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(seen.dialogs, analysisChain(0).dialogs);
    ASSERT_EQ(seen.tables.size(), 1);
    EXPECT_EQ(seen.tables[0].kind, 0);
    EXPECT_EQ(seen.tables[0].helpContext, 36170100);
    EXPECT_TRUE(seen.items.contains(u"基本工资"_s) && seen.items.contains(u"奖金"_s)) << seen.items.join(u',').toStdString();
    EXPECT_TRUE(seen.nodeText.isEmpty());
    // The output window gives its task back when it closes.
    run.taskGate()->TaskEnd(u"WA04012"_s);

    // 员工工资项目统计表 from the report manager's tree: kind 5 with the node's text.
    registry.call(shell::hooks::TableManager);
    manager = main->findChild<frmTableManager*>();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->isVisible());
    seen.dialogs.clear();
    ASSERT_TRUE(manager->SuiteReportTree()->selectReport(run.session().giSignTblId + 10 + 5));
    Q_EMIT manager->SuiteReportTree()->nodeOpened();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(seen.dialogs, analysisChain(5).dialogs);
    ASSERT_EQ(seen.tables.size(), 2);
    EXPECT_EQ(seen.tables[1].kind, 5);
    EXPECT_EQ(seen.nodeText, analysisNames().at(5));
    EXPECT_FALSE(seen.managerShown) << "the manager hides before the output window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(manager.isNull()) << "a confirmed analysis closes the manager";

    // Without a summary the analysis is refused before its dialogs.
    ASSERT_TRUE(account.execute(u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = '001'"_s));
    seen.dialogs.clear();
    messages.expect(u"工资数据尚未汇总"_s, ui::MessageService::Answer::Ok).withTitle(u"工资分析表"_s);
    run.taskGate()->TaskEnd(u"WA04012"_s);
    run.CallFunction(u"WA00011"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(seen.dialogs.isEmpty());
    EXPECT_EQ(seen.tables.size(), 2);
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(AnalysisRunTest);

} // namespace
} // namespace wj::reports
