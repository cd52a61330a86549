/*
 * Runs GridPrinter over small grids and reads back what it wrote: spreadsheets, GBK text, PDF
 * files and a preview window. The grid reaches the printer through a FlexGridAccess, and the
 * fixture's title lines come from the print table of a database file. An export by prompt is a run
 * of rtpPrintToFile calls: -1 opens it, 0 and up describe columns where types matter, -2 asks for
 * the file name and writes. The ScriptedMessageService has to exist, with its answers queued,
 * before the call that prompts.
 */
#include "platform/db/suitedatabase.h"
#include "platform/text/gbktext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/pdftext.h"
#include "testsupport/screenshot.h"
#include "testsupport/tempdir.h"
#include "testsupport/xlsxread.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace wj::ui {
namespace {

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using Kind = ScriptedMessageService::Kind;
using Answer = ScriptedMessageService::Answer;

using wj::test::readXlsx;
using wj::test::Sheet;

using wj::test::pdfHolds;
using wj::test::pdfText;

// Holds a header and four rows in which column 2 is hidden by zero width and row 2 by zero height.
// Both carry texts found nowhere else, such as "secret", so their absence from a file shows that
// hiding is honoured.
class GridPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_grid.setCols(5);
        m_grid.setRows(5);
        const QStringList rows[] = {
            {u"人员编号"_s, u"姓名"_s, u"密码"_s, u"基本工资"_s, u"在职"_s},
            {u"0001"_s, u"张三"_s, u"secret"_s, u"1,200.50"_s, u"1"_s},
            {u"0002"_s, u"隐藏的人"_s, u"x"_s, u"99"_s, u"0"_s},
            {u"0003"_s, u"李\"四\""_s, u"y"_s, u""_s, u"false"_s},
            {u"合计"_s, u""_s, u""_s, u"1,299.50"_s, u""_s},
        };
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                m_grid.setTextMatrix(r, c, rows[r][c]);
        m_grid.setColWidth(2, 0);
        m_grid.setRowHeight(2, 0);
        m_printer.objrtpBodyGrid = &m_access;

        // The header row the templates read.
        m_base = m_dir.file(u"header.db"_s);
        // Closed again before the printer is given the path. In the row inserted, str1 is the
        // title and dw the unit line that the PDF test looks for.
        db::SuiteDatabase base;
        ASSERT_TRUE(base.open(m_base));
        ASSERT_TRUE(base.execute(u"CREATE TABLE print (seq INTEGER, dep TEXT, psn TEXT, dw TEXT, m TEXT, p_n TEXT, "
                                 "p_date TEXT, sdate TEXT, str1 TEXT, str2 TEXT, str3 TEXT, str4 TEXT, strtop TEXT)"_s));
        ASSERT_TRUE(base.execute(u"INSERT INTO print VALUES (1, '部门：财务部', '人数：3', '单位：演示单位', "
                                 "'会计月份：3', '制表：张三', '打印日期：2026.03.07', '2026年3月', '工资发放表', "
                                 "'', '', '', '工资打印标志')"_s));
        base.close();
        m_printer.strrtpTempBase = m_base;
    }

    // Describes the four visible columns, numbered without the hidden one: 2 is the pay column,
    // grid column 3. In the spreadsheet the columns given 10 come out as text, the one given 7 as
    // a number and the one given 1 as a boolean.
    void defineTypedColumns()
    {
        m_printer.rtpPrintToFile(-1, {}, 0, 4);
        m_printer.rtpPrintToFile(0, u"人员编号"_s, 10, 50);
        m_printer.rtpPrintToFile(1, u"姓名"_s, 10, 50);
        m_printer.rtpPrintToFile(2, u"基本工资"_s, 7, 16);
        m_printer.rtpPrintToFile(3, u"在职"_s, 1, 2);
    }

    wj::test::TempDir m_dir;
    QString m_base;
    FlexGrid m_grid;
    // Refers to m_grid, and m_printer points to it in turn. Members are destroyed in reverse
    // order, so this order keeps each alive until its user is gone.
    FlexGridAccess m_access{m_grid};
    GridPrinter m_printer;
};

// readXlsx marks a value by its type: s for text, n for a number, b for a boolean. Sheet rows
// count from 1 and close up over the hidden one, so grid rows 0, 1, 3 and 4 become sheet rows 1 to
// 4.
TEST_F(GridPrinterTest, XlsxHasTypedCellsUnderTheHeaders)
{
    ScriptedMessageService script;
    const QString path = m_dir.file(u"out.xlsx"_s);
    script.expectFile(Kind::SaveFile, path);
    defineTypedColumns();
    EXPECT_EQ(m_printer.rtpPrintToFile(-2, {}, 0, 0), 0);
    const Sheet sheet = readXlsx(path);
    EXPECT_EQ(sheet.cells.value(u"A1"_s), u"s:人员编号"_s);
    EXPECT_EQ(sheet.cells.value(u"C1"_s), u"s:基本工资"_s);
    EXPECT_EQ(sheet.cells.value(u"A2"_s), u"s:0001"_s);
    // The grid's text "1,200.50" loses its comma and becomes a number, while "0001" above keeps
    // its zeros as text.
    EXPECT_EQ(sheet.cells.value(u"C2"_s), u"n:1200.5"_s);
    EXPECT_EQ(sheet.cells.value(u"D2"_s), u"b:1"_s);
    // The hidden row is left out; the zero-width column too.
    EXPECT_EQ(sheet.cells.value(u"B3"_s), u"s:李\"四\""_s);
    // The word "false" gives 0, as "1" gave 1 above. The empty pay cell beside it is left out of
    // the sheet rather than written as zero.
    EXPECT_EQ(sheet.cells.value(u"D3"_s), u"b:0"_s);
    EXPECT_FALSE(sheet.cells.contains(u"C3"_s));
    EXPECT_EQ(sheet.cells.value(u"A4"_s), u"s:合计"_s);
    for (const QString& v : sheet.cells)
        EXPECT_FALSE(v.contains(u"secret"_s) || v.contains(u"隐藏的人"_s)) << v.toStdString();
    EXPECT_TRUE(script.verify());
}

// An export says in the window's status bar which file it wrote, the
// spreadsheet's suffix included when the name had none.
TEST_F(GridPrinterTest, TheStatusBarNamesTheFileAnExportWrote)
{
    QMainWindow main;
    main.statusBar()->showMessage(u"就绪"_s);
    // The printer is given the inner widget only, so the status bar has to be found through the
    // window that holds it.
    auto* owner = new QWidget(&main);
    main.setCentralWidget(owner);
    m_printer.rtpSetParent(owner);
    // A name without a suffix gets .xlsx; .xlsx and .csv are kept as chosen.
    const struct
    {
        QString chosen;
        QString written;
    } cases[] = {
        {m_dir.file(u"工资表"_s), m_dir.file(u"工资表.xlsx"_s)},
        {m_dir.file(u"工资表.xlsx"_s), m_dir.file(u"工资表.xlsx"_s)},
        {m_dir.file(u"工资表.csv"_s), m_dir.file(u"工资表.csv"_s)},
    };
    for (const auto& c : cases) {
        ScriptedMessageService script;
        script.expectFile(Kind::SaveFile, c.chosen);
        defineTypedColumns();
        EXPECT_EQ(m_printer.rtpPrintToFile(-2, {}, 0, 0), 0);
        EXPECT_TRUE(QFile::exists(c.written));
        EXPECT_TRUE(main.statusBar()->currentMessage().endsWith(QDir::toNativeSeparators(c.written)))
            << main.statusBar()->currentMessage().toStdString();
        EXPECT_TRUE(main.statusBar()->currentMessage().startsWith(u"数据已输出到"_s));
        EXPECT_TRUE(script.verify());
    }

    // A failed export says so in its box and leaves the status bar alone.
    main.statusBar()->showMessage(u"就绪"_s);
    // The folder named here was not created, so the file cannot be opened, and the call answers 1
    // instead of 0.
    ScriptedMessageService script;
    script.expectFile(Kind::SaveFile, m_dir.file(u"missing/工资表.xlsx"_s));
    script.expect(wj::test::containsText(u"数据输出失败："_s), ScriptedMessageService::Answer::Ok);
    EXPECT_EQ(m_printer.rtpPrintToFile(-2, {}, 0, 0), 1);
    EXPECT_EQ(main.statusBar()->currentMessage(), u"就绪"_s);
    EXPECT_TRUE(script.verify());
}

// The save dialog asked about the name it returned: an export that writes
// the spreadsheet under another name (its suffix added to a name of another
// type) asks before it replaces a file of that name, and No leaves it.
TEST_F(GridPrinterTest, AnExportUnderAnotherNameAsksBeforeReplacingThatFile)
{
    const QString chosen = m_dir.file(u"工资表.2024"_s);
    const QString written = chosen + u".xlsx"_s;
    {
        // Lives in its own block, so that the file is flushed and closed before the export meets
        // it.
        QFile last(written);
        ASSERT_TRUE(last.open(QIODevice::WriteOnly));
        last.write("last month");
    }
    // No comes first: it needs last month's content still in place, which Yes then replaces. Both
    // answers return 0, so a refusal does not count as a failure.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        ScriptedMessageService script;
        script.expectFile(Kind::SaveFile, chosen);
        script.expect(u"有文件重名，是否替换"_s, answer)
            .withTitle(u"数据输出"_s)
            .withButtons(ScriptedMessageService::Buttons::YesNo);
        defineTypedColumns();
        EXPECT_EQ(m_printer.rtpPrintToFile(-2, {}, 0, 0), 0);
        EXPECT_TRUE(script.verify());
        if (answer == Answer::No) {
            QFile last(written);
            ASSERT_TRUE(last.open(QIODevice::ReadOnly));
            EXPECT_EQ(last.readAll(), "last month");
        } else {
            EXPECT_EQ(readXlsx(written).cells.value(u"B2"_s), u"s:张三"_s);
        }
    }
    // The suffix .2024 was kept as part of the name and .xlsx added, so nothing is written under
    // the chosen name itself.
    EXPECT_FALSE(QFile::exists(chosen));
}

// Each header cell gives row, column, rows spanned, columns spanned and text. The one at (0, 2)
// spans grid columns 2 to 4; with column 2 hidden that leaves sheet columns C and D. The block has
// two rows, so the first person moves down to sheet row 3.
TEST_F(GridPrinterTest, XlsxMergesTheMultiLevelHeader)
{
    ScriptedMessageService script;
    const QString path = m_dir.file(u"head.xlsx"_s);
    script.expectFile(Kind::SaveFile, path);
    m_printer.rtpPrintToFile(-1, {}, 0, 4);
    m_printer.objrtpHeader = print::HeaderBlock{
        2, {{0, 0, 2, 1, u"编号"_s}, {0, 1, 2, 1, u"姓名"_s}, {0, 2, 1, 3, u"工资"_s}, {1, 3, 1, 1, u"基本"_s},
            {1, 4, 1, 1, u"在职"_s}}};
    m_printer.rtpPrintToFile(-2, {}, 0, 0);
    const Sheet sheet = readXlsx(path);
    // Column 2 has no width: the span of three grid columns covers two sheet columns.
    EXPECT_EQ(sheet.merges, (QStringList{u"A1:A2"_s, u"B1:B2"_s, u"C1:D1"_s}));
    EXPECT_EQ(sheet.cells.value(u"C1"_s), u"s:工资"_s);
    EXPECT_EQ(sheet.cells.value(u"C2"_s), u"s:基本"_s);
    EXPECT_EQ(sheet.cells.value(u"A3"_s), u"s:0001"_s);
}

// The column types do not change the text here: the amount keeps its comma and "false" stays a
// word. Each field is quoted, an inner quote is doubled, and the last line ends in CRLF too.
TEST_F(GridPrinterTest, CsvIsQuotedGbkWithCrLf)
{
    ScriptedMessageService script;
    const QString path = m_dir.file(u"out.csv"_s);
    script.expectFile(Kind::SaveFile, path);
    defineTypedColumns();
    m_printer.rtpPrintToFile(-2, {}, 0, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = text::fromGbk(f.readAll());
    EXPECT_EQ(text, u"\"人员编号\",\"姓名\",\"基本工资\",\"在职\"\r\n"
                    "\"0001\",\"张三\",\"1,200.50\",\"1\"\r\n"
                    "\"0003\",\"李\"\"四\"\"\",\"\",\"false\"\r\n"
                    "\"合计\",\"\",\"1,299.50\",\"\"\r\n"_s);
}

// Title and unit line come from the print table's row, the amount from the grid. No columns are
// described, yet the hidden column and row stay out as in the other formats.
TEST_F(GridPrinterTest, PdfHoldsTitleUnitLineAndCells)
{
    ScriptedMessageService script;
    const QString path = m_dir.file(u"out.pdf"_s);
    script.expectFile(Kind::SaveFile, path);
    m_printer.rtpPrintToFile(-1, {}, 0, 4);
    m_printer.rtpPrintToFile(-2, {}, 0, 0);
    const QString text = pdfText(path);
    EXPECT_TRUE(pdfHolds(text, u"工资发放表"_s)) << text.toStdString();
    EXPECT_TRUE(pdfHolds(text, u"单位：演示单位"_s));
    EXPECT_TRUE(pdfHolds(text, u"1,200.50"_s));
    EXPECT_TRUE(pdfHolds(text, u"第1"_s));
    EXPECT_FALSE(text.contains(u"secret"_s));
    EXPECT_FALSE(text.contains(u"隐藏的人"_s));
}

// Tried for both suffixes, as each format has to report a folder that does not exist. The two
// records are the file prompt and the error box; a cancelled prompt leaves one record and returns
// 0.
TEST_F(GridPrinterTest, FailedWriteLeavesNoFileAndSaysWhy)
{
    for (const QString& name : {u"no/such/folder/out.xlsx"_s, u"no/such/folder/out.csv"_s}) {
        ScriptedMessageService script;
        const QString path = m_dir.file(name);
        script.expectFile(Kind::SaveFile, path);
        script.expect(wj::test::containsText(u"数据输出失败：\n"_s), ScriptedMessageService::Answer::Ok)
            .withTitle(u"数据输出"_s)
            .withIcon(ScriptedMessageService::Icon::Critical);
        m_printer.rtpPrintToFile(-1, {}, 0, 4);
        EXPECT_NE(m_printer.rtpPrintToFile(-2, {}, 0, 0), 0);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(script.records().size(), 2);
        EXPECT_TRUE(script.verify());
    }
    // A cancelled file prompt writes nothing and says nothing.
    ScriptedMessageService script;
    script.expectFile(Kind::SaveFile, QString());
    EXPECT_EQ(m_printer.rtpPrintToFile(-2, {}, 0, 0), 0);
    EXPECT_EQ(script.records().size(), 1);
}

TEST_F(GridPrinterTest, PrintsThroughThePdfFilePrinter)
{
    const QString path = m_dir.file(u"printed.pdf"_s);
    PdfFilePrinter printer(path);
    // The provider is given the address of a printer on this test's stack, so it is set back to
    // nullptr before the test ends.
    PrinterProvider::setCurrent(&printer);
    ScriptedMessageService script;
    script.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    m_printer.lngrtpPaperSize = 77; // unknown: printed on A4, kept
    EXPECT_EQ(m_printer.rtpPrinting(), print::code::Printed);
    EXPECT_EQ(m_printer.lngrtpPaperSize, 77);
    const QString text = pdfText(path);
    EXPECT_TRUE(pdfHolds(text, u"工资发放表"_s)) << text.toStdString();
    EXPECT_TRUE(pdfHolds(text, u"制表：张三"_s));

    // Cancelled in its dialog; page setup answers orientation and paper.
    script.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(m_printer.rtpPrinting(), print::code::PrintCancelled);
    script.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Rejected); });
    int w = 2;
    int h = 2;
    QString buffer;
    EXPECT_EQ(m_printer.rtpPageSetup(w, h, buffer), print::code::SetupCancelled);
    m_printer.lngrtpPaperSize = 8;
    m_printer.lngrtpPaperOrient = 1;
    script.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    // The answer packs both choices into one number: orientation times 65536 plus paper code, here
    // 1 and 8.
    EXPECT_EQ(m_printer.rtpPageSetup(w, h, buffer), 65536 + 8);
    EXPECT_TRUE(script.verify());
    PrinterProvider::setCurrent(nullptr);
}

// A listed size maps to its code and back, and an unknown code falls back to A4. Code 256 takes
// its size from the other two arguments, in tenths of a millimetre: 1200 by 2500 gives 120 by 250
// mm.
TEST_F(GridPrinterTest, PaperCodes)
{
    const std::pair<int, QPageSize::PageSizeId> known[] = {{1, QPageSize::Letter}, {5, QPageSize::Legal},
                                                            {8, QPageSize::A3},     {9, QPageSize::A4},
                                                            {11, QPageSize::A5},    {13, QPageSize::B5}};
    for (const auto& [code, id] : known) {
        EXPECT_EQ(GridPrinter::pageSize(code, 0, 0).id(), id) << code;
        EXPECT_EQ(GridPrinter::paperCode(QPageSize(id)), code) << code;
    }
    EXPECT_EQ(GridPrinter::pageSize(77, 0, 0).id(), QPageSize::A4);
    const QSizeF own = GridPrinter::pageSize(256, 1200, 2500).size(QPageSize::Millimeter);
    EXPECT_NEAR(own.width(), 120, 0.1);
    EXPECT_NEAR(own.height(), 250, 0.1);
    EXPECT_EQ(GridPrinter::paperCode(GridPrinter::pageSize(256, 1200, 2500)), 256);
}

// Four different values, so that two sides swapped on the way would show.
TEST_F(GridPrinterTest, MarginsRoundTrip)
{
    m_printer.rtpSetMargin(12, 13, 14, 15);
    int l = 0, t = 0, r = 0, b = 0;
    m_printer.rtpGetMargin(l, t, r, b);
    EXPECT_EQ((std::array{l, t, r, b}), (std::array{12, 13, 14, 15}));
}

TEST_F(GridPrinterTest, PreviewWindowOffscreen)
{
    ScriptedMessageService script;
    QWidget owner;
    m_printer.rtpSetParent(&owner);
    m_printer.lngrtpBodyRepeatBegin = 0;
    m_printer.lngrtpBodyRepeatEnd = 0;
    QWidget* parent = nullptr;
    QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
    // The callback stands in for the user: it notes parent and zoom while the dialog exists, and
    // the checks follow once rtpPrintPreview has returned. Several rounds of events let the
    // preview lay out and paint before the screenshot.
    script.expectDialog(u"rtpPrintPreview"_s, [&](QDialog& dialog) {
        parent = dialog.parentWidget();
        zoom = dialog.findChild<QPrintPreviewWidget*>()->zoomMode();
        dialog.resize(900, 700);
        dialog.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        wj::test::screenshot(dialog, u"rtpPrintPreview"_s);
        return int(QDialog::Accepted);
    });
    m_printer.rtpPrintPreview();
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(zoom, QPrintPreviewWidget::FitToWidth) << "opens at the page's width";
    EXPECT_TRUE(script.verify());
}

} // namespace
} // namespace wj::ui

namespace wj::ui {
namespace {

// Pages of three body rows over a caption and seven persons: what each page
// shows, caption and person numbers in order, for the windows' repeated rows.
TEST(GridPrinterPaging, RepeatedRowsAreTheCaptionOnlyAndEveryBodyRowPrintsOnce)
{
    wj::test::TempDir dir;
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(8);
    grid.setTextMatrix(0, 0, u"人员编号"_s);
    grid.setTextMatrix(0, 1, u"姓名"_s);
    for (int r = 1; r < 8; ++r) {
        grid.setTextMatrix(r, 0, QString::number(1000 + r));
        grid.setTextMatrix(r, 1, u"某人"_s);
    }
    FlexGridAccess access(grid);
    // Seven persons at three to a page make pages of 3, 3 and 1; the caption is not counted among
    // the three.
    const QStringList repeated{u"人员编号 1001 1002 1003"_s, u"人员编号 1004 1005 1006"_s, u"人员编号 1007"_s};
    const QStringList once{u"人员编号 1001 1002 1003"_s, u"1004 1005 1006"_s, u"1007"_s};
    const struct
    {
        int begin;
        int end;
        QStringList pages;
    } cases[] = {
        {0, 1, repeated},  // the caption row: the signature sheet, the condition reports
        {0, 2, repeated},  // more rows than the caption: still never a person above every page
        {0, 0, once},      // none: the caption heads the first page only
        {0, -1, repeated}, // set by no window
    };
    // Picks the caption and the numbers 1001 to 1007 out of a page's text and passes over the
    // names.
    static const QRegularExpression token(u"人员编号|100\\d"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        GridPrinter printer;
        printer.objrtpBodyGrid = &access;
        printer.lngrtpBodyRows = 3;
        printer.lngrtpBodyRepeatBegin = c.begin;
        printer.lngrtpBodyRepeatEnd = c.end;
        const QString path = dir.file(u"paging.pdf"_s);
        QString reason;
        ASSERT_TRUE(printer.exportTo(path, &reason)) << reason.toStdString();
        const QString text = pdfText(path);
        // Pages are parted by form feeds; one after the last page leaves an empty piece, which is
        // not counted as a page.
        QStringList pages = text.split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        QStringList shown;
        for (const QString& page : pages) {
            QStringList tokens;
            for (QRegularExpressionMatchIterator it = token.globalMatch(page); it.hasNext();)
                tokens << it.next().captured();
            shown << tokens.join(u' ');
        }
        EXPECT_EQ(shown, c.pages) << text.toStdString();
    }
}

// Exports the same grid twice, with the two template files and with neither, and compares the
// texts. simplified() folds runs of white space, so differences in spacing alone do not count.
TEST(GridPrinterTemplates, ShippedPairPrintsLikeTheBuiltIn)
{
    // The files of the module's "warep" folder and the control's own default agree.
    wj::test::TempDir dir;
    FlexGrid grid;
    grid.setCols(1);
    grid.setRows(2);
    grid.setTextMatrix(0, 0, u"列"_s);
    grid.setTextMatrix(1, 0, u"值"_s);
    FlexGridAccess access(grid);
    QStringList texts;
    for (bool shipped : {true, false}) {
        GridPrinter printer;
        printer.objrtpBodyGrid = &access;
        if (shipped) {
            printer.strrtpTitleTempletFile = QStringLiteral(WJ_SOURCE_DIR "/shell/warep/title.rep");
            printer.strrtpTailTempletFile = QStringLiteral(WJ_SOURCE_DIR "/shell/warep/tail.rep");
            // Without this check, equal texts could come from a template that was not found rather
            // than from one that agrees.
            ASSERT_TRUE(QFile::exists(printer.strrtpTitleTempletFile));
        }
        const QString path = dir.file(shipped ? u"a.pdf"_s : u"b.pdf"_s);
        QString reason;
        ASSERT_TRUE(printer.exportTo(path, &reason)) << reason.toStdString();
        texts << pdfText(path).simplified();
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_TRUE(pdfHolds(texts[0], u"第1"_s)) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(u'{'));
}

} // namespace
} // namespace wj::ui
