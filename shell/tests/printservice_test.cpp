/*
 * Drives PrintService::PrintGrid and the margin and settings code beside it, with doubles that
 * record notices and control calls instead of a printer. Settings come from the printex table of
 * the test database, while header rows go to a separate in-memory database. The mode number picks
 * the work: 1 prints, 2 previews, 3 exports and 4 opens the page setup. A typical test adds a
 * printex row, scripts the control's answers, calls PrintGrid and checks notices, control calls
 * and stored values. The flag in gPrnHead must be non-empty for anything to happen, and an export
 * can clear it.
 */
#include "platform/db/suiterecordset.h"
#include "testsupport/resultassert.h"
#include "platform/suite/suiteschema.h"
#include "platform/text/gbktext.h"
#include "shell/printservice.h"
#include "shell/printstore.h"
#include "shell/prnmargin.h"
#include "shelldoubles.h"
#include "printdoubles.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

namespace wj::shell::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using Icon = Notifier::Icon;
using File = ControlDouble::FileCall;

// Fixture with one service, one window and one small grid. Members are destroyed in reverse order,
// so m_temp outlives the store built on it, and m_grid outlives m_window, which holds its address.
class PrintServiceTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        // The base opens the database and may skip the test. A skip in the base returns from that
        // function alone, so without the check below the setup would go on to use db().
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_OK(suite::createAccountTables(db()));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_WjtblSet (iWjItem_id INTEGER, cSetWjItemName VARCHAR(20), "
                                 "iSetWjItemStyle SMALLINT)"_s));
        // One item of style 0 and one of style 1. ExportColumns expects the first as a column of
        // code 7 and length 16, the second as code 10 and length 50.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjtblSet VALUES (1, '基本工资', 0), (2, '备注', 1)"_s));
        ASSERT_TRUE(m_temp.open(u":memory:"_s));
        m_store = std::make_unique<PrintStore>(db(), m_temp);
        m_service = std::make_unique<PrintService>(*m_store, m_notes, PrintRunInfo{u"张三"_s, u"演示单位"_s});
        // A fixed day lets HeaderRowValues compare the printed date as exact text, 2026.03.07.
        m_service->setClock([] { return QDate(2026, 3, 7); });
        // Without a flag PrintGrid returns at once and leaves no trace, so every test starts with
        // one set.
        m_service->gPrnHead.cFlag = u"工资打印标志"_s;
        m_window.grid = &m_grid;
    }

    // The defaults give a usable row: paper 9, orientation 0 and ititleres 2.
    // MissingRowAndUnusableRowSayWhich passes ititleres 1 to get a row that is refused. A failed
    // ASSERT here leaves this helper but not the test that called it.
    void addRow(int n, int titleRes = 2, const QString& paper = u"9"_s, const QString& orientation = u"0"_s)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO printex (csystemname, ntablenum, ititleres, cpapertype, borientation) "
                                 "VALUES ('WA', ?, ?, ?, ?)"_s,
                                 {n, titleRes, paper, orientation}));
    }
    // Returns the first matching row in the order of the column list, which is pasted into the
    // SQL. A missing row gives an empty list, so comparing with expected values then fails, but
    // indexing the result would be out of range.
    QVariantList printex(int n, const QString& columns)
    {
        db::SuiteRecordset rs = db().openRecordset(
            u"SELECT "_s + columns + u" FROM printex WHERE csystemname = 'WA' AND ntablenum = ?"_s, {n});
        return rs.RecordCount() ? QVariantList(rs.rows()[0].begin(), rs.rows()[0].end()) : QVariantList{};
    }
    QStringList noticeTexts() const
    {
        QStringList out;
        for (const auto& n : m_notes.notices)
            out << n.text;
        return out;
    }
    // Uses m_window, so tests about other window names call PrintGrid themselves.
    void run(int mode, int n = 5) { m_service->PrintGrid(m_window, m_grid, n, mode); }

    db::SuiteDatabase m_temp;
    std::unique_ptr<PrintStore> m_store;
    std::unique_ptr<PrintService> m_service;
    RecordingNotifier m_notes;
    // One header row and one data row. The blank inside the last header is deliberate: it matches
    // the item name in WA_WjtblSet only once the blank is taken out.
    TableGrid m_grid{{{u"姓名"_s, u"基本工资"_s, u"备 注"_s}, {u"李四"_s, u"1,200.50"_s, u"x"_s}}};
    WindowDouble m_window;
};

// The flag is tested before anything else: no notice appears, the header table is not even
// created, and page setup stays closed although a usable printex row exists.
TEST_P(PrintServiceTest, EmptyFlagDoesNothingAtAll)
{
    addRow(5);
    m_service->gPrnHead.cFlag.clear();
    for (int mode = 1; mode <= 4; ++mode)
        run(mode);
    EXPECT_TRUE(m_notes.notices.isEmpty());
    EXPECT_FALSE(m_temp.tableExists(u"print"_s));
    EXPECT_TRUE(m_window.control.setupCalls.isEmpty());
}

// The top left cell, a header cell, decides whether the grid counts as having data. Modes 1 to 3
// each warn with their own text before they touch the control. Mode 4 needs no data and still
// opens the page setup.
TEST_P(PrintServiceTest, EmptyFirstCellStopsModesOneToThreeButNotPageSetup)
{
    addRow(5);
    m_grid.m_cells[0][0].clear();
    const std::pair<int, QString> cases[] = {
        {1, u"无数据不能打印。"_s}, {2, u"无数据不能预览。"_s}, {3, u"无数据不能数据输出。"_s}};
    for (const auto& [mode, text] : cases) {
        // Cleared in each round so that the count of 1 belongs to this mode alone.
        m_notes.notices.clear();
        run(mode);
        ASSERT_EQ(m_notes.notices.size(), 1) << mode;
        EXPECT_EQ(m_notes.notices[0].text, text);
        EXPECT_EQ(m_notes.notices[0].icon, Icon::Warning);
        EXPECT_EQ(m_notes.notices[0].title, u"工资管理"_s);
    }
    EXPECT_TRUE(m_window.control.setupCalls.isEmpty());
    EXPECT_TRUE(m_window.control.fileCalls.isEmpty());
    run(4);
    EXPECT_EQ(m_window.control.setupCalls.size(), 1);
}

// The two failures stop at different steps. A missing row is noticed before the header table is
// created, an unusable one after the header row has been written. In neither case is a preview
// shown.
TEST_P(PrintServiceTest, MissingRowAndUnusableRowSayWhich)
{
    run(2, 7);
    EXPECT_EQ(noticeTexts(), QStringList{u"打印设置中没有第7号表！"_s});
    EXPECT_FALSE(m_temp.tableExists(u"print"_s));

    addRow(8, 1);
    m_notes.notices.clear();
    // Marks the header row, so the read below proves it came from this call.
    m_service->gPrnHead.cPsnAmt = u"人数：3"_s;
    run(2, 8);
    EXPECT_EQ(noticeTexts(), QStringList{u"第8号表的打印设置不可用！"_s});
    EXPECT_EQ(m_notes.notices[0].icon, Icon::Warning);
    // The header row was written before the check, as the steps go.
    ASSERT_EQ(PrintStore::readHeaderRows(m_temp).size(), 1);
    EXPECT_EQ(PrintStore::readHeaderRows(m_temp)[0].psn, u"人数：3"_s);
    EXPECT_EQ(m_window.control.previews, 0);
}

// Some fields are stored as given, others get a label in front. The unit and the maker come from
// the PrintRunInfo passed in SetUp, the print date from the clock.
TEST_P(PrintServiceTest, HeaderRowValues)
{
    addRow(5);
    PrnHead& h = m_service->gPrnHead;
    h.cDept = u"部门：财务部"_s;
    h.cPsnAmt = u"人数：12"_s;
    h.cMonth = u"3"_s;
    h.cDate = u"2026年3月"_s;
    h.cTitle = QString(200, u'工'); // 400 bytes
    h.cStr2 = u"a"_s + QString(200, u'资'); // 401 bytes: the cut must not split a character
    run(2);
    const PrintHeaderRow r = PrintStore::readHeaderRows(m_temp).value(0);
    EXPECT_EQ(r.dep, u"部门：财务部"_s);
    EXPECT_EQ(r.psn, u"人数：12"_s);
    EXPECT_EQ(r.dw, u"单位：演示单位"_s);
    EXPECT_EQ(r.m, u"会计月份：3"_s);
    EXPECT_EQ(r.p_n, u"制表：张三"_s);
    EXPECT_EQ(r.p_date, u"打印日期：2026.03.07"_s);
    EXPECT_EQ(r.sdate, u"2026年3月"_s);
    // The limit is 255 bytes in GBK, where each of these characters takes two. 127 of them make
    // 254 bytes and one more would make 256, so the cut falls at 127. In str2 the leading letter
    // takes one byte, and 1 + 127 * 2 fills the 255 exactly.
    EXPECT_EQ(r.str1, QString(127, u'工'));
    EXPECT_EQ(text::ansiLen(r.str2), 255);
    EXPECT_EQ(r.strtop, u"工资打印标志"_s);
    // The head count is used up by the print, so it cannot turn up in the header of a later one
    // that sets none.
    EXPECT_TRUE(h.cPsnAmt.isEmpty());
    EXPECT_EQ(m_window.control.previews, 1);

    // The window name alone changes the maker line: this one gets room for a second signature
    // after the name. The grid and the table number are the same as before.
    WindowDouble sheet(u"frmWjFFB3"_s);
    sheet.grid = &m_grid;
    m_service->PrintGrid(sheet, m_grid, 5, 2);
    EXPECT_EQ(PrintStore::readHeaderRows(m_temp).value(0).p_n, u"制表：张三    审核："_s);
}

// An ordinary flag replaces the old row, so two runs leave one. The transaction flag adds to what
// is there, which gives two.
TEST_P(PrintServiceTest, HeaderRowIsReplacedExceptForTransactionPrints)
{
    addRow(5);
    run(2);
    run(2);
    EXPECT_EQ(PrintStore::readHeaderRows(m_temp).size(), 1);
    m_service->gPrnHead.cFlag = u"工资事务打印标志"_s;
    run(2);
    EXPECT_EQ(PrintStore::readHeaderRows(m_temp).size(), 2);

    // With no row yet, the transaction print adds the first.
    db::SuiteDatabase fresh;
    // A second empty database with its own store and service, because m_temp already holds rows at
    // this point.
    ASSERT_TRUE(fresh.open(u":memory:"_s));
    PrintStore other(db(), fresh);
    PrintService service(other, m_notes, PrintRunInfo{});
    service.gPrnHead.cFlag = u"工资事务打印标志"_s;
    service.PrintGrid(m_window, m_grid, 5, 2);
    EXPECT_EQ(PrintStore::readHeaderRows(fresh).size(), 1);
}

// The control answers page setup with one number: the paper, plus 65536 when the orientation is 1.
// The three rounds build on each other through the stored row, so their order matters.
TEST_P(PrintServiceTest, PageSetupSavesOnlyWhatChanged)
{
    addRow(5);
    // 11 is a marker. It must survive the first round, where the paper stays 9 and the own size is
    // therefore left alone.
    ASSERT_TRUE(db().execute(u"UPDATE printex SET iselfdefwidth = 11 WHERE ntablenum = 5"_s));
    // 65545 is 65536 + 9: orientation 1 on the paper already stored, so borientation is the one
    // value that changes.
    m_window.control.setupResults = {65545};
    run(4);
    EXPECT_EQ(printex(5, u"cpapertype, borientation, iselfdefwidth"_s),
              (QVariantList{u"9"_s, u"1"_s, 11}));

    // Paper 256 brings its own size, so the width and height the control reports are stored with
    // it.
    m_window.control.setupResults = {65536 + 256};
    m_window.control.returnedWidth = 1200;
    m_window.control.returnedHeight = 2500;
    run(4);
    EXPECT_EQ(printex(5, u"cpapertype, iselfdefwidth, iselfdefheight, borientation"_s),
              (QVariantList{u"256"_s, 1200, 2500, u"1"_s}));
    // The stored own size goes to the control's next page setup.
    m_window.control.setupResults = {8};
    run(4);
    EXPECT_EQ(m_window.control.setupCalls.last(), std::pair(1200, 2500));
    // 8 has no 65536 in it, so the orientation goes back to 0. Leaving paper 256 also sets both
    // sizes to null, or the old measures would stay with a paper they do not belong to.
    const QVariantList after = printex(5, u"cpapertype, iselfdefwidth, iselfdefheight, borientation"_s);
    EXPECT_EQ(after[0], u"8"_s);
    EXPECT_TRUE(after[1].isNull());
    EXPECT_TRUE(after[2].isNull());
    EXPECT_EQ(after[3], u"0"_s);
    EXPECT_TRUE(m_notes.notices.isEmpty());
}

// 1002 is the control's answer for a cancel. It must not be taken apart as a paper number and
// stored.
TEST_P(PrintServiceTest, CancelledPageSetupChangesNothing)
{
    addRow(5);
    m_window.control.setupResults = {1002};
    run(4);
    EXPECT_EQ(printex(5, u"cpapertype, borientation"_s), (QVariantList{u"9"_s, u"0"_s}));
    EXPECT_TRUE(m_notes.notices.isEmpty());
}

// The answer -1 means that no printer was found. Printing opens the page setup first, so mode 1
// meets the same answer there and stops before it prints.
TEST_P(PrintServiceTest, NoPrinterIsSaidInPageSetupAndInPrint)
{
    addRow(5);
    for (int mode : {4, 1}) {
        m_notes.notices.clear();
        m_window.control.setupResults = {-1};
        run(mode);
        ASSERT_EQ(m_notes.notices.size(), 1) << mode;
        EXPECT_EQ(m_notes.notices[0].text, u"工资管理没有检测到默认打印机！！！"_s);
        EXPECT_EQ(m_notes.notices[0].icon, Icon::Critical);
        EXPECT_EQ(m_notes.notices[0].title, u"人员档案"_s);
    }
    EXPECT_TRUE(m_window.control.printedRows.isEmpty());
}

TEST_P(PrintServiceTest, PrintResults)
{
    addRow(5);
    ContinuousDouble sheetRun;
    // The run is registered but not going on. The window still gets its page setup, and a
    // cancelled or failed print sets stop all the same.
    sheetRun.running = false;
    m_service->setContinuousPrint(u"frmWjFFB3"_s, &sheetRun);
    struct Case
    {
        int result;
        QString text;
        Icon icon;
    };
    // Four result codes count as a cancel and give an information notice. 5 is a failure and gives
    // a critical one.
    const Case cases[] = {
        {6, u"打印作业被取消。"_s, Icon::Information},     {7, u"打印作业被取消。"_s, Icon::Information},
        {1000, u"打印作业被取消。"_s, Icon::Information},  {1003, u"打印作业被取消。"_s, Icon::Information},
        {5, u"打印失败，请检查打印机设置。"_s, Icon::Critical},
    };
    for (const Case& c : cases) {
        m_notes.notices.clear();
        // Set back each time, so that the 1 checked below comes from this result and not from the
        // one before.
        sheetRun.stop = 0;
        m_window.control.setupResults = {9};
        m_window.control.printResult = c.result;
        run(1);
        ASSERT_EQ(m_notes.notices.size(), 1) << c.result;
        EXPECT_EQ(m_notes.notices[0].text, c.text);
        EXPECT_EQ(m_notes.notices[0].icon, c.icon);
        EXPECT_EQ(m_notes.notices[0].title, u"人员档案"_s);
        EXPECT_EQ(sheetRun.stop, 1) << c.result;
    }
    // 0: page setup again, and its choice saved.
    m_notes.notices.clear();
    // Two answers for one print: 9 lets it start, and after print result 0 the second page setup
    // returns 65536 + 8, stored as paper 8 with orientation 1.
    m_window.control.setupResults = {9, 65536 + 8};
    m_window.control.printResult = 0;
    run(1);
    EXPECT_TRUE(m_notes.notices.isEmpty());
    EXPECT_EQ(m_window.control.setupCalls.last(), std::pair(0, 0));
    EXPECT_EQ(printex(5, u"cpapertype, borientation"_s), (QVariantList{u"8"_s, u"1"_s}));
    // Printed: nothing to say; a cancelled page setup before printing prints nothing.
    m_window.control.setupResults = {9};
    m_window.control.printResult = 1;
    run(1);
    m_window.control.setupResults = {1002};
    // The control keeps the prints of the earlier cases, so the cancel is proved by an unchanged
    // count and not by an empty list.
    const qsizetype printed = m_window.control.printedRows.size();
    run(1);
    EXPECT_EQ(m_window.control.printedRows.size(), printed);
    EXPECT_TRUE(m_notes.notices.isEmpty());
}

// Follows the printex row into the control's properties. Page setup is used because the control
// has to be fully prepared before it opens.
TEST_P(PrintServiceTest, ControlIsPreparedFromTheRow)
{
    addRow(5, 2, u"256"_s, u"1"_s);
    // The stored path climbs two folders up, yet the files expected below are title.rep and
    // tail.rep directly in the folder set next.
    ASSERT_TRUE(db().execute(u"UPDATE printex SET iselfdefwidth = 900, iselfdefheight = 1300, crespathhead = "
                             "'\\..\\..\\secret.rep' WHERE ntablenum = 5"_s));
    m_service->setTemplateFolder(u"/tmp/warep"_s);
    // The two header blocks carry different texts, so the tests below can tell which one was
    // handed over.
    m_window.header = print::HeaderBlock{1, {{0, 0, 1, 3, u"总"_s}}};
    m_window.header1 = print::HeaderBlock{1, {{0, 0, 1, 1, u"条"_s}}};
    // A cancel leaves the printex row as it is, so the later runs start from the same settings.
    m_window.control.setupResults = {1002};
    run(4);
    ControlDouble& c = m_window.control;
    EXPECT_EQ(c.setupCalls.last(), std::pair(900, 1300));
    EXPECT_EQ(c.lngrtpPaperSize, 256);
    EXPECT_EQ(c.lngrtpPaperOrient, 1);
    EXPECT_EQ(c.lngrtpType, 1);
    EXPECT_FALSE(c.objrtpHeader);
    EXPECT_EQ(c.lngrtpBodyRepeatEnd, 2);
    // A stored path never leaves the templates folder.
    EXPECT_EQ(c.strrtpTitleTempletFile, u"/tmp/warep/title.rep"_s);
    EXPECT_EQ(c.strrtpTailTempletFile, u"/tmp/warep/tail.rep"_s);
    EXPECT_EQ(c.objrtpBodyGrid, &m_grid);

    // The flag's text selects the variant: with H in it the control gets header, with 条 it gets
    // header1 and type 5, and a plain flag gives type 1 without a header.
    m_service->gPrnHead.cFlag = u"工资H标志"_s;
    run(4);
    ASSERT_TRUE(c.objrtpHeader);
    EXPECT_EQ(c.objrtpHeader->cells[0].text, u"总"_s);
    m_service->gPrnHead.cFlag = u"工资条标志"_s;
    run(4);
    EXPECT_EQ(c.lngrtpType, 5);
    EXPECT_EQ(c.objrtpHeader->cells[0].text, u"条"_s);
    // The hidden-row variant prints as the ordinary one.
    m_service->gPrnHead.cFlag = u"工资隐藏行标志"_s;
    run(4);
    // The same control was left with type 5 and a header by the run before. Both have to be
    // written again, or the old values would leak into this print.
    EXPECT_EQ(c.lngrtpType, 1);
    EXPECT_FALSE(c.objrtpHeader);
    EXPECT_TRUE(c.brtpDelRowHeightIs0);
}

TEST_P(PrintServiceTest, ContinuousPrintOfTheSignatureSheet)
{
    addRow(5);
    // This local hides the fixture's run() function, so the test calls PrintGrid directly.
    ContinuousDouble run;
    run.rows = 17;
    WindowDouble sheet(u"frmWjFFB3"_s);
    sheet.grid = &m_grid;
    sheet.initGrid = &run;
    m_service->setContinuousPrint(u"frmWjFFB3"_s, &run);
    // Three departments: page setup only for the first.
    sheet.control.setupResults = {9};
    // Plays the caller's part: the service only raises stop, and it is the loop that ends the run.
    for (int dept = 0; dept < 3 && run.stop == 0; ++dept) {
        // ownRun is true for the first department alone. That pass opens page setup and shows the
        // print dialog, and the later ones print straight away.
        sheet.ownRun = dept == 0;
        m_service->PrintGrid(sheet, m_grid, 5, 1);
    }
    EXPECT_EQ(sheet.control.setupCalls.size(), 1);
    EXPECT_EQ(sheet.control.printedRows.size(), 3);
    // Every department's pages hold the box's rows, the first one's too: its page
    // subtotals fall at the ends of its pages. Only the first shows the print dialog.
    EXPECT_EQ(sheet.control.printedRows, (QList<int>{17, 17, 17}));
    EXPECT_EQ(sheet.control.printedDialog, (QList<bool>{true, false, false}));

    // A cancel at page setup stops the run after the current department.
    run.stop = 0;
    sheet.control.setupResults = {1002};
    int printedDepts = 0;
    for (int dept = 0; dept < 3 && run.stop == 0; ++dept) {
        sheet.ownRun = dept == 0;
        m_service->PrintGrid(sheet, m_grid, 5, 1);
        ++printedDepts;
    }
    // The cancel raised stop in the first pass, so the loop never reached the second. Nothing was
    // printed either: the count below is still the 3 of the first run.
    EXPECT_EQ(printedDepts, 1);
    EXPECT_EQ(run.stop, 1);
    EXPECT_EQ(sheet.control.printedRows.size(), 3);

    // Another window printing while the sheet's run is on takes its rows per page too.
    run.stop = 0;
    m_window.control.setupResults = {9};
    // m_window has another name and no initGrid, but the registered run is on, so it also gets 17
    // rows and no dialog.
    m_service->PrintGrid(m_window, m_grid, 5, 1);
    EXPECT_EQ(m_window.control.printedRows, QList<int>{17});
    EXPECT_EQ(m_window.control.printedDialog, QList<bool>{false});
}

// The slip window with ownRun false goes to print without a page setup, and a cancel there, result
// 1000, stops the whole run.
TEST_P(PrintServiceTest, PaySlipsAndPayrollCard)
{
    addRow(5);
    ContinuousDouble slips;
    WindowDouble slipWindow(u"frmWjFFT3"_s);
    slipWindow.grid = &m_grid;
    slipWindow.initGrid = &slips;
    m_service->setContinuousPrint(u"frmWjFFT3"_s, &slips);
    m_service->gPrnHead.cFlag = u"工资条标志"_s;
    slipWindow.ownRun = false;
    slipWindow.control.printResult = 1000;
    m_service->PrintGrid(slipWindow, m_grid, 5, 1);
    EXPECT_TRUE(slipWindow.control.setupCalls.isEmpty());
    EXPECT_EQ(slips.stop, 1);

    m_service->gPrnHead.cFlag = u"工资打印标志"_s;
    WindowDouble card(u"frmWjK3"_s);
    card.grid = &m_grid;
    // For this window ownRun works the other way round than for the signature sheet: true prints
    // without the dialog and false shows it.
    for (bool all : {true, false}) {
        card.ownRun = all;
        card.control.setupResults = {9};
        m_service->PrintGrid(card, m_grid, 5, 1);
    }
    EXPECT_EQ(card.control.printedDialog, (QList<bool>{false, true}));
}

// An export is a series of file calls: -1 opens it with the number of visible columns, then comes
// one call per column, and -2 closes it.
TEST_P(PrintServiceTest, ExportColumns)
{
    addRow(5);
    m_grid.m_cells = {{u"姓名"_s, u"隐藏"_s, u"基本工资"_s, u"备 注"_s}, {u"李四"_s, u"h"_s, u"100"_s, u"x"_s}};
    // Width 0 hides the second column. It is left out and the numbering closes up, so the four
    // grid columns become 0, 1 and 2.
    m_grid.m_widths = {1200, 0, 1200, 1200};
    m_grid.m_heights = {300, 300};
    run(3);
    EXPECT_EQ(m_window.control.fileCalls,
              (QList<File>{{-1, {}, 0, 3}, {0, u"姓名"_s, 10, 50}, {1, u"基本工资"_s, 7, 16}, {2, u"备注"_s, 10, 50},
                           {-2, {}, 0, 0}}));
    EXPECT_TRUE(m_service->gPrnHead.cFlag.isEmpty());

    // A header-only grid: text columns under their headers, blanks kept.
    m_window.control.fileCalls.clear();
    // The export above cleared the flag, and without a new one the next run would do nothing.
    m_service->gPrnHead.cFlag = u"工资打印标志"_s;
    m_grid.m_cells.resize(1);
    m_grid.m_heights.resize(1);
    run(3);
    // Entry 3 is the third visible column, after the opening call. With data below it the same
    // header was exported without its blank.
    EXPECT_EQ(m_window.control.fileCalls.value(3), (File{2, u"备 注"_s, 10, 50}));

    // The multi-level header defines no columns and keeps its flag.
    m_window.control.fileCalls.clear();
    m_service->gPrnHead.cFlag = u"工资H标志"_s;
    m_window.header = print::HeaderBlock{1, {{0, 0, 1, 4, u"总"_s}}};
    run(3);
    EXPECT_EQ(m_window.control.fileCalls, (QList<File>{{-1, {}, 0, 3}, {-2, {}, 0, 0}}));
    EXPECT_TRUE(m_window.control.objrtpHeader);
    EXPECT_EQ(m_service->gPrnHead.cFlag, u"工资H标志"_s);
}

// This window supplies its own fields, so names and lengths come from them and not from the grid's
// headers. The type number is translated by FieldTypeCode: 200 gives 10 and 131 gives 7. The third
// field drops out because its grid column has width 0.
TEST_P(PrintServiceTest, ExportOfThePayrollChangeWindowTakesItsFields)
{
    addRow(5);
    WindowDouble change(u"frmMainWjBD_c"_s);
    change.grid = &m_grid;
    change.fields = QList<ExportField>{{u"cPsn_Name"_s, 200, 20}, {u"F_1"_s, 131, 19}, {u"bDCBZ"_s, 11, 2}};
    m_grid.m_widths = {1200, 1200, 0};
    m_service->PrintGrid(change, m_grid, 5, 3);
    EXPECT_EQ(change.control.fileCalls, (QList<File>{{-1, {}, 0, 2}, {0, u"cPsn_Name"_s, 10, 20},
                                                      {1, u"F_1"_s, 7, 19}, {-2, {}, 0, 0}}));

    m_service->gPrnHead.cFlag = u"工资打印标志"_s;
    change.control.fileCalls.clear();
    // With the header row alone this window refuses, unlike the ordinary export. The opening call
    // has been made by then, which is why one file call is still counted.
    m_grid.m_cells.resize(1);
    m_service->PrintGrid(change, m_grid, 5, 3);
    EXPECT_EQ(noticeTexts(), QStringList{u"没有工资数据不允许输出！"_s});
    EXPECT_EQ(m_notes.notices[0].title, u"数据输出"_s);
    EXPECT_EQ(change.control.fileCalls.size(), 1);
}

// TEST_P bodies run for the parameters an instantiation supplies. MarginTest is a fixture class of
// its own and needs its own line further down.
WJ_INSTANTIATE_DB_TEST(PrintServiceTest);

// Starting from 9 shows that a known window name writes both values, since begin must come back as
// 0. A name without a rule, as in the last part, leaves the control's values alone.
TEST(PrintServiceRules, RepeatRowsByWindow)
{
    const std::pair<QString, int> cases[] = {
        {u"frmTJMXB3"_s, 1}, {u"frmTJHZB3"_s, 1}, {u"frmTable_Z"_s, 0}, {u"frmPsnrecord"_s, 2}, {u"frmMainWjBD_c"_s, 2},
        {u"frmjkmain"_s, 0}, {u"frmWjFFB3"_s, 1}, {u"frmBMWjHZB3"_s, 0}, {u"frmBDMX"_s, 1}};
    for (const auto& [name, end] : cases) {
        ControlDouble c;
        c.lngrtpBodyRepeatBegin = 9;
        PrintService::SetPrnRepeatRows(name, c);
        EXPECT_EQ(c.lngrtpBodyRepeatBegin, 0) << name.toStdString();
        EXPECT_EQ(c.lngrtpBodyRepeatEnd, end) << name.toStdString();
    }
    ControlDouble other;
    other.lngrtpBodyRepeatBegin = 9;
    other.lngrtpBodyRepeatEnd = 9;
    PrintService::SetPrnRepeatRows(u"frmWjK3"_s, other);
    EXPECT_EQ(other.lngrtpBodyRepeatBegin, 9);
    EXPECT_EQ(other.lngrtpBodyRepeatEnd, 9);
}

// 0 and 5 give the same text code, 10, as 200 does. Ordinary blanks are removed at the ends and
// inside the text, while the full-width space stays.
TEST(PrintServiceRules, FieldTypesAndBlanks)
{
    const std::pair<int, int> types[] = {{3, 4}, {11, 1}, {17, 2}, {131, 7}, {200, 10}, {0, 10}, {5, 10}};
    for (const auto& [ado, code] : types)
        EXPECT_EQ(PrintService::FieldTypeCode(ado), code) << ado;
    EXPECT_EQ(PrintService::StripBlanks(u" 基本 工资 "_s), u"基本工资"_s);
    EXPECT_EQ(PrintService::StripBlanks(u"全角　空格"_s), u"全角　空格"_s);
}

// Margins ------------------------------------------------------------------------------

class MarginTest : public PrintServiceTest
{
};

// The order is left, top, right, bottom. While no side is stored the control ends up with 7, 8, 9,
// 10. Once some are stored, the empty ones go over as 0, so 12 and 14 give 12, 0, 14, 0 and the
// former 8 and 10 are gone.
TEST_P(MarginTest, StoredMarginsReachTheControl)
{
    addRow(5);
    PrnMarginCls margins(*m_store);
    ControlDouble c;
    ASSERT_OK(margins.MarginInit(c, 5));
    EXPECT_EQ(c.margins, (QList<int>{7, 8, 9, 10}));

    ASSERT_TRUE(db().execute(u"UPDATE printex SET ileftmargin = 12, irightmargin = 14 WHERE ntablenum = 5"_s));
    ASSERT_OK(margins.MarginInit(c, 5));
    EXPECT_EQ(c.margins, (QList<int>{12, 0, 14, 0}));
}

// A save overwrites all four sides, so the later one wins. For a number without a row, here 33,
// the save adds one with the same paper, orientation and ititleres that addRow uses, and
// MarginInit can then read the margins back.
TEST_P(MarginTest, LastWindowClosedWinsAndMissingRowIsAdded)
{
    addRow(5);
    PrnMarginCls margins(*m_store);
    ControlDouble first;
    ControlDouble second;
    first.margins = {1, 2, 3, 4};
    second.margins = {5, 6, 7, 8};
    ASSERT_OK(margins.MarginSave(first, 5));
    ASSERT_OK(margins.MarginSave(second, 5));
    EXPECT_EQ(printex(5, u"ileftmargin, iTopmargin, irightmargin, iBottommargin"_s), (QVariantList{5, 6, 7, 8}));

    ASSERT_OK(margins.MarginSave(first, 33));
    EXPECT_EQ(printex(33, u"ititleres, cpapertype, borientation, ileftmargin, iBottommargin"_s),
              (QVariantList{2, u"9"_s, u"0"_s, 1, 4}));
    ControlDouble next;
    ASSERT_OK(margins.MarginInit(next, 33));
    EXPECT_EQ(next.margins, (QList<int>{1, 2, 3, 4}));
}

// Row 3 exists beforehand with unusual values and must keep them. Seeding fills the other 39
// numbers up to 40 and leaves their margins null.
TEST_P(MarginTest, SeedAddsOnlyMissingNumbers)
{
    addRow(3, 1, u"8"_s);
    ASSERT_OK(PrintStore::seedPrintex(db()));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM printex WHERE csystemname = 'WA'"_s).valueOr().toInt(), 40);
    EXPECT_EQ(printex(3, u"ititleres, cpapertype"_s), (QVariantList{1, u"8"_s}));
    const QVariantList seeded = printex(40, u"ititleres, cpapertype, borientation, ileftmargin"_s);
    EXPECT_EQ(seeded.mid(0, 3), (QVariantList{2, u"9"_s, u"0"_s}));
    EXPECT_TRUE(seeded[3].isNull());
}

WJ_INSTANTIATE_DB_TEST(MarginTest);

} // namespace
} // namespace wj::shell::test
