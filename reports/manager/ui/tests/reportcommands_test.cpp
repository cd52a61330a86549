#include "platform/db/suitedatabase.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "reports/manager/ui/reportcommands.h"
#include "shell/tests/printdoubles.h"
#include "shell/ui/messagenotifier.h"
#include "testsupport/scriptedmessageservice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;

// A window in front: its object name, labels named as the real window names
// them, and a grid with one header row and the given data rows.
class StubWindow : public QWidget, public shell::test::WindowDouble
{
public:
    // dataRows leaves out the header, so the default 1 gives a grid of 2 rows and 0 gives one with
    // the header alone, which the pay slip test uses as its empty report.
    StubWindow(const QString& name, const QList<std::pair<QString, QString>>& labels, int dataRows = 1)
        : shell::test::WindowDouble(name)
    {
        setObjectName(name);
        grid = &access;
        flex.setRows(dataRows + 1);
        flex.setTextMatrix(0, 0, u"姓名"_s);
        // The labels are children of the window, which deletes them, and carry object names
        // because the expected header fields are tied to labels by name.
        for (const auto& [labelName, text] : labels) {
            auto* label = new QLabel(text, this);
            label->setObjectName(labelName);
        }
    }
    // Has to stay declared before access, which is built from it; members are initialised in
    // declaration order.
    wj::ui::FlexGrid flex{this};
    wj::ui::FlexGridAccess access{flex};
};

// One request that reached printGrid. The header is held by value, so it shows the fields as they
// stood at that moment, whatever later happens to gPrnHead.
struct Call
{
    QString window;
    int table = 0;
    int mode = 0;
    shell::PrnHead head;
};

class ReportCommandsTest : public ::testing::Test
{
protected:
    // The accounting month (3) and the business month (4) differ, so an expected date tells which
    // pair was used: FrmaFT_q gives 2005年3月, frmPsnrecord 2005年4月.
    ReportCommandsTest()
    {
        session.giAccYear = 2005;
        session.giMonth = 3;
        session.giBizYear = 2005;
        session.giBizMonth = 4;
        ReportCommandEnv env;
        // Reads front when a command runs, so a test can change the window after the commands
        // object has been built.
        env.activeForm = [this] { return front; };
        env.print = &service;
        env.printGrid = [this](shell::PrintableWindow& w, print::GridAccess&, int table, int mode) {
            calls.append({w.windowName(), table, mode, service.gPrnHead});
        };
        env.session = &session;
        env.gcAccName = [] { return u"演示单位"_s; };
        commands = std::make_unique<ReportCommands>(env);
    }

    // The order of these members matters: store is built from the two databases and service from
    // store and notifier. commands comes last and is therefore destroyed first, while the service
    // and session its environment points to still exist.
    db::SuiteDatabase account, temp;
    shell::PrintStore store{account, temp};
    shell::MessageServiceNotifier notifier;
    shell::PrintService service{store, notifier, shell::PrintRunInfo{}};
    shell::Session session;
    // Not owned. Tests point it at local windows, so it must be set again before a command runs
    // once such a window has gone out of scope.
    QObject* front = nullptr;
    QList<Call> calls;
    std::unique_ptr<ReportCommands> commands;
};

TEST_F(ReportCommandsTest, EachWindowInFrontGivesItsTableFlagAndHeaderFields)
{
    struct Case
    {
        QString window;
        QList<std::pair<QString, QString>> labels;
        int table;
        QString flag;
        shell::PrnHead expected; // cDept, cPsnAmt, cMonth, cDate, cTitle, cStr2, cStr3, cStr4
    };
    const QString print = u"工资打印标志"_s;
    // Some fields are reworked, not copied. In frmSDSDS_f, 总人数： and 12 come out as 人数：12; in
    // frmPsnrecord, 总人数：25 becomes just 25; in frmWjFFT3, 部门：总部 loses its prefix. A condition
    // label with nothing or only blanks after the colon, as in frmTJTJB3 and frmTJHZB3, reads
    // 条件：无, while a real condition is kept whole.
    const Case cases[] = {
        {u"FrmaFT_q"_s, {{u"Label1"_s, u"分摊"_s}, {u"Label3"_s, u"类型"_s}, {u"Label4"_s, u"计提"_s}}, 4, print,
         {{}, {}, {}, u"2005年3月"_s, u"分摊"_s, u"类型 计提"_s, {}, {}}},
        {u"frmSDSDS_f"_s,
         {{u"lblTitle"_s, u"扣缴个人所得税报表"_s}, {u"labDept"_s, u"部门："_s}, {u"labName"_s, u"全部"_s},
          {u"Label4"_s, u"总人数："_s}, {u"lblNum"_s, u"12"_s}, {u"lblDate"_s, u"2005年3月"_s}},
         15, print, {u"部门：全部"_s, u"人数：12"_s, {}, u"2005年3月"_s, u"扣缴个人所得税报表"_s, {}, {}, {}}},
        {u"frmSDSDSWB_f"_s,
         {{u"lblTitle"_s, u"外币"_s}, {u"labDept"_s, u"D"_s}, {u"labName"_s, u"N"_s}, {u"Label4"_s, u"总人数："_s},
          {u"lblNum"_s, u"3"_s}, {u"lblDate"_s, u"d"_s}, {u"Label6"_s, u"币种："_s}, {u"lblWBm"_s, u"美元"_s}},
         14, print, {u"DN"_s, u"人数：3"_s, {}, u"d"_s, u"外币"_s, {}, u"币种：美元"_s, {}}},
        {u"frmyhmain_q"_s, {{u"Label1"_s, u"银行代发"_s}}, 12, print, {{}, {}, {}, {}, u"银行代发"_s, {}, {}, {}}},
        {u"frmTJTJB3"_s, {{u"Label3"_s, u"条件统计表"_s}, {u"Label4"_s, u"3月"_s}, {u"Label1"_s, u"条件："_s}}, 13,
         print, {{}, {}, {}, u"3月"_s, u"条件统计表"_s, u"条件：无"_s, {}, {}}},
        {u"frmTJMXB3"_s,
         {{u"Label3"_s, u"条件明细表"_s}, {u"Label4"_s, u"3月"_s}, {u"Label1"_s, u"条件：基本工资>100"_s}}, 13, print,
         {{}, {}, {}, u"3月"_s, u"条件明细表"_s, u"条件：基本工资>100"_s, {}, {}}},
        {u"frmTJHZB3"_s, {{u"lblTable"_s, u"条件汇总表"_s}, {u"Label3"_s, u"3月"_s}, {u"Label1"_s, u"条件：  "_s}},
         13, print, {{}, {}, {}, u"3月"_s, u"条件汇总表"_s, u"条件：无"_s, {}, {}}},
        {u"frmTable_Z"_s, {{u"title"_s, u"分析"_s}, {u"Head2"_s, u"人数：5"_s}}, 21, print,
         {{}, u"人数：5"_s, {}, u"2005 年"_s, u"分析"_s, {}, {}, {}}},
        {u"frmPsnrecord"_s, {{u"Label2"_s, u"总人数：25"_s}}, 1, print,
         {{}, u"25"_s, {}, u"2005年4月"_s, u"人员档案"_s, {}, {}, {}}},
        {u"frmMainWjBD_c"_s, {}, 3, print, {{}, {}, {}, u"2005年4月"_s, u"工资变动"_s, {}, {}, {}}},
        {u"frmjkmain"_s, {{u"Label1"_s, u"接口"_s}, {u"Label4"_s, u"7人"_s}, {u"Label3"_s, u"3月"_s}}, 16, print,
         {{}, u"7人"_s, {}, u"3月"_s, u"接口"_s, {}, {}, {}}},
        {u"frmWjK3"_s,
         {{u"lblTable"_s, u"工资卡"_s}, {u"lblDate"_s, u"D"_s}, {u"lblNum"_s, u"N"_s}, {u"lblName"_s, u"A"_s},
          {u"lblDept"_s, u"P"_s}, {u"lblGrd"_s, u"G"_s}},
         17, print, {u"P"_s, {}, {}, u"D"_s, u"工资卡"_s, u"A"_s, u"N"_s, u"G"_s}},
        {u"frmWjFFT3"_s, {{u"lblPsnAmt"_s, u"人数：2"_s}, {u"lblDept"_s, u"部门：总部"_s}, {u"lblTable"_s, u"工资条"_s}},
         11, u"工资条标志"_s, {u"总部"_s, u"人数：2"_s, {}, u"2005年4月"_s, u"工资条"_s, {}, {}, {}}},
        {u"frmWjFFB3"_s,
         {{u"lblPsnAmt"_s, u"人数：2"_s}, {u"lblDate"_s, u"2005.4"_s}, {u"lblDept"_s, u"部门：门市"_s},
          {u"lblTable"_s, u"签名表"_s}},
         10, print, {u"门市"_s, u"人数：2"_s, {}, u"2005.4"_s, u"签名表"_s, {}, {}, {}}},
        {u"frmDHeader_Z"_s, {{u"title"_s, u"多表头"_s}, {u"head1"_s, u"部门：全部"_s}}, 5, u"工资H标志"_s,
         {u"部门：全部"_s, {}, {}, u"2005年3月"_s, u"多表头"_s, {}, {}, {}}},
        {u"frmBMWjHZB3"_s, {{u"lblDate"_s, u"3月"_s}, {u"lblTable"_s, u"部门汇总"_s}}, 21, print,
         {{}, {}, {}, u"3月"_s, u"部门汇总"_s, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        // Mode 4 is page setup; it must yield the same table and header as the other three modes.
        for (int mode : {4, 1, 2, 3}) {
            StubWindow w(c.window, c.labels);
            front = &w;
            // Without this, fields filled by the previous mode could satisfy the checks, since a
            // field whose label is missing keeps its old value.
            service.gPrnHead = {};
            // Matches the table expected of frmTable_Z and frmBMWjHZB3; the other windows must
            // give their own numbers in spite of it.
            service.giPrnTableNum = 21;
            calls.clear();
            commands->run(mode);
            // Stops the test here on a mismatch, because calls[0] is read next and must exist.
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].window, c.window);
            EXPECT_EQ(calls[0].table, c.table);
            EXPECT_EQ(calls[0].mode, mode);
            const shell::PrnHead& h = calls[0].head;
            EXPECT_EQ(h.cFlag, c.flag);
            EXPECT_EQ(h.cDept, c.expected.cDept);
            EXPECT_EQ(h.cPsnAmt, c.expected.cPsnAmt);
            EXPECT_EQ(h.cDate, c.expected.cDate);
            EXPECT_EQ(h.cTitle, c.expected.cTitle);
            EXPECT_EQ(h.cStr2, c.expected.cStr2);
            EXPECT_EQ(h.cStr3, c.expected.cStr3);
            EXPECT_EQ(h.cStr4, c.expected.cStr4);
        }
    }
}

// The table is 8 on all three tabs; the title is the tab's text, and the department line depends
// on the tab. Tab 0 joins the level label and Text1 into 部门级别：2, tab 1 names the whole unit for
// the first combo entry and the department for the second, and tab 2 has no line.
TEST_F(ReportCommandsTest, TheCashListPrintsByItsTab)
{
    StubWindow w(u"frmfq_x"_s, {{u"Label2"_s, u"请选择部门级别："_s}, {u"Label1"_s, u"部门："_s}});
    auto* tabs = new QTabWidget(&w);
    tabs->setObjectName(u"SSTab1"_s);
    for (const QString& t : {u"部门"_s, u"单位"_s, u"面额"_s})
        tabs->addTab(new QWidget, t);
    auto* level = new QLineEdit(u"2"_s, &w);
    level->setObjectName(u"Text1"_s);
    auto* dept = new QComboBox(&w);
    dept->setObjectName(u"cboDept"_s);
    dept->addItems({u"演示单位"_s, u"总部"_s});
    front = &w;
    struct Case
    {
        int tab;
        int dept;
        QString line;
    } cases[] = {{0, 0, u"部门级别：2"_s}, {1, 0, u"单位名称：演示单位"_s}, {1, 1, u"部门：总部"_s}, {2, 1, QString()}};
    for (const Case& c : cases) {
        tabs->setCurrentIndex(c.tab);
        dept->setCurrentIndex(c.dept);
        // A leftover value makes the last case meaningful: on tab 2 the command must empty the
        // field, not merely leave it unset.
        service.gPrnHead.cDept = u"上次"_s;
        calls.clear();
        commands->mnuPrint_Click();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].table, 8);
        EXPECT_EQ(calls[0].head.cDept, c.line) << c.tab;
        EXPECT_EQ(calls[0].head.cTitle, tabs->tabText(c.tab));
    }
}

TEST_F(ReportCommandsTest, WindowsWithoutARowAndPaySlipsWithoutRows)
{
    wj::test::ScriptedMessageService messages;
    // Nothing in front, the change detail report and the user report: page setup says so.
    StubWindow detail(u"frmBDMX"_s, {});
    // The casts give both entries one type, which the braced list needs to be deduced.
    for (QObject* w : {static_cast<QObject*>(nullptr), static_cast<QObject*>(&detail)}) {
        front = w;
        // One message is scripted for four commands: page setup speaks, while print, preview and
        // export do nothing.
        messages.expect(u"没有打印对象！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资管理"_s);
        commands->mnuPageSetup_Click();
        commands->mnuPrint_Click();
        commands->mnuPreview_Click();
        commands->mnuTrans_Click();
    }
    EXPECT_TRUE(calls.isEmpty());

    // Both a widget and a report designer. front holds it as a plain QObject, and print, preview
    // and export must still arrive at DoCommand as the words Print, Preview and Export; page setup
    // is not forwarded and gives the usual message.
    struct Designer : QWidget, UserReportDesigner
    {
        void DoCommand(const QString& command) override { commands << command; }
        QStringList commands;
    } designer;
    designer.setObjectName(u"frmUserEdit"_s);
    front = &designer;
    messages.expect(u"没有打印对象！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资管理"_s);
    commands->mnuPageSetup_Click();
    commands->mnuPrint_Click();
    commands->mnuPreview_Click();
    commands->mnuTrans_Click();
    EXPECT_EQ(designer.commands, (QStringList{u"Print"_s, u"Preview"_s, u"Export"_s}));

    StubWindow slips(u"frmWjFFT3"_s, {{u"lblTable"_s, u"工资条"_s}}, 0);
    front = &slips;
    // Page setup is refused here along with the rest, and the message carries the title 工资表
    // instead of 工资管理.
    for (int mode : {4, 1, 2, 3}) {
        messages.expect(u"没有记录可以打印！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资表"_s);
        commands->run(mode);
    }
    // calls is not cleared anywhere in this test, so this also covers the designer's commands.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(messages.verify());
}

// A window with a print of its own prints from the main window's menus as its
// own buttons do, whether the table names it or not; its page setup still goes
// through the table, and a window the table does not name has none.
TEST_F(ReportCommandsTest, AWindowWithItsOwnPrintPrintsItselfAndSetsUpPagesThroughTheTable)
{
    struct OwnPrint : StubWindow
    {
        using StubWindow::StubWindow;
        // Returning true reports the print as handled, so the command must not go on to printGrid.
        bool printFromMain(int mode) override
        {
            own << mode;
            return true;
        }
        QList<int> own;
    };
    wj::test::ScriptedMessageService messages;
    struct Case
    {
        QString window;
        int pageSetupTable; // 0: no page setup
    } cases[] = {{u"frmMainWjBD_c"_s, 3}, {u"frmSDSDS_f"_s, 15}, {u"frmPsnrecord"_s, 1}, {u"frmOwnPrint"_s, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        OwnPrint w(c.window, {});
        front = &w;
        calls.clear();
        // Scripted before the loop because mode 4 will raise it; the windows with a table number
        // print their page setup silently.
        if (c.pageSetupTable == 0)
            messages.expect(u"没有打印对象！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资管理"_s);
        for (int mode : {1, 2, 3, 4})
            commands->run(mode);
        EXPECT_EQ(w.own, (QList<int>{1, 2, 3}));
        if (c.pageSetupTable == 0) {
            EXPECT_TRUE(calls.isEmpty());
        } else {
            // Exactly one call for four modes shows that modes 1 to 3 went to the window alone and
            // were not printed a second time through the table.
            ASSERT_EQ(calls.size(), 1);
            EXPECT_EQ(calls[0].mode, 4);
            EXPECT_EQ(calls[0].table, c.pageSetupTable);
        }
    }
    EXPECT_TRUE(messages.verify());
}

TEST_F(ReportCommandsTest, ALabelTheWindowLacksLeavesItsFieldAndTheCommandGoesOn)
{
    // Has one of the four labels that the same window carries in the table test; the date,
    // department and head count labels are absent.
    StubWindow w(u"frmWjFFB3"_s, {{u"lblTable"_s, u"签名表"_s}});
    front = &w;
    // The old date must survive because lblDate is missing, while the title checked below shows
    // that the remaining fields are still filled and the preview still goes out.
    service.gPrnHead.cDate = u"上次的日期"_s;
    commands->mnuPreview_Click();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].head.cDate, u"上次的日期"_s);
    EXPECT_EQ(calls[0].head.cTitle, u"签名表"_s);
}

} // namespace
} // namespace wj::reports::test
