/*
 * Checks the analysis table window for several kinds of table: the figures it builds from monthly
 * summaries and personal data, its print header, the reselection dialogs and the stored column
 * widths. SetUp seeds the database and the shared selection, and window() builds and loads a
 * window for a given kind, so its grid is ready on return. Changes to the database or the hooks
 * must therefore be made before window() is called or before the button that rebuilds the table.
 * Closing a window matters too: for kind 5 that is when widths are written back.
 */
#include "platform/db/suitedatabase.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "reports/analysis/schema.h"
#include "reports/analysis/ui/frmtable_z.h"
#include "reports/analysis/ui/tests/analysiswindowfixture.h"
#include "reports/analysis/ui/tests/flexlines.h"
#include "reports/analysis/ui/tests/printfixture.h"
#include "reports/manager/reporthooks.h"
#include "testsupport/pdftext.h"
#include "testsupport/screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPdfWriter>

namespace wj::reports::test {
namespace {

// Business month 3 of 2005: the summary of 01 and 0101 in months 1 and 3, and
// 津贴 (three decimals) of two persons of 0101.
class AnalysisTableWindowTest : public AnalysisWindowTest
{
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        if (IsSkipped())
            return;
        // Must come first, since the rows and selections below look up the item's number and
        // column.
        builder->number(u"津贴"_s, 3);
        ASSERT_TRUE(db().execute(u"UPDATE Department SET bDepEnd = 0 WHERE cDepCode = '01'"_s));
        // Month 2 gets no summary on purpose: its cells stay blank and it is left out of the
        // monthly average.
        summary(1, u"01"_s, 2, 5000, 4000);
        summary(1, u"0101"_s, 1, 1234.56, 1000);
        // The basic pay of 0 shows as blank, yet month 3 still counts in that item's average.
        summary(3, u"0101"_s, 3, 3000, 0);
        data(u"0001"_s, u"张三"_s, 1, 100);
        // The double nearest to 2.675 lies just below it, so rounding it as it stands would give
        // 2.67; the tests expect 2.68.
        data(u"0001"_s, u"张三"_s, 3, 2.675);
        // A stored zero, as opposed to no row at all: the table shows 0.00 for it and leaves
        // missing months blank.
        data(u"0002"_s, u"李四"_s, 2, 0);
        session.giMonth = 3;
        sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"基本工资"_s, item(u"基本工资"_s)}};
        sel.gSelItem = {u"津贴"_s, item(u"津贴"_s)};
        // The order counts, as the window opens with the first of these departments.
        sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}};
    }
    // Adds one department's summary for a month of 2005. The column of 基本工资 depends on the item's
    // number, and a column name cannot be bound, so it is joined into the statement while the
    // values are bound.
    void summary(int month, const QString& dept, int persons, double net, double base)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3, "_s
                                     + u"FG_"_s + QString::number(item(u"基本工资"_s))
                                     + u") VALUES ('001', ?, 1, ?, 2005, ?, ?, ?)"_s,
                                 {dept, persons, month, net, base}));
    }
    // Adds one person's 津贴 for a month, in department 0101 throughout.
    void data(const QString& psn, const QString& name, int month, double value)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, bTFBZ, bDCBZ, "_s
                                     + F(u"津贴"_s) + u") VALUES ('001', ?, ?, '0101', 1, 2005, ?, 0, 0, ?)"_s,
                                 {psn, name, month, value}));
    }

    // Each window gets its own set of kinds, so a test can replace one without touching the
    // others' tables.
    std::unique_ptr<frmTable_Z> window(int kind, shell::PrintRun* print = nullptr,
                                       AnalysisKinds kinds = standardAnalysisKinds())
    {
        frmTable_Z::Services s;
        s.kinds = std::move(kinds);
        wire(s, print);
        auto w = std::make_unique<frmTable_Z>(std::move(s), AnalysisTableRequest{kind, false, 36170100 + kind * 100});
        w->resize(1000, 420);
        w->load();
        return w;
    }

};

TEST_P(AnalysisTableWindowTest, KindZeroShowsTheFirstDepartmentAndRebuildsForTheChosenOne)
{
    auto w = window(0);
    w->show();
    EXPECT_EQ(w->windowTitle(), u"工资项目分析表（按部门）-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->title()->text(), u"工资项目分析表（按部门）"_s);
    EXPECT_EQ(w->ThisDate()->text(), u"2005年度3月"_s);
    EXPECT_EQ(w->Head1()->text(), u"部门:"_s);
    EXPECT_EQ(w->Head2()->text(), u"人数：3"_s);
    EXPECT_TRUE(w->cmb()->isVisible());
    EXPECT_EQ(w->cmb()->count(), 2);
    EXPECT_FALSE(w->button(u"Reset"_s)->isVisible()) << "重置 is kind 5's";
    // 总部 includes 财务科: 5,000.00 + 1,234.56 = 6,234.56 in month 1. The average divides by the two
    // months that have a summary, not by three: 9,234.56 / 2 = 4,617.28. For 基本工资 it is 5,000 / 2
    // = 2,500, although month 3 is blank.
    EXPECT_EQ(flexLines(w->dbgd()),
              (QStringList{u" 项 目| 1 月| 2 月| 3 月| 月 均| 年 度 合 计"_s,
                           u"实发合计|6,234.56||3,000.00|4,617.28|9,234.56"_s,
                           u"基本工资|5,000.00|||2,500.00|5,000.00"_s}));
    EXPECT_EQ(w->dbgd()->colWidth(1), 1200);
    wj::test::screenshot(*w, u"frmTable_Z-kind0"_s);

    w->cmb()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so the test
    // sends it itself.
    Q_EMIT w->cmb()->activated(1);
    EXPECT_EQ(flexLines(w->dbgd()).value(1), u"实发合计|1,234.56||3,000.00|2,117.28|4,234.56"_s);
    shell::PrnHead head;
    w->fillPrintHead(head);
    // The print header follows the department now shown, not the one the window opened with.
    EXPECT_EQ(head.cStr2, u"部门:财务科"_s);

    // 重置: every column, the first too, 1200 twips.
    w->dbgd()->setColWidth(0, 3000);
    w->button(u"Reset"_s)->trigger();
    for (int c = 0; c < w->dbgd()->cols(); ++c)
        EXPECT_EQ(w->dbgd()->colWidth(c), 1200) << c;

    w->close();
    EXPECT_EQ(ended, 1);
}

TEST_P(AnalysisTableWindowTest, KindOneAndItsPrintHeader)
{
    auto w = window(1);
    w->show();
    EXPECT_EQ(w->windowTitle(), u"员工工资汇总表（按部门）-(工资类别：工资类别一)"_s);
    EXPECT_FALSE(w->Head1()->isVisible());
    EXPECT_FALSE(w->cmb()->isVisible());
    EXPECT_EQ(w->Head2()->text(), u"分析项目:津贴"_s);
    // Columns after 5 are cut off, since they belong to months past the business month. Department
    // rows and the total add up their persons, and equal each other here because both persons are
    // in 0101.
    EXPECT_EQ(flexLines(w->dbgd(), 5),
              (QStringList{u" 部 门| 编 号| 姓 名|  1 月|  2 月|  3 月"_s, u"  总部|||100.00|0.00|2.68"_s,
                           u"    财务科|||100.00|0.00|2.68"_s, u"|0001|张三|100.00||2.68"_s,
                           u"|0002|李四||0.00|"_s, u"   合计|||100.00|0.00|2.68"_s}));
    // Three leading columns put month m in column m + 2.
    EXPECT_EQ(w->dbgd()->colWidth(6), 0) << "April, after the business month";
    EXPECT_EQ(w->dbgd()->fixedCols(), 3);
    wj::test::screenshot(*w, u"frmTable_Z-kind1"_s);
    shell::PrnHead head;
    w->fillPrintHead(head);
    EXPECT_EQ(head.cTitle, u"员工工资汇总表（按部门）"_s);
    EXPECT_EQ(head.cDate, u"2005年3月"_s);
    EXPECT_EQ(head.cStr2, QString());
    w->close();
}

TEST_P(AnalysisTableWindowTest, ReselectRebuildsOnlyWhenConfirmedAndShowsTheWindowAgain)
{
    QList<bool> answers;
    QList<AnalysisDialog> asked;
    // Plays back the answers in order. The question is recorded first, so size() - 1 is its index,
    // and a question beyond the list counts as cancelled.
    registry.add(hooks::AnalysisOptions, [&](AnalysisDialog d, AnalysisSelection& s) {
        asked << d;
        const bool yes = answers.value(asked.size() - 1, false);
        if (yes && d == AnalysisDialog::Depts)
            s.gSelDepts = {{u"财务科"_s, 2, u"0101"_s}};
        if (yes && d == AnalysisDialog::Items)
            s.gSelItems = {{u"实发合计"_s, kNetPay}};
        return yes;
    });
    auto w = window(0);
    w->show();
    const QStringList before = flexLines(w->dbgd());

    // Cancelled at the departments: the old table, shown again.
    answers = {false};
    w->button(u"Reselect"_s)->trigger();
    // A cancel at the first dialog ends the round: the items are not asked for.
    EXPECT_EQ(asked, (QList<AnalysisDialog>{AnalysisDialog::Depts}));
    EXPECT_EQ(flexLines(w->dbgd()), before);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(listHidden, 1);

    // Departments confirmed, items cancelled: rebuilt with the earlier items.
    asked.clear();
    answers = {true, false};
    w->button(u"Reselect"_s)->trigger();
    EXPECT_EQ(asked.size(), 2);
    // 0101 alone: (1,234.56 + 3,000) / 2 = 2,117.28, and 1,000 / 2 = 500 with the zero of month 3
    // counted. mid(1) skips the heading row.
    EXPECT_EQ(flexLines(w->dbgd()).mid(1), (QStringList{u"实发合计|1,234.56||3,000.00|2,117.28|4,234.56"_s,
                                                     u"基本工资|1,000.00|||500.00|1,000.00"_s}));
    EXPECT_EQ(w->cmb()->count(), 1);

    asked.clear();
    answers = {true, true};
    w->button(u"Reselect"_s)->trigger();
    // The heading row and the single item left.
    EXPECT_EQ(flexLines(w->dbgd()).size(), 2);
    EXPECT_TRUE(w->isVisible());
    w->close();
}

TEST_P(AnalysisTableWindowTest, PreviewPrintsTheTableUnderItsHeader)
{
    AnalysisPrint print(db());
    ASSERT_TRUE(print.ready());
    auto w = window(0, print.run.get());
    const QString previewed = print.dir.file(u"preview.pdf"_s);
    // The handler paints the printer into a file in place of the preview. Its writer goes out of
    // scope on return, so the PDF is finished before it is read.
    messages.expectDialog(u"rtpPrintPreview"_s, [&](QDialog&) {
        QPdfWriter writer(previewed);
        static_cast<ui::GridPrinter&>(w->RTPrn1()).paint(writer);
        return int(QDialog::Accepted);
    });
    w->button(u"Preview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(print.notes.notices.isEmpty()) << print.notes.notices.value(0).text.toStdString();
    // No department was picked, so the header names the first one.
    EXPECT_EQ(print.run->service.gPrnHead.cStr2, u"部门:总部"_s);
    const QString text = wj::test::pdfText(previewed);
    for (const QString& part : {u"工资项目分析表"_s, u"2005年度3月"_s, u"人数：3"_s, u"实发合计"_s, u"6,234.56"_s, u"4,617.28"_s})
        EXPECT_TRUE(wj::test::pdfHolds(text, part)) << part.toStdString() << "\n" << text.toStdString();
    w->close();
}

TEST_P(AnalysisTableWindowTest, KindFiveKeepsItsColumnWidthsPerCategory)
{
    // The widths have a table of their own, which is created here before a kind 5 window loads or
    // closes.
    ASSERT_TRUE(db().createTable(analysisWidthTable()));
    // A kind 5 of four columns, two of them captioned alike.
    AnalysisKinds kinds = standardAnalysisKinds();
    kinds.add(5, {26,
                  [](AnalysisBuild& b) {
                      b.grid->clear();
                      b.grid->SetGridHead(0, u" 编　号"_s, 1200);
                      b.grid->SetGridHead(1, u" 姓　名 "_s, 1200);
                      b.grid->SetGridHead(2, u"代扣税"_s, 900);
                      b.grid->SetGridHead(3, u"代扣税"_s, 900);
                      b.heads->title = u"员工工资项目统计表"_s;
                      return Status();
                  },
                  {},
                  {}});
    // Reads the stored rows by key, which is the order they were written in, and spells out null
    // so that it differs from an empty value.
    const auto stored = [this] {
        QStringList out;
        for (const QList<QVariant>& r :
             db().rows(u"SELECT cWjItemTitle, cExpression, iWjItemWidth, iColWidth FROM WA_WjFXBItemTitle "
                       "WHERE cWjGradeNum = '001' AND iWjBName_id = 5 ORDER BY iKey"_s)
                 .valueOr())
            out << r[0].toString() + u'/' + r[1].toString() + u'/' + (r[2].isNull() ? u"null"_s : r[2].toString())
                       + u'/' + r[3].toString();
        return out;
    };
    const auto widths = [](frmTable_Z& w) {
        QList<int> out;
        for (int c = 0; c < w.dbgd()->cols(); ++c)
            out << w.dbgd()->colWidth(c);
        return out;
    };

    // Nothing stored: the header's widths; the first close stores every column.
    // (Widths here are whole pixels: 15 twips each.)
    auto w = window(5, nullptr, kinds);
    EXPECT_TRUE(w->button(u"Reset"_s)->isVisible());
    EXPECT_EQ(widths(*w), (QList<int>{1200, 1200, 900, 900}));
    // Changed in the grid alone; nothing reaches the database until the window closes.
    w->dbgd()->setColWidth(1, 1500);
    w->close();
    // One row for each column in grid order, with the two equal captions stored separately.
    EXPECT_EQ(stored(), (QStringList{u"编　号/编　号/null/1200"_s, u"姓　名/姓　名/null/1500"_s,
                                     u"代扣税/代扣税/null/900"_s, u"代扣税/代扣税/null/900"_s}));

    // Equal captions take the first stored row; a stale row goes at the next close.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjFXBItemTitle SET iColWidth = 600 WHERE iKey = (SELECT min(iKey) FROM "
                             "WA_WjFXBItemTitle WHERE cWjItemTitle = '代扣税')"_s));
    // No column has this caption, so the row has no effect on the widths.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjFXBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                             "iColWidth) VALUES ('001', 5, '旧列', '旧列', 1234)"_s));
    w = window(5, nullptr, kinds);
    // Widths are looked up by caption, so both 代扣税 columns get 600 from the first row, although
    // the second still holds 900.
    EXPECT_EQ(widths(*w), (QList<int>{1200, 1500, 600, 600}));
    // 重置: every column 1200, stored at the close.
    w->button(u"Reset"_s)->trigger();
    w->close();
    // The close replaces the whole set: four rows again, and the one for 旧列 is gone.
    EXPECT_EQ(stored(), (QStringList{u"编　号/编　号/null/1200"_s, u"姓　名/姓　名/null/1200"_s,
                                     u"代扣税/代扣税/null/1200"_s, u"代扣税/代扣税/null/1200"_s}));

    // Another kind leaves the table alone.
    w = window(0, nullptr, kinds);
    // A width that would be noticed in the first stored row if kind 0 wrote its widths too.
    w->dbgd()->setColWidth(0, 3000);
    w->close();
    EXPECT_EQ(stored().size(), 4);
    EXPECT_EQ(stored().value(0), u"编　号/编　号/null/1200"_s);
}

// Runs the tests above once for each database parameter the macro supplies.
WJ_INSTANTIATE_DB_TEST(AnalysisTableWindowTest);

} // namespace
} // namespace wj::reports::test
