/*
 * Tests the window in which users design their own reports, from an empty report to saving,
 * reopening, printing, exporting, copying and deleting. SetUp builds the source table
 * WATmp_UseTable from seeded salaries; report definitions are kept in the dictionary, and the
 * designer fills its grid from both when OpenReport is called. The report's id is the state that
 * links the steps: 0 means a new report, saving assigns one, and SaveAs moves the designer on to
 * the copy. Dialogs are answered from a queue, in the order in which they open.
 */
#include "platform/suite/reportdictionary.h"
#include "platform/suite/suiteschema.h"
#include "platform/text/gbktext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/userreportdesigner.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/ui/frmuseredit.h"
#include "reports/manager/userreportsources.h"
#include "shell/layoutstore.h"
#include "shell/menumodel.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/messagenotifier.h"
#include "testsupport/pdftext.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"
#include "testsupport/xlsxread.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>

namespace wj::reports::test {
namespace {

using wj::test::screenshot;

using Kind = wj::test::ScriptedMessageService::Kind;
using Answer = ui::MessageService::Answer;

// The data sources of 张三 and 赵六 (总部) and 李四 (门市) in January 2005, the
// report list and the print settings, and a print run whose header rows go to
// a file the printer reads.
class UserEditTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base does not end this function, and the code below needs the database.
        if (IsSkipped())
            return;
        // The report list must exist before the tree is put into it, and the tree before its
        // folder can be looked up further down.
        ASSERT_OK(suite::ensureReportDictionary(db()));
        ASSERT_OK(seedReportTree(db()));
        // The amounts are exact in binary, so the sums compare as text without rounding: 1000.5 +
        // 500.25 = 1500.75 for department 01, 900 for 02 and 2400.75 in all.
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000.5}});
        builder->person(u"0002"_s, u"李四"_s, u"02"_s, 1, {{u"基本工资"_s, 900}});
        builder->person(u"0003"_s, u"赵六"_s, u"01"_s, 1, {{u"基本工资"_s, 500.25}});
        builder->sumMonths(1, 1);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        sources.db = &db();
        sources.category = u"001"_s;
        // Reads the summed month and makes the source tables, so it has to follow sumMonths. A
        // result other than Built would leave the reports without data.
        ASSERT_EQ(UserReportSources(sources).InitRep(), InitRepOutcome::Built);

        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"printex"_s)
                ASSERT_TRUE(db().createTable(t));
        for (const db::TableDef& t : shell::LayoutStore::tables())
            ASSERT_TRUE(db().createTable(t));
        ASSERT_OK(shell::PrintStore::seedPrintex(db()));
        // The header database is a file because the print service opens it by name. A database in
        // memory belongs to the connection that made it and could not be read that way.
        const QString header = dir.path() + u"/header.db"_s;
        ASSERT_TRUE(temp.open(header));
        print = std::make_unique<shell::PrintRun>(
            db(), temp, notes, [] { return shell::PrintRunInfo{u"张会计"_s, u"演示单位"_s}; },
            [] { return u"demo"_s; });
        print->service.setHeaderDatabase(header);
        // Looks up the id of the user folder, which the database assigned. If no row is found the
        // value becomes 0.
        folder = db().scalar(u"SELECT ID FROM Rpt_FldDEF WHERE SystemID = 'WA' AND Name = ?"_s, {kUserFolder})
                     .valueOr()
                     .toLongLong();
    }

    // Hands out pointers into the fixture, so windows and launchers made from it must end before
    // the test object does. Switches of the report menus are recorded in order in menus.
    UserEditServices services()
    {
        UserEditServices s;
        s.db = &db();
        s.state = &state;
        s.print = print.get();
        s.reportMenus = [this](bool open) { menus << open; };
        return s;
    }

    // The grid's rows as "cell|cell|…".
    static QStringList lines(const ui::FlexGrid* g)
    {
        QStringList out;
        for (int r = 0; r < g->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->cols(); ++c)
                cells << g->textMatrix(r, c);
            out << cells.join(u'|');
        }
        return out;
    }

    // Names of the reports stored in the user folder, read from the database and not from a
    // window. Sorting by id puts an original before its copy.
    QStringList reportsInFolder()
    {
        QStringList out;
        for (const QVariantList& r :
             db().rows(u"SELECT Name FROM Rpt_GlbDEF WHERE FolderID = ? ORDER BY ID"_s, {folder}).valueOr())
            out << r[0].toString();
        return out;
    }

    // Members are destroyed in reverse order, and this order uses that: the print run goes before
    // the database and the notifier it works with, and the database file is closed before its
    // directory is removed.
    wj::test::TempDir dir;
    db::SuiteDatabase temp;
    shell::MessageServiceNotifier notes;
    std::unique_ptr<shell::PrintRun> print;
    shell::RunState state;
    UserReportEnv sources;
    qint64 folder = 0;
    QList<bool> menus;
    wj::test::ScriptedMessageService messages;
};

// A report's number column shows its figures with two decimals and from the
// right, though it is the third column of a grid that had two; the report
// opened next, of two columns, shows those two alone.
TEST_P(UserEditTest, AReportsNumberColumnsShowTheirFiguresFromTheRightAndNoColumnOfTheReportBefore)
{
    // Writes a definition straight into the dictionary, without the designer's dialogs. A failure
    // comes back as 0, which the assertions after the two calls catch.
    const auto save = [this](const QString& name, const QStringList& columns) {
        suite::UserReportDef def;
        def.systemId = kSystemId;
        def.folderId = folder;
        def.name = name;
        def.source = u"WATmp_UseTable"_s;
        def.columns = columns;
        return suite::ReportDictionary(db()).saveUserReport(def).valueOr(0);
    };
    const qint64 three = save(u"三栏"_s, {u"部门名称"_s, u"姓名"_s, u"基本工资"_s});
    const qint64 two = save(u"两栏"_s, {u"姓名"_s, u"基本工资"_s});
    ASSERT_NE(three, 0);
    ASSERT_NE(two, 0);
    frmUserEdit w(services());
    w.load();
    ui::UserReportDesigner& rpt = *w.RPT();
    // The id alone picks the definition; OpenReport then loads it and fills the grid.
    rpt.setReportId(three);
    ASSERT_TRUE(rpt.OpenReport()) << rpt.lastError().toStdString();
    const ui::FlexGrid* grid = rpt.grid();
    EXPECT_EQ(lines(grid).value(1), u"总部|张三|1000.50"_s);
    const QAbstractItemModel* model = grid->model();
    // The alignment is asked of the model, where the grid's painting takes it from: right for the
    // amount in column 2, left for the name in column 1.
    EXPECT_EQ(model->index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model->index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

    // The same designer and grid are used again, so anything left over from the first report would
    // show here.
    rpt.setReportId(two);
    ASSERT_TRUE(rpt.OpenReport()) << rpt.lastError().toStdString();
    EXPECT_EQ(grid->cols(), 2);
    EXPECT_EQ(lines(grid).value(0), u"姓名|基本工资"_s);
    // Column 1 was 姓名 and aligned left a moment ago. Now it is 基本工资, so its alignment has to
    // change with the report.
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    w.close();
}

// 张三 earns 644,662,865.88, 李四 −987,654,321.00 and 赵六 987,000,000.00: the
// widest figure is a row's, read a page at a time. A report of every person
// and one grouped by 部门名称 show every figure and the total whole.
TEST_P(UserEditTest, NineDigitFiguresShowWholeInAUserReport)
{
    const struct
    {
        const char16_t* name;
        double basic;
    } pay[] = {{u"张三", 644662865.88}, {u"李四", -987654321.00}, {u"赵六", 987000000.00}};
    // The source table itself is changed, after InitRep has built it. Building the sources again
    // would bring back the seeded amounts.
    for (const auto& p : pay)
        ASSERT_TRUE(db().execute(u"UPDATE WATmp_UseTable SET \"基本工资\" = ? WHERE \"姓名\" = ?"_s,
                                 {p.basic, QString::fromUtf16(p.name)}));
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "every person");
        suite::UserReportDef def;
        def.systemId = kSystemId;
        def.folderId = folder;
        def.name = grouped ? u"大额分组"_s : u"大额明细"_s;
        def.source = u"WATmp_UseTable"_s;
        def.columns = {u"部门名称"_s, u"姓名"_s, u"基本工资"_s};
        // Grouping adds up 总部: 644,662,865.88 + 987,000,000.00 = 1,631,662,865.88. That row has a
        // digit more than any single person's amount, so this is the harder case for the column
        // width.
        if (grouped)
            def.groupBy = {u"部门名称"_s};
        const Result<qint64> id = suite::ReportDictionary(db()).saveUserReport(def);
        // The id is only there to be read if the save succeeded, so the test stops here otherwise.
        ASSERT_OK(id);
        frmUserEdit w(services());
        w.resize(1000, 600);
        w.load();
        ui::UserReportDesigner& rpt = *w.RPT();
        rpt.setReportId(*id);
        ASSERT_TRUE(rpt.OpenReport()) << rpt.lastError().toStdString();
        wj::test::showPlaced(w);
        const QStringList shown = lines(rpt.grid());
        // 644,662,865.88 − 987,654,321.00 + 987,000,000.00 = 644,008,544.88, the same with and
        // without groups. User reports show amounts without a thousands separator.
        EXPECT_EQ(shown.last(), u"合计||644008544.88"_s);
        EXPECT_EQ(wj::test::cutCells(*rpt.grid()), QStringList()) << shown.join(u'\n').toStdString();
        screenshot(w, grouped ? u"frmUserEdit-nine-digits-grouped"_s : u"frmUserEdit-nine-digits"_s);
        w.close();
    }
}

// A report over 个人明细数据表 with 部门名称, 姓名 and 基本工资, grouped by
// 部门名称 with sums, designed and saved into 自定义报表; reopened as the tree
// opens it; printed to PDF, exported to .xlsx and CSV with the sums of the
// source; saved as a copy; the copy deleted after the question.
TEST_P(UserEditTest, AReportIsDesignedSavedReopenedPrintedExportedCopiedAndDeleted)
{
    frmUserEdit w(services());
    w.resize(1000, 600);
    w.load();
    ui::UserReportDesigner& rpt = *w.RPT();
    rpt.setSystemId(kSystemId);
    rpt.setFolderId(folder);
    rpt.setReportName({});
    // An id of 0 together with the empty name starts a new report instead of loading a stored one.
    rpt.setReportId(0);
    ASSERT_TRUE(rpt.OpenReport()) << rpt.lastError().toStdString();

    // The dialog is queued before the message although the message is answered first. The dialog
    // has to open before its handler can press OK and cause the refusal.
    messages.expectDialog(u"frmRptData"_s, [](QDialog& d) {
        auto& dialog = static_cast<ui::UserReportDataDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"报表数据"_s);
        const int detail = dialog.cboSource()->findText(u"个人明细数据表"_s);
        // EXPECT is used because the handler returns a value, where ASSERT would not compile.
        // findText gives -1 for an unknown source.
        EXPECT_GE(detail, 0);
        dialog.chooseSource(detail);
        // Refused while no column is chosen.
        dialog.cmdOK_Click();
        for (const QString& name : {u"部门名称"_s, u"姓名"_s, u"基本工资"_s})
            dialog.addField(name);
        dialog.setGrouped(u"部门名称"_s, true);
        dialog.lstColumns()->setCurrentRow(0);
        screenshot(dialog, u"frmRptData"_s);
        dialog.cmdOK_Click();
        // Passes on the dialog's own result, so an OK that was refused again would count as not
        // accepted.
        return d.result();
    });
    messages.expect(u"请至少选择一个栏目"_s, Answer::Ok);
    w.toolbarKey(u"DesignData"_s);
    messages.expectDialog(u"frmRptTitle"_s, [](QDialog& d) {
        auto& dialog = static_cast<ui::UserReportTitleDialog&>(d);
        // The closing line break is there to be removed: the reopened report's title label is
        // expected without it.
        dialog.txtTitles()->setPlainText(u"部门工资汇总\n2005年1月\n"_s);
        screenshot(dialog, u"frmRptTitle"_s);
        dialog.accept();
        return d.result();
    });
    w.toolbarKey(u"DesignTitle"_s);
    messages.expectDialog(u"frmRptName"_s, [](QDialog& d) {
        auto& dialog = static_cast<ui::UserReportNameDialog&>(d);
        // The blanks around the name must not be stored; the folder is expected to list 部门工资
        // without them.
        dialog.txtName()->setText(u" 部门工资 "_s);
        screenshot(dialog, u"frmRptName"_s);
        dialog.accept();
        return d.result();
    });
    // The report has no name yet, so Save asks for one.
    w.toolbarKey(u"Save"_s);
    ASSERT_TRUE(messages.verify());
    EXPECT_EQ(reportsInFolder(), QStringList{u"部门工资"_s});
    // Saving has given the new report its id, which is used below to reopen it and, at the end, to
    // read it back.
    const qint64 saved = rpt.reportId();
    ASSERT_NE(saved, 0);
    screenshot(w, u"frmUserEdit"_s);

    // Captions off, as the toolbar's pop-up switches them.
    {
        shell::MenuModel menuModel;
        shell::ClsChangeTbr tbr(state, menuModel);
        // The switch is set before ChangTbr runs, since that call applies the state it finds to
        // the toolbar.
        menuModel.setChecked(u"mnuBigtbr"_s, false);
        tbr.ChangTbr(w, w.tbrRpt(), w.MSFlexGrid1(), w.RPT(), true);
        EXPECT_FALSE(shell::ClsChangeTbr::hasCaption(w.tbrRpt()));
        screenshot(w, u"frmUserEdit-plain"_s);
    }

    // Reopened as the tree opens it: the sources made again, the report read back.
    UserReportLauncher launcher(services(), [this] { return sources; });
    bool hidden = false;
    // The launcher fetches the sources anew through the function given to it. The callback lets
    // the caller hide its own window, and the single true in menus shows that the report menus
    // were switched once.
    ASSERT_TRUE(launcher.openExisting(saved, [&] { hidden = true; }));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(menus, QList<bool>{true});
    frmUserEdit& opened = *launcher.window();
    const ui::FlexGrid* grid = opened.RPT()->grid();
    // The total is taken from the source table and also compared with a fixed number, so an empty
    // table cannot make both sides agree by accident.
    const QString total =
        QString::number(db().scalar(u"SELECT sum(\"基本工资\") FROM WATmp_UseTable"_s).valueOr().toDouble(), 'f', 2);
    EXPECT_EQ(total, u"2400.75"_s);
    const QStringList shown = lines(grid);
    // Four rows: the titles, one for each of the two departments, and the total. A group row
    // leaves 姓名 empty because it stands for several persons.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], u"部门名称|姓名|基本工资"_s);
    EXPECT_EQ(shown[1], u"总部||1500.75"_s);
    EXPECT_TRUE(shown[2].startsWith(u"门市||900"_s)) << shown[2].toStdString();
    EXPECT_EQ(shown[3], u"合计||"_s + total);
    EXPECT_EQ(opened.RPT()->titleLabel()->text(), u"部门工资汇总\n2005年1月"_s);

    // Preview, then print to a PDF file: the title and the sums.
    messages.expectDialog(u"rtpPrintPreview"_s, [](QDialog&) { return int(QDialog::Accepted); });
    opened.toolbarKey(u"Preview"_s);
    EXPECT_TRUE(messages.verify());
    {
        const QString pdf = dir.file(u"report.pdf"_s);
        ui::PdfFilePrinter printer(pdf);
        // The printer is set for this block only and taken back before the local object ends; the
        // provider would otherwise keep a pointer to a destroyed printer.
        ui::PrinterProvider::setCurrent(&printer);
        // Printing opens the page setup first and the progress window second, and the queue
        // follows that order.
        messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
        messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
        opened.toolbarKey(u"Print"_s);
        ui::PrinterProvider::setCurrent(nullptr);
        EXPECT_TRUE(messages.verify());
        const QString text = wj::test::pdfText(pdf);
        // pdftotext gives 门 as a radical that no normal form folds back.
        for (const QString& part : {u"工资汇总"_s, u"2005年1月"_s, u"总部"_s, u"1500.75"_s, u"合计"_s, total})
            EXPECT_TRUE(wj::test::pdfHolds(text, part)) << part.toStdString() << "\n" << text.toStdString();
    }

    // 输出 to .xlsx and to CSV.
    const QString xlsx = dir.file(u"report.xlsx"_s);
    messages.expectFile(Kind::SaveFile, xlsx);
    opened.toolbarKey(u"Export"_s);
    EXPECT_TRUE(messages.verify());
    // The prefix tells the type of a cell, s for text and n for a number. Amounts have to be
    // numbers so that a spreadsheet can calculate with them. Row 1 holds the titles, rows 2 and 3
    // the groups and row 4 the total.
    const wj::test::Sheet sheet = wj::test::readXlsx(xlsx);
    EXPECT_EQ(sheet.cells.value(u"A1"_s), u"s:部门名称"_s);
    EXPECT_EQ(sheet.cells.value(u"C1"_s), u"s:基本工资"_s);
    EXPECT_EQ(sheet.cells.value(u"A2"_s), u"s:总部"_s);
    EXPECT_EQ(sheet.cells.value(u"C2"_s), u"n:1500.75"_s);
    EXPECT_EQ(sheet.cells.value(u"A4"_s), u"s:合计"_s);
    EXPECT_EQ(sheet.cells.value(u"C4"_s), u"n:"_s + total);
    const QString csv = dir.file(u"report.csv"_s);
    messages.expectFile(Kind::SaveFile, csv);
    opened.reportCommand(shell::PrintService::Export);
    EXPECT_TRUE(messages.verify());
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QStringList csvLines = text::fromGbk(csvFile.readAll()).split(u"\r\n"_s);
    // Four lines of data, and a fifth empty part because the last line ends with a line break too.
    ASSERT_EQ(csvLines.size(), 5);
    EXPECT_EQ(csvLines[0], u"\"部门名称\",\"姓名\",\"基本工资\""_s);
    EXPECT_EQ(csvLines[1], u"\"总部\",\"\",\"1500.75\""_s);
    EXPECT_EQ(csvLines[3], u"\"合计\",\"\",\""_s + total + u'"');

    // 另存 under a new name, then 删除 of the copy after the question.
    messages.expectDialog(u"frmRptName"_s, [](QDialog& d) {
        static_cast<ui::UserReportNameDialog&>(d).txtName()->setText(u"部门工资副本"_s);
        d.accept();
        return d.result();
    });
    opened.toolbarKey(u"SaveAs"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(reportsInFolder(), (QStringList{u"部门工资"_s, u"部门工资副本"_s}));
    // After SaveAs the designer works on the copy. The deletion below therefore affects the copy
    // and not the report it came from.
    EXPECT_NE(opened.RPT()->reportId(), saved);
    // The question is answered with No first, which must keep both reports, and only then with
    // Yes.
    messages.expect(u"您确定要删除报表'部门工资副本'吗？"_s, Answer::No).withTitle(u"自定义报表"_s);
    opened.toolbarKey(u"Delete"_s);
    EXPECT_EQ(reportsInFolder().size(), 2);
    messages.expect(u"您确定要删除报表'部门工资副本'吗？"_s, Answer::Yes);
    opened.toolbarKey(u"Delete"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(reportsInFolder(), QStringList{u"部门工资"_s});
    const Result<std::optional<suite::UserReportDef>> kept = suite::ReportDictionary(db()).userReport(saved);
    // Two conditions: the query succeeded, and a report with this id was found. Columns and
    // grouping are then compared to show that copying and deleting left the original as it was
    // designed.
    ASSERT_TRUE(kept.ok() && kept->has_value());
    EXPECT_EQ((*kept)->columns, (QStringList{u"部门名称"_s, u"姓名"_s, u"基本工资"_s}));
    EXPECT_EQ((*kept)->groupBy, QStringList{u"部门名称"_s});
}

// Supplies the database parameter, without which the TEST_P bodies above would not run.
WJ_INSTANTIATE_DB_TEST(UserEditTest);

} // namespace
} // namespace wj::reports::test
