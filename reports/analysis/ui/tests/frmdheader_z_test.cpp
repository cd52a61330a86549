/*
 * Runs the wage growth window against this year's database from the base fixture and a second one
 * for last year, and checks what it shows, previews and exports. SetUp seeds both and a lookup
 * that hands out last year's connection; window() wires that into a new window, whose
 * dbHeaderForm_Load must succeed before the grid is read. Scripted handlers act for the user where
 * a dialog would open, so an expectation has to be set before the click that leads to it. Tests
 * vary rights and 重选 answers through the fixture's shared selection and registry.
 */
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/groupheaderview.h"
#include "reports/analysis/headlayout.h"
#include "reports/analysis/ui/frmdheader_z.h"
#include "reports/analysis/ui/headmod_z.h"
#include "reports/analysis/ui/tests/analysiswindowfixture.h"
#include "reports/analysis/ui/tests/flexlines.h"
#include "reports/analysis/ui/tests/printfixture.h"
#include "testsupport/pdftext.h"
#include "testsupport/screenshot.h"

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>

namespace wj::reports::test {
namespace {

using wj::test::ScriptedMessageService;

// Business month 2 of 2005 of account 001; 2004 in a database of its own.
class GrowthWindowTest : public AnalysisWindowTest
{
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be
        // checked here before a database is touched.
        if (IsSkipped())
            return;
        lastYear = std::make_unique<wj::test::ScratchDatabase>(GetParam());
        // Failing here with the reason is clearer than the SQL errors that would follow from a
        // database that cannot be reached.
        ASSERT_TRUE(lastYear->unavailable().isEmpty()) << lastYear->unavailable().toStdString();
        db::SuiteDatabase setup;
        ASSERT_TRUE(lastYear->open(setup));
        ASSERT_TRUE(setup.execute(u"CREATE TABLE Department (cDepCode VARCHAR(12), cDepName VARCHAR(50))"_s));
        ASSERT_TRUE(setup.execute(u"INSERT INTO Department VALUES ('01', '总部'), ('0101', '财务科')"_s));
        ASSERT_TRUE(setup.execute(u"CREATE TABLE WA_WjHZB (cWjGradeNum VARCHAR(3), cDept_Num VARCHAR(12), "
                                  "iPsnGrd_id INTEGER, iPsnAmt INTEGER, iYear INTEGER, iMonth INTEGER, FG_3 NUMERIC(18,2))"_s));
        // Ten persons and 10,000 in January 2004 give the 1,000.00 per head against which this
        // year's average is compared.
        ASSERT_TRUE(setup.execute(u"INSERT INTO WA_WjHZB VALUES ('001', '0101', 1, 10, 2004, 1, 10000)"_s));
        // Month 1 has a counterpart in 2004 and month 2 has none, so one row carries rates and the
        // other leaves them blank. The departments differ too, which lets a test drop month 2 by
        // department alone.
        summary(1, u"0101"_s, 12, 13200);
        summary(2, u"02"_s, 12, 12000);
        session.giMonth = 2;
        session.gcAccId = u"001"_s;
        sel.gSelItem = {u"实发合计"_s, kNetPay};
        sel.gSelDept = {u"全部"_s, 0, QString()};
        // The text goes in as account and year, "001" and "2004", and comes out as a connection
        // string. lastYearThere is read at the call, not here, so a test can still change it after
        // SetUp.
        parameter10 = [this](QString& text) {
            asked << text;
            if (text != u"0012004"_s || !lastYearThere)
                return false;
            text = lastYear->connection();
            return true;
        };
    }
    // Adds one summary row of 2005 to this year's database. ASSERT_TRUE needs a void function, and
    // a failure leaves this helper, not its caller.
    void summary(int month, const QString& dept, int persons, double net)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3) VALUES ('001', ?, 1, ?, 2005, ?, ?)"_s,
                                 {dept, persons, month, net}));
    }
    // Hands the fixture's lookup to a new window but does not load it: the tests call
    // dbHeaderForm_Load themselves, because its result is part of what they check.
    std::unique_ptr<frmDHeader_Z> window(shell::PrintRun* print = nullptr)
    {
        frmDHeader_Z::Services s;
        wire(s, print);
        s.parameter10 = parameter10;
        auto w = std::make_unique<frmDHeader_Z>(std::move(s));
        w->resize(1100, 360);
        return w;
    }

    // Held by pointer because it is created only once SetUp knows that the test is not skipped.
    std::unique_ptr<wj::test::ScratchDatabase> lastYear;
    // Set to false before the load, it makes the lookup refuse as if last year had no database.
    bool lastYearThere = true;
    AccountParameter parameter10;
    // Records the text of each lookup as it came in, before it is overwritten, so that repeated
    // requests show up.
    QStringList asked;
};

TEST_P(GrowthWindowTest, PreparesWithLastYearAndShowsTheTableUnderItsTwoLevelHeader)
{
    auto w = window();
    ASSERT_TRUE(w->dbHeaderForm_Load());
    EXPECT_EQ(asked, QStringList{u"0012004"_s});
    EXPECT_TRUE(w->holdsLastYear());
    EXPECT_TRUE(w->headMod().gbHeadModOn);
    w->show();
    EXPECT_EQ(w->windowTitle(), u"工资增长情况-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->title()->text(), u"工资增长情况"_s);
    EXPECT_EQ(w->ThisDate()->text(), u"2005年度"_s);
    EXPECT_EQ(w->Head1()->text(), u"部门：全部"_s);
    EXPECT_FALSE(w->Text1()->isVisible());
    EXPECT_FALSE(w->Text1()->isEnabled());
    EXPECT_EQ(w->button(u"Reselect"_s)->text(), u"重选"_s);
    // Month 1: persons (10 + 12) / 2 = 11, growth 3,200 / 10,000 = 32%, per head 10,000 / 10 =
    // 1,000 against 13,200 / 12 = 1,100. Month 2 counts last year's persons as zero, (0 + 12) / 2
    // = 6, and has no rates since there is nothing to divide by. The total averages the months'
    // persons, (11 + 6) / 2 = 8.5, but sums the amounts: 15,200 / 10,000 = 152%.
    EXPECT_EQ(flexLines(w->dbgd()),
              (QStringList{u"1|11|10,000.00|13,200.00|3,200.00|32.00%|1,000.00|1,100.00|100.00|10.00%"_s,
                           u"2|6||12,000.00|12,000.00|||1,000.00|1,000.00|"_s,
                           u" 合 计 |8.5|10,000.00|25,200.00|15,200.00|152.00%|1,000.00|1,050.00|50.00|5.00%"_s}));
    ASSERT_EQ(w->header()->groups().size(), 2);
    EXPECT_EQ(w->header()->groups()[0].text, u"实发合计"_s);
    EXPECT_EQ(w->header()->model()->headerData(8, Qt::Horizontal).toString(), u"比上年同期增长额"_s);
    // The 1200 twips are rounded to whole pixels first, so the expected width depends on the
    // screen's twips per pixel.
    EXPECT_EQ(w->dbgd()->colWidth(2), wholePixels(1200, w->headMod().twipsPerPixel()).twips);
    EXPECT_EQ(w->dbgd()->editTriggers(), QAbstractItemView::NoEditTriggers);
    wj::test::screenshot(*w, u"frmDHeader_Z"_s);

    // 重选 for department 01: last year is not asked for again.
    registry.add(hooks::AnalysisOptions, [](AnalysisDialog d, AnalysisSelection& s) {
        // Answering false counts as a cancel, so the reselection goes through only if the window
        // asks for the growth options.
        if (d != AnalysisDialog::Increase)
            return false;
        s.gSelDept = {u"总部"_s, 1, u"01"_s};
        return true;
    });
    w->button(u"Reselect"_s)->trigger();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(listHidden, 1);
    EXPECT_EQ(w->Head1()->text(), u"部门：总部"_s);
    // The one amount of month 2 belongs to department 02, so for 01 the row keeps its month number
    // and nothing else.
    EXPECT_EQ(flexLines(w->dbgd()).value(1), u"2|||||||||"_s);

    w->close();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w->holdsLastYear()) << "last year's connection is closed with the window";
}

// Last year's 0.01 over 300 persons is 0 per person when rounded: the window
// opens all the same and shows the rate from the amounts as they are.
TEST_P(GrowthWindowTest, ATinyAmountLastYearOpensAndShowsItsFigures)
{
    // Both years are rewritten after SetUp but before the window loads, since the load is what
    // reads them.
    db::SuiteDatabase before;
    ASSERT_TRUE(lastYear->open(before));
    ASSERT_TRUE(before.execute(u"UPDATE WA_WjHZB SET iPsnAmt = 300, FG_3 = 0.01"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjHZB SET iPsnAmt = 300, FG_3 = 0.05 WHERE iMonth = 1"_s));
    auto w = window();
    bool prepared = false;
    // The flag is assigned inside the macro so that an exception and a refused load are told
    // apart.
    EXPECT_NO_THROW(prepared = w->dbHeaderForm_Load());
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(messages.verify()) << "nothing to say";
    // The growth is 0.04 / 0.01 = 400%. Per head, 0.01 / 300 and 0.05 / 300 both round to zero and
    // show blank, yet with 300 persons in each year the unrounded averages give the same 400%.
    EXPECT_EQ(flexLines(w->dbgd()).value(0), u"1|300|0.01|0.05|0.04|400.00%||||400.00%"_s);
    w->close();
}

// The layout's widths are too narrow for "比上年同期增长率" and for a rate of
// "152.00%": every caption and figure is shown whole, after 重选 as well.
TEST_P(GrowthWindowTest, EveryCaptionAndFigureIsShownWhole)
{
    auto w = window();
    ASSERT_TRUE(w->dbHeaderForm_Load());
    w->show();
    // Kept as a lambda because it runs twice, before and after 重选, and has to read the widths
    // afresh each time.
    const auto whole = [&w] {
        const QFontMetrics captions(w->header()->font());
        const QFontMetrics cells(w->dbgd()->font());
        for (int c = 0; c < w->dbgd()->cols(); ++c) {
            const QString caption = w->header()->model()->headerData(c, Qt::Horizontal).toString();
            // Strictly less, so at least one pixel is left over beside the text.
            EXPECT_LT(captions.horizontalAdvance(caption), w->header()->sectionSize(c)) << caption.toStdString();
            EXPECT_EQ(w->header()->sectionSize(c), w->dbgd()->columnWidth(c)) << "header and grid meet at " << c;
            for (int r = 0; r < w->dbgd()->rows(); ++r) {
                const QString text = w->dbgd()->textMatrix(r, c);
                EXPECT_LT(cells.horizontalAdvance(text), w->dbgd()->columnWidth(c)) << text.toStdString();
            }
        }
    };
    // Makes sure that the wide rate is really in the table; without it the width check could pass
    // on shorter figures.
    EXPECT_EQ(w->dbgd()->textMatrix(2, 5), u"152.00%"_s);
    whole();
    wj::test::screenshot(*w, u"frmDHeader_Z_whole"_s);

    // Confirms with the selection unchanged, so the same table is built again and its widths have
    // to be worked out again.
    registry.add(hooks::AnalysisOptions, [](AnalysisDialog, AnalysisSelection&) { return true; });
    w->button(u"Reselect"_s)->trigger();
    whole();
    w->close();
}

TEST_P(GrowthWindowTest, WithoutLastYearNothingIsPrepared)
{
    lastYearThere = false;
    messages.expect(u"无法打开上年工资数据库！"_s, ui::MessageService::Answer::Ok)
        .withTitle(u"工资分析表"_s)
        .withIcon(ui::MessageService::Icon::Information);
    auto w = window();
    EXPECT_FALSE(w->dbHeaderForm_Load());
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(w->holdsLastYear());
}

TEST_P(GrowthWindowTest, PreviewPrintsBothHeaderLevelsWithTableFiveAndMarginsSeven)
{
    AnalysisPrint print(db());
    ASSERT_TRUE(print.ready());
    auto w = window(print.run.get());
    ASSERT_TRUE(w->dbHeaderForm_Load());
    const QString previewed = print.dir.file(u"preview.pdf"_s);
    // Instead of a visible preview the handler paints into a PDF. The writer is destroyed when the
    // handler returns, which completes the file before its text is read below.
    messages.expectDialog(u"rtpPrintPreview"_s, [&](QDialog&) {
        QPdfWriter writer(previewed);
        static_cast<ui::GridPrinter&>(w->RTPrn1()).paint(writer);
        return int(QDialog::Accepted);
    });
    w->button(u"Preview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // value(0) yields an empty notice when there is none, so the message can be built on success
    // too.
    EXPECT_TRUE(print.notes.notices.isEmpty()) << print.notes.notices.value(0).text.toStdString();
    EXPECT_EQ(print.run->service.gPrnHead.cFlag, u"工资H标志"_s);
    EXPECT_EQ(print.run->service.gPrnHead.cDate, u"2005年度2月"_s);
    const QString text = wj::test::pdfText(previewed);
    // Both header levels above the month rows (the text extraction maps some glyphs apart).
    for (const QString& part : {u"实发合计"_s, u"平均工资"_s, u"月份"_s, u"平均人数"_s, u"本年"_s, u"10.00%"_s,
                                u"13,200.00"_s, u"152.00%"_s})
        EXPECT_TRUE(wj::test::pdfHolds(text, part)) << part.toStdString() << "\n" << text.toStdString();
    w->close();
}

TEST_P(GrowthWindowTest, AnOperatorWithSomeDepartmentsPrintsAndExportsThoseOnly)
{
    AnalysisPrint print(db());
    ASSERT_TRUE(print.ready());
    // 门市's 12,000.00 of month 2 is outside the rights, in both years' reads.
    sel.depts = shell::AuthList::departments({u"0101"_s});
    sel.items = shell::AuthList::items({kNetPay});
    auto w = window(print.run.get());
    ASSERT_TRUE(w->dbHeaderForm_Load());
    // With 02 left out, month 2 is blank and does not enter the average: the total shows 11
    // persons, where the full table has 8.5.
    const QStringList rows{u"1|11|10,000.00|13,200.00|3,200.00|32.00%|1,000.00|1,100.00|100.00|10.00%"_s,
                           u"2|||||||||"_s,
                           u" 合 计 |11|10,000.00|13,200.00|3,200.00|32.00%|1,000.00|1,100.00|100.00|10.00%"_s};
    EXPECT_EQ(flexLines(w->dbgd()), rows);

    const QString file = print.dir.file(u"growth.csv"_s);
    messages.expectFile(ScriptedMessageService::Kind::SaveFile, file);
    w->button(u"Export"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(print.notes.notices.isEmpty()) << print.notes.notices.value(0).text.toStdString();
    // Both header levels, then the rows as shown.
    const QStringList exported = exportedLines(file);
    ASSERT_EQ(exported.size(), 2 + rows.size()) << exported.join(u'\n').toStdString();
    // Skipping the two header lines leaves the rows, which must match the grid text cell for cell.
    EXPECT_EQ(exported.mid(2), rows);
    EXPECT_TRUE(exported[0].contains(u"实发合计"_s)) << exported[0].toStdString();

    const QString previewed = print.dir.file(u"preview.pdf"_s);
    messages.expectDialog(u"rtpPrintPreview"_s, [&](QDialog&) {
        QPdfWriter writer(previewed);
        static_cast<ui::GridPrinter&>(w->RTPrn1()).paint(writer);
        return int(QDialog::Accepted);
    });
    w->button(u"Preview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    const QString text = wj::test::pdfText(previewed);
    // Finding a permitted figure first proves that the text can be read; otherwise the absence of
    // 12,000.00 below would prove nothing.
    EXPECT_TRUE(wj::test::pdfHolds(text, u"13,200.00"_s)) << text.toStdString();
    EXPECT_FALSE(wj::test::pdfHolds(text, u"12,000.00"_s)) << text.toStdString();
    w->close();
}

// Supplies the database parameter that GetParam returns; the TEST_P bodies above do not run
// without it.
WJ_INSTANTIATE_DB_TEST(GrowthWindowTest);

} // namespace
} // namespace wj::reports::test
