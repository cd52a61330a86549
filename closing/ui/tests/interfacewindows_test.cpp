// The data interface's windows driven as the operator would, with the
// scripted message service standing in for him.

#include "closing/ui/tests/interfacewindowtest.h"
#include "closing/ui/interfacewindows.h"
#include "closing/ui/jkdialogs.h"
#include "platform/db/identifiers.h"
#include "platform/money/decimal.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/suitegrid.h"
#include "platform/ui/suitequerybuilder.h"
#include "platform/suite/suiteschema.h"
#include "shell/tests/shelldoubles.h"
#include "shell/printrun.h"
#include "shell/tests/printdoubles.h"
#include "shell/portalports.h"
#include "shell/grade.h"
#include "shell/session.h"
#include "shell/ui/mdimain.h"
#include "testsupport/monthmarks.h"
#include "testsupport/tempdir.h"
#include "closing/ui/tests/windowtesting.h"
#include "testsupport/scriptedmessageservice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;

// Adds to the shared fixture a ready pay interface, readers for the grid and the payroll, and a
// main window for the tests that need toolbars or frames. The main window is made on request, so
// the other tests run without one.
class InterfaceWindowsTest : public InterfaceWindowTest
{
protected:
    // 0001 and 0002 with 基本工资 in implied decimals and 奖金; a stranger dropped.
    InterfaceDef payDef()
    {
        // Positions 1 to 4 are the person, 5 to 11 the pay and 12 to 16 the bonus. The lines give
        // 0001 with 123.45 and 500, and 0002 with 1.00 and 20. Nobody has the number 9999, so that
        // line is left out of the rows.
        return saved(def(u"工资接口"_s, SourceKind::FixedWidth,
                         gbkFile(u"pay.txt"_s, u"00010012345  500\n00020000100   20\n99990000001    1\n"_s),
                         {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2), fixed(3, u"奖金"_s, 12, 5)}));
    }

    // Reads what the grid shows. Column 0 is the running number, so the person is at 1, the name
    // at 2 and the first item at 3, one more than in the window's own data.
    static QString cell(frmjkmain& w, int row, int col)
    {
        return w.SgrdMain()->model()->index(row, col).data().toString();
    }

    // An empty string stands for a failed query or a NULL, which differs from an amount of zero.
    // Other values go through Decimal, so the text is the same whatever type the driver returns.
    QString payroll(const QString& person, const QString& itemName)
    {
        const Result<QVariant> v = db().scalar(u"SELECT "_s + db::ident::itemColumn(item(itemName)) +
                                                   u" FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 5"_s,
                                               {person});
        return v.ok() && !v->isNull() ? money::Decimal::fromVariant(*v).value_or(money::Decimal()).toString()
                                      : QString();
    }

    void TearDown() override
    {
        // The main window holds a pointer to the test's database, so it has to go before the base
        // class tears down.
        m_main.reset();
        InterfaceWindowTest::TearDown();
    }

    // The main window over this account, its toolbars captioned or plain.
    shell::MDIMain& mainWindow(bool captions)
    {
        // Sends the user's INI settings to a temporary folder, so a test neither reads nor changes
        // those of the person running it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        if (!db().tableExists(u"WA_account"_s)) {
            EXPECT_TRUE(db().createTable(shell::waAccountTable()));
        }
        // The account's row carries the caption switch, 1 for captions and 0 for plain buttons.
        // Each call adds a row and replaces the main window, so a test should call this once.
        EXPECT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES ('000', ?)"_s,
                                 {captions ? 1 : 0}));
        m_main = std::make_unique<shell::MDIMain>(m_login, m_login, m_grade);
        m_main->setDatabase(&db());
        // Comes last because the captions follow the account's switch, which needs the database
        // set and the row written.
        m_main->toolbarCaptions().InitTbr();
        return *m_main;
    }

    wj::test::TempDir m_settings;
    shell::LoginContext m_login;
    shell::Grade m_grade;
    // Declared after the login and the grade it is built from, so it is also destroyed before
    // them.
    std::unique_ptr<shell::MDIMain> m_main;

};

// One run through the operator's whole path. Each step works on what the one before left, so the
// amounts carry through: 500 is replaced by 600, and the totals and the payroll must show 600.
TEST_P(InterfaceWindowsTest, ImportFilterReplaceAndTransferThroughTheWindows)
{
    const InterfaceDef d = payDef();
    InterfaceSite s = site();
    frmdatajk list(s);
    EXPECT_EQ(list.windowTitle(), u"数据接口管理"_s);
    ASSERT_EQ(list.lvw()->topLevelItemCount(), 1);
    EXPECT_EQ(list.lvw()->topLevelItem(0)->text(0), u"工资接口"_s);
    // The id travels with the row, so the list can get back to the definition without relying on
    // the name shown.
    EXPECT_EQ(list.lvw()->topLevelItem(0)->data(0, Qt::UserRole).toString(), d.id);
    EXPECT_EQ(list.lvw()->headerItem()->text(1), u"上次数据导入时间"_s);
    shoot(list, u"frmdatajk"_s);

    // 数据导入: the file into the grid, implied decimals applied once.
    list.cmdIn_Click();
    frmjkmain* w = list.dataWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(list.isHidden());
    // Three lines were read, but the stranger does not count.
    EXPECT_EQ(w->label(4)->text(), u"人数:2"_s);
    EXPECT_EQ(w->label(3)->text(), u"2024年5月"_s);
    EXPECT_EQ(w->SgrdMain()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), u"基本工资"_s);
    EXPECT_EQ(cell(*w, 0, 1), u"0001"_s);
    // The file has no name in it; it was found through the person's number.
    EXPECT_EQ(cell(*w, 0, 2), u"张三"_s);
    // 0012345 with two implied decimals. Applied twice, they would give 1.2345.
    EXPECT_EQ(cell(*w, 0, 3), u"123.45"_s);
    EXPECT_EQ(cell(*w, 1, 3), u"1.00"_s);
    EXPECT_FALSE(w->Combo1()->isEnabled()) << "one interface: the box is disabled";
    w->resize(900, 420);
    shoot(*w, u"frmjkmain"_s);

    // 筛选 on the name.
    messages.expectDialog(u"Frmjkfilter"_s, [](QDialog& dialog) {
        auto& f = static_cast<Frmjkfilter&>(dialog);
        // The first argument joins a row to the one before it, so it is empty for row 0.
        f.Query1()->setRow(0, QString(), u"人员姓名"_s, u"="_s, u"张三"_s);
        shoot(f, u"Frmjkfilter"_s);
        f.Command1_Click();
        // Hands back the result the dialog set itself, so a Command1_Click that did not accept
        // would show as a filter not applied.
        return f.result();
    });
    w->filter();
    EXPECT_EQ(w->data().rowCount(), 1);
    EXPECT_EQ(w->label(4)->text(), u"人数:1"_s);

    // 替换 of 奖金 under the filter's rows only, then the whole table shown again.
    messages.expectDialog(u"frmjkreplace"_s, [](QDialog& dialog) {
        auto& r = static_cast<frmjkreplace&>(dialog);
        // The two left are 基本工资 and 奖金.
        EXPECT_EQ(r.Combo1()->count(), 2) << "neither 人员编号 nor 人员姓名";
        r.Combo1()->setCurrentIndex(r.Combo1()->findText(u"奖金"_s));
        r.Text1()->setPlainText(u"600"_s);
        // The replace has a condition of its own. 0002 lies outside it and must keep its 20.
        r.Query1()->setRow(0, QString(), u"人员编号"_s, u"="_s, u"0001"_s);
        shoot(r, u"frmjkreplace"_s);
        r.Command1_Click();
        return r.result();
    });
    // This question comes after the dialog is accepted. Its answer here is Ok, not Yes, and the
    // script has to match that.
    messages.expect(u"数据替换后不可恢复，确认吗！"_s, Answer::Ok).withIcon(Icon::Question);
    w->replace();
    // Two rows again: the filter on the name no longer holds after a replace.
    ASSERT_EQ(w->data().rowCount(), 2);
    EXPECT_EQ(cell(*w, 0, 4), u"600"_s);
    EXPECT_EQ(cell(*w, 1, 4), u"20"_s);

    // 导出: the question, the totals, 完成.
    messages.expect(wj::test::containsText(u"是否继续？"_s), Answer::Yes).withIcon(Icon::Warning);
    messages.expectDialog(u"frmDataXH"_s, [](QDialog& dialog) {
        auto& x = static_cast<frmDataXH&>(dialog);
        EXPECT_EQ(x.msGrid()->textMatrix(0, 0), u"项目名"_s);
        EXPECT_EQ(x.msGrid()->textMatrix(1, 0), u"基本工资"_s);
        // The sum over both rows, 123.45 + 1.00. The bonus below is 600 + 20 = 620, so the totals
        // already include the replaced value.
        EXPECT_EQ(x.msGrid()->textMatrix(1, 1), u"124.45"_s);
        EXPECT_EQ(x.msGrid()->textMatrix(2, 1), u"620"_s);
        shoot(x, u"frmDataXH"_s);
        return int(QDialog::Accepted);
    });
    // Cleared so the comparison below sees the transfer's own begin and end, without those of
    // opening the windows.
    tasks.log.clear();
    w->BDataout();
    EXPECT_EQ(payroll(u"0001"_s, u"基本工资"_s), u"123.45"_s);
    EXPECT_EQ(payroll(u"0001"_s, u"奖金"_s), u"600"_s);
    EXPECT_EQ(payroll(u"0002"_s, u"奖金"_s), u"20"_s);
    // The interface's task stays while the transfer's runs beside it.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA0106"_s, u"end WA0106"_s}));
    EXPECT_TRUE(store->find(d.id).valueOr().dataOut.isValid());

    // Closing the data window saves its rows and closes the list, which ends the task.
    tasks.log.clear();
    // The list was hidden, not closed, when the data window opened. Its task therefore ends here
    // and not earlier.
    w->close();
    EXPECT_EQ(tasks.log, QStringList{u"end WA0307"_s});
    // The rows stored are those of the whole table, not the single one the filter had shown.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKData"_s + d.id).valueOr().toInt(), 2);
    EXPECT_TRUE(messages.verify());
}

// The list's 数据传递 writes amounts into a month calculated and summed: the
// marks go, and the main window's status bar says what is to be done.
TEST_P(InterfaceWindowsTest, ATransferThatWroteAmountsSaysTheMonthIsToBeCalculatedAndSummedAgain)
{
    // Sets the marks before the transfer; without this, finding them at 0 at the end would prove
    // nothing.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
    payDef();
    wj::test::TempDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    shell::LoginContext login;
    shell::Grade grade;
    shell::MDIMain main(login, login, grade);
    main.resize(900, 500);
    // An older text in the status bar, so the message checked below must have replaced it.
    main.statusBar()->showMessage(u"就绪"_s);
    InterfaceSite s = site();
    s.main = &main;
    frmdatajk list(s);
    // From the list the file is read and transferred without the data window. The question whether
    // to go on is not asked on this path, so the script has the totals window alone.
    list.lvw()->topLevelItem(0)->setSelected(true);
    messages.expectDialog(u"frmDataXH"_s, [](QDialog&) { return int(QDialog::Accepted); });
    list.cmdout_Click();
    EXPECT_EQ(payroll(u"0001"_s, u"奖金"_s), u"500"_s);
    // Both marks must fall, as a month's sums are no longer right once its amounts have changed.
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 5), u"0 0"_s);
    EXPECT_EQ(main.statusBar()->currentMessage(), u"工资数据已传递，本月须重新进行工资计算和汇总。"_s);
    shoot(main, u"transfer-status-bar"_s);
    list.close();
    EXPECT_TRUE(messages.verify());
}

TEST_P(InterfaceWindowsTest, TheListDeletesAndTheTotalsCancelWritesNothing)
{
    const InterfaceDef first = payDef();
    // Its file does not exist. The definition can be saved and looked at all the same, and the
    // missing file matters when an import is asked for.
    const InterfaceDef second = saved(def(u"第二"_s, SourceKind::Delimited, dir.file(u"none.txt"_s),
                                          {delimited(1, u"人员编号"_s, 1)}));
    InterfaceSite s = site();
    frmdatajk list(s);
    ASSERT_EQ(list.lvw()->topLevelItemCount(), 2);
    list.lvw()->selectAll();
    EXPECT_FALSE(list.button(u"cmdlook"_s)->isEnabled()) << "several chosen: 查看 is off";
    EXPECT_FALSE(list.button(u"cmdDel"_s)->isEnabled());
    // Selecting a row adds to the selection, so the old one has to be cleared for exactly one to
    // be chosen.
    list.lvw()->clearSelection();
    list.lvw()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(list.button(u"cmdlook"_s)->isEnabled());

    // 删除 of the first: the definition and its data table go, the other is selected.
    messages.expect(u" 确认删除当前数据接口文件？   "_s, Answer::Yes).withIcon(Icon::Question);
    list.cmdDel_Click();
    ASSERT_EQ(list.lvw()->topLevelItemCount(), 1);
    // The selection moves to the interface that is left, so the next click on 查看 has something to
    // act on.
    EXPECT_EQ(list.selectedIds(), QStringList{second.id});
    EXPECT_FALSE(db().tableExists(u"WA_JKData"_s + first.id));

    // 查看 of an interface whose file is missing shows the stored (empty) data; 导入 says the file is missing.
    list.cmdlook_Click();
    frmjkmain* w = list.dataWindow();
    ASSERT_TRUE(w);
    // The note about the header line depends on the kind of source, not on rows having been read,
    // so it stands beside a count of 0 too.
    EXPECT_EQ(w->label(4)->text(), u"人数:0"_s + frmjkmain::headerLineNote()) << "a delimited file";
    // The interface's name is put into the question. The two messages come in this order: the
    // operator agrees first, and the file is looked for afterwards.
    messages.expect(u"对第二重新导入数据吗？"_s, Answer::Ok);
    messages.expect(u" 查找不到所指定的文件  ！\n 无法正确导入"_s, Answer::Ok).withIcon(Icon::Critical);
    w->BDatain();
    // Transfer of nothing: refused before any write.
    messages.expect(wj::test::containsText(u"是否继续？"_s), Answer::Yes);
    // The refusal follows the question directly. No totals window is scripted, so one that
    // appeared would fail the test.
    messages.expect(u"第二无导出数据，导出异常！"_s, Answer::Ok).withTitle(u"数据接口"_s);
    w->BDataout();
    w->close();
    EXPECT_TRUE(messages.verify());
}

// A save can fail when the operator leaves an interface or closes the window. Both ways out must
// stop there, since going on would throw away the edits.
TEST_P(InterfaceWindowsTest, EditsThatCannotBeSavedKeepTheInterfaceAndTheWindow)
{
    const InterfaceDef pay = payDef();
    const InterfaceDef other = saved(def(u"第二"_s, SourceKind::Delimited, dir.file(u"none.txt"_s),
                                         {delimited(1, u"人员编号"_s, 1)}));
    InterfaceSite s = site();
    frmjkmain w(s, {other, pay}, true);
    // The window starts on 工资接口, the second in the box, so the switch below to index 0 is a real
    // one.
    ASSERT_EQ(w.Combo1()->currentIndex(), 1);
    // The row is put into the window's data by hand, which makes it changed and so in need of
    // saving. Here column 0 is the person's number, as the data has no running number.
    w.data().insertRow(0);
    ASSERT_TRUE(w.data().setCell(0, 0, u"0001"_s));
    ASSERT_TRUE(w.data().setCell(0, 1, u"张三"_s));
    // The working table gone from under the window: no save can succeed.
    ASSERT_TRUE(db().execute(u"DROP TABLE "_s + workingTableName()));

    // The driver's reason is shown, once on the switch and once on the close.
    messages.expect(::testing::Not(QString()), Answer::Ok).withIcon(Icon::Critical);
    messages.expect(::testing::Not(QString()), Answer::Ok).withIcon(Icon::Critical);
    // The box is moved first and the switch is then asked for, as when an operator picks an entry.
    // The two lines together may bring one message. After the failed save the box must be put back
    // to 1, or it would name an interface whose rows are not shown.
    w.Combo1()->setCurrentIndex(0);
    w.showInterface(0);
    EXPECT_EQ(w.Combo1()->currentIndex(), 1);
    EXPECT_EQ(w.data().def().id, pay.id);
    ASSERT_EQ(w.data().rowCount(), 1);
    EXPECT_EQ(w.data().displayText(0, 1), u"张三"_s);

    // close() gives false when the window refuses to go.
    EXPECT_FALSE(w.close());
    // Still marked as changed, so a later switch or close tries the save again and does not drop
    // the row.
    EXPECT_TRUE(w.data().changed());
    EXPECT_TRUE(messages.verify());
}

TEST_P(InterfaceWindowsTest, TheToolbarCaptionsFollowTheAccountsSwitch)
{
    // The account keeps plain toolbars.
    shell::MDIMain& main = mainWindow(false);
    InterfaceSite s = site();
    // Set before the data window is made, since its toolbar takes the caption setting from the
    // main window.
    s.main = &main;
    frmjkmain w(s, {payDef()}, true);
    QToolBar* toolbar = w.findChild<QToolBar*>(u"Toolbar1"_s);
    ASSERT_NE(toolbar, nullptr);
    // Collects one property of the buttons in a fixed order, so captions and hints can be held
    // against the same list. The numbers 4 and 13 are left out, and the thirteen that remain match
    // the captions one by one.
    const auto texts = [&](auto of) {
        QStringList out;
        for (int b : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15})
            out << of(w.button(b));
        return out;
    };
    const QStringList captions{u"打印"_s, u"预览"_s, u"输出"_s, u"导入"_s, u"导出"_s, u"增加"_s, u"删除"_s,
                               u"替换"_s, u"筛选"_s, u"定位"_s, u"检查"_s, u"帮助"_s, u"退出"_s};
    // A plain toolbar loses the texts of its actions, but their hints still name them.
    EXPECT_EQ(texts([](QAction* a) { return a->text(); }), QStringList(13, QString()));
    EXPECT_EQ(texts([](QAction* a) { return a->toolTip(); }), captions) << "the hints stay";
    shoot(w, u"frmjkmain-plain-toolbar"_s);

    // 文本标识 ticked on the toolbar's pop-up: LoadTbrCap gives the captions back.
    main.toolbarCaptions().MnuInit(toolbar);
    main.menuAction(u"mnuBigtbr"_s)->trigger();
    main.toolbarCaptions().ChangTbr(w, toolbar, w.SgrdMain(), nullptr, true);
    EXPECT_EQ(texts([](QAction* a) { return a->text(); }), captions);
    EXPECT_TRUE(messages.verify());
}

// The rows are put straight into the working table, so the test is about loading and showing many
// rows and not about reading a file.
TEST_P(InterfaceWindowsTest, AHundredThousandRowsOpenAtOnce)
{
    const InterfaceDef d = payDef();
    InterfaceSite s = site();
    frmjkmain w(s, {d}, true);
    const QList<DataColumn> columns = w.data().columns();
    QList<DataRow> rows;
    rows.reserve(100000);
    // The values follow the order of the columns: number, name, 基本工资, 奖金. Numbers are padded to
    // six digits, so the last is 100000. Its pay is 1000 + 99999 % 977 = 1345 with .5 behind it,
    // which the grid shows as 1345.50.
    for (int i = 0; i < 100000; ++i)
        rows << DataRow{QVariant(u"%1"_s.arg(i + 1, 6, 10, QLatin1Char('0'))), QVariant(u"人员%1"_s.arg(i + 1)),
                        QVariant(QString::number(1000 + i % 977) + u".5"_s), QVariant(QString::number(i % 300))};
    ASSERT_OK(store->insertWorking(columns, rows));
    // The window does not notice rows written behind its back; this loads them from the working
    // table and renews the count.
    w.SgrdMainlist();
    EXPECT_EQ(w.data().rowCount(), 100000);
    EXPECT_EQ(w.label(4)->text(), u"人数:100000"_s);
    EXPECT_EQ(cell(w, 99999, 1), u"100000"_s);
    EXPECT_EQ(cell(w, 99999, 3), u"1345.50"_s);
    w.resize(900, 420);
    shoot(w, u"frmjkmain_100000"_s);
}

// A delimited file's first line is its header: the count says it was not imported.
TEST_P(InterfaceWindowsTest, ADelimitedFilesCountSaysItsHeaderLineWasNotImported)
{
    // The first line looks like data on purpose. It is skipped all the same, because a delimited
    // file's first line is taken as the header whatever it says.
    const InterfaceDef d = saved(def(u"奖金接口"_s, SourceKind::Delimited,
                                     gbkFile(u"bonus.csv"_s, u"0001,5\n0002,7\n"_s),
                                     {delimited(1, u"人员编号"_s, 1), delimited(2, u"奖金"_s, 2)}));
    InterfaceSite s = site();
    frmjkmain w(s, {d}, false);
    ASSERT_EQ(w.data().rowCount(), 1) << "0001 is the header line";
    EXPECT_EQ(cell(w, 0, 1), u"0002"_s);
    const QString count = w.label(4)->text();
    EXPECT_TRUE(count.startsWith(u"人数:1"_s)) << count.toStdString();
    // The operator can see from this why two lines gave one person.
    EXPECT_TRUE(count.contains(u"第一行为标题行，未导入"_s)) << count.toStdString();
    w.resize(900, 300);
    shoot(w, u"frmjkmain-delimited-count"_s);

    // A row added keeps the note beside the new count.
    w.SgrdMain()->setCurrentIndex(w.SgrdMain()->model()->index(0, 1));
    w.BAddpsn();
    EXPECT_EQ(w.label(4)->text(), u"人数:2"_s + frmjkmain::headerLineNote());
}

// Every text of a column is shown whole: cells of the first rows and the header.
void expectWhole(const QAbstractItemView& view, const QHeaderView& header, int column, int columnWidth)
{
    // The caller passes the width because a tree and a table each have a columnWidth of their own,
    // which the common base class lacks. Header and cells are measured in their own fonts. The
    // width must be greater than the text, as an equal one would leave no room for a margin.
    const QAbstractItemModel& model = *view.model();
    const QString title = model.headerData(column, Qt::Horizontal).toString();
    EXPECT_GT(columnWidth, QFontMetrics(header.font()).horizontalAdvance(title)) << title.toStdString();
    for (int r = 0; r < model.rowCount(); ++r) {
        const QString text = model.index(r, column).data().toString();
        EXPECT_GT(columnWidth, view.fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
}

// Long names and filled times are used because short or empty ones would fit into almost any
// column and prove little.
TEST_P(InterfaceWindowsTest, TheListAndTheDataWindowShowTheirTextsWhole)
{
    InterfaceDef d = def(u"工资接口"_s, SourceKind::FixedWidth, gbkFile(u"pay.txt"_s, u"00010012345  500\n"_s),
                         {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2)});
    // Set before saving, so the list reads the long name back from the store.
    d.operatorName = u"欧阳娜娜娜娜"_s;
    d = saved(d);
    ASSERT_OK(store->setDataIn(d.id, QDateTime(QDate(2024, 5, 20), QTime(9, 30))));
    ASSERT_OK(store->setDataOut(d.id, QDateTime(QDate(2024, 5, 21), QTime(16, 5))));
    InterfaceSite s = site();
    frmdatajk list(s);
    // Shown before measuring, so the columns and the viewport have the sizes the layout gives
    // them.
    list.show();
    QTreeWidget* lvw = list.lvw();
    ASSERT_EQ(lvw->topLevelItemCount(), 1);
    int columns = 0;
    for (int c = 0; c < lvw->columnCount(); ++c) {
        SCOPED_TRACE(c);
        expectWhole(*lvw, *lvw->header(), c, lvw->columnWidth(c));
        columns += lvw->columnWidth(c);
    }
    // Wide columns alone would pass the check above, so their sum is held against the visible
    // width as well.
    EXPECT_LE(columns, lvw->viewport()->width()) << "no sideways scrolling";
    shoot(list, u"frmdatajk-fit"_s);

    // A number and a name as long as their columns take.
    frmjkmain w(s, {d}, true);
    const QList<DataColumn> dataColumns = w.data().columns();
    // Three values for three columns: number, name and 基本工资. This definition has no bonus.
    QList<DataRow> rows{DataRow{QVariant(u"1234567890"_s), QVariant(u"欧阳娜娜娜娜娜娜"_s), QVariant(u"1.00"_s)}};
    ASSERT_OK(store->insertWorking(dataColumns, rows));
    w.SgrdMainlist();
    w.resize(900, 300);
    w.show();
    // Starts at 1, past the running number.
    for (int c = 1; c < w.SgrdMain()->model()->columnCount(); ++c) {
        SCOPED_TRACE(c);
        expectWhole(*w.SgrdMain(), *w.SgrdMain()->horizontalHeader(), c, w.SgrdMain()->columnWidth(c));
    }
    shoot(w, u"frmjkmain-fit"_s);
}

// 退出 inside the main window closes the frame with the window: no empty frame stays.
TEST_P(InterfaceWindowsTest, ExitClosesTheDataWindowsFrame)
{
    shell::MDIMain& main = mainWindow(true);
    InterfaceSite s = site();
    s.main = &main;
    // The definition is saved before the list is made, so the list finds it on loading.
    payDef();
    frmdatajk list(s);
    list.cmdlook_Click();
    frmjkmain* w = list.dataWindow();
    ASSERT_TRUE(w);
    // A QPointer turns null when its object is deleted, which is how the check below can ask about
    // the frame without touching freed memory.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(main.mdiArea()->subWindowList().contains(frame.data()));
    main.resize(900, 500);
    main.show();
    shoot(main, u"frmjkmain-in-main"_s);

    // Button 15 is 退出, the last in the toolbar.
    w->button(15)->trigger();
    // An object given to deleteLater goes when its deferred delete event is handled. No event loop
    // is running here, so those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "the frame went with the window";
    EXPECT_TRUE(list.dataWindow() == nullptr);
    // The list was hidden behind the data window; its frame must not stay behind either.
    for (QMdiSubWindow* left : main.mdiArea()->subWindowList())
        EXPECT_NE(left->windowTitle(), u"数据接口管理"_s);
    shoot(main, u"frmjkmain-exited"_s);
    EXPECT_TRUE(messages.verify());
}

// The totals window with a print control that records instead of printing.
class PrintingDataXH final : public frmDataXH
{
public:
    using frmDataXH::frmDataXH;
    // The window reaches its print control through this virtual method, so overriding it is enough
    // to keep a test from the printer.
    print::PrintControl& RTPrn1() override { return control; }
    // Open to the test, which reads the number of previews from it.
    shell::test::ControlDouble control;
};

TEST_P(InterfaceWindowsTest, TheTotalsWindowPreviewsItsGridOnPrintTable6)
{
    // Takes the table's definition from the suite's own schema, so the test does not keep a copy
    // that could drift from it. The table must exist before the seeding below.
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"printex"_s) {
            ASSERT_TRUE(db().createTable(t));
        }
    ASSERT_OK(shell::PrintStore::seedPrintex(db()));
    // A second database in memory takes the rows prepared for printing, apart from the account's
    // data.
    db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(u":memory:"_s));
    shell::test::RecordingNotifier notes;
    shell::PrintRun print(
        db(), temp, notes, [] { return shell::PrintRunInfo{u"demo"_s, u"演示单位"_s}; }, [] { return u"demo"_s; });
    // The print path may show messages that are not the subject here. They are answered with 取消,
    // and this test does not verify the script at its end.
    messages.allowUnexpectedMessages(Answer::Cancel);

    TransferPlan plan;
    // The totals are filled in by hand, as the window shows a plan and needs no interface or
    // import for it.
    plan.totals = {{u"基本工资"_s, u"1234.5"_s}, {u"奖金"_s, u"500"_s}};
    PrintingDataXH totals(plan, &print);
    // Row 0 is the grid's header, so the second total is in row 2.
    EXPECT_EQ(totals.msGrid()->textMatrix(2, 1), u"500"_s);
    totals.findChild<QPushButton*>(u"Command1"_s)->click();
    EXPECT_EQ(totals.control.previews, 1);
    // The header row is read back from the temporary database, which shows what was made ready for
    // the preview and not just that one was asked for.
    const QList<shell::PrintHeaderRow> rows = shell::PrintStore::readHeaderRows(temp);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].strtop, u"工资事务打印标志"_s);
    // Rejected is also the value a dialog starts with, so this shows that 打印 did not accept the
    // totals and set off the transfer.
    EXPECT_EQ(totals.result(), QDialog::Rejected) << "打印 neither confirms nor cancels";
    shoot(totals, u"frmDataXH-print"_s);
}

WJ_INSTANTIATE_DB_TEST(InterfaceWindowsTest);

} // namespace
} // namespace wj::closing::test
