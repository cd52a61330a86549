/*
 * Drives the personnel list and the dialogs it opens against a seeded database, and checks both
 * what the windows show and what ends up in the tables. The fixture lends each list its own login,
 * category, task gate, rights and print objects, so a case changes those members to set the scene,
 * before opening the list or while a card is up. Modal steps do not wait for a user: messages,
 * file choices and dialogs are scripted in advance, and the person card is handed to a callback
 * that plays the clerk. Expectations have to be queued before the call that triggers them, and
 * verify() afterwards shows whether they were met. The department picker is the exception: it is
 * built from plain lists and needs no database.
 */
#include "shell/ui/windowhelpers.h"
#include "personnel/tests/personnelfixture.h"
#include "personnel/ui/frmpersonitem.h"
#include "personnel/ui/frmdeppsnref.h"
#include "personnel/ui/frmpsncopy.h"
#include "personnel/ui/frmpsncz.h"
#include "personnel/ui/frmpsnfilter.h"
#include "personnel/ui/frmpsnmultisel.h"
#include "personnel/ui/frmpsnreplace.h"
#include "platform/ui/suitequerybuilder.h"
#include "personnel/ui/frmimportreport.h"
#include "personnel/ui/frmpsnrecord.h"
#include "platform/text/gbktext.h"
#include "platform/ui/calendardialog.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/personlocate.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/tests/printdoubles.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/frmpersonlocate_c.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "testsupport/logcapture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/otherprogram.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QStyle>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

namespace wj::personnel::test {
namespace {

using wj::test::ScriptedMessageService;
using Answer = ui::MessageService::Answer;

// Takes the notices of the print run so that none reaches the screen; only the text is kept, the
// icon and the third argument are dropped.
class Notes final : public shell::Notifier
{
public:
    void notify(const QString& text, Icon, const QString&) override { texts << text; }
    QStringList texts;
};

// Stands in for the program's task control. Begins and ends go into one shared log, so a case can
// compare the exact nesting of tasks and not just how many there were.
class Gate final : public shell::TaskGate
{
public:
    // The attempt is logged before the refusal is looked up, so a refused task still leaves its
    // "begin" line, but no "end" should follow it. An id is refused as long as it stands in the
    // refused list; with the list empty each task starts.
    bool TaskBegin(const QString& id) override
    {
        log << u"begin "_s + id;
        return !refused.contains(id);
    }
    bool TaskEnd(const QString& id) override
    {
        log << u"end "_s + id;
        return true;
    }
    // Rights are granted throughout; what an operator may see is steered by the fixture's two
    // authorisation lists instead.
    bool HasRight(const QString&) override { return true; }
    QStringList log;
    QStringList refused;
};

// The list with a print control that records instead of printing.
class ListUnderTest final : public frmPsnrecord
{
public:
    using frmPsnrecord::frmPsnrecord;
    // The double is a member of this derived class, so it does not exist yet while the base
    // constructor runs, and the override is not in force then either. Work with the print control
    // therefore belongs in load(), which openList calls on the finished object.
    print::PrintControl& RTPrn1() override { return control; }
    shell::test::ControlDouble control;
};

// Common ground of the database cases: three persons in category 001 for March 2025, three
// employees who are not yet among them, and the services the list asks for. The list gets pointers
// to these members, so a list must not outlive the fixture; the cases keep theirs in local
// variables.
class WindowTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, not from
        // this one. Without this check the lines below would go on with a database that may not
        // have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Just the print settings table is taken from the account tables here; cases that need the
        // employee tables create those themselves. It has to exist before the seeding that
        // follows.
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"printex"_s)
                ASSERT_TRUE(db().createTable(t));
        const Status seeded = shell::PrintStore::seedPrintex(db());
        ASSERT_TRUE(seeded.ok()) << seeded.error().text().toStdString();
        ASSERT_TRUE(m_temp.open(u":memory:"_s));
        // The print run is given the temporary database and the notifier. Both are declared ahead
        // of m_print, so they are built before it and destroyed after it; keep that order when
        // adding members.
        m_print = std::make_unique<shell::PrintRun>(
            db(), m_temp, m_notes, [] { return shell::PrintRunInfo{u"演示"_s, u"演示单位"_s}; },
            [] { return u"demo"_s; });
        // One employee in department 01 and two in 02. The uneven split lets a picker case tell a
        // filtered list (2 names) from the full one (3 names).
        run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode) VALUES ('E1', '周一', '01'), "
            "('E2', '吴二', '02'), ('E3', '郑三', '02')"_s);

        // The working month is March and the last closed month is February, so the month is open
        // and the list may be edited. Setting iLastMonth to 3 closes it, and setting giMonth to 4
        // gives a month without persons.
        m_login.giBizYear = 2025;
        m_login.giBizMonth = 3;
        m_login.giBizDay = 20;
        m_login.giAccYear = 2025;
        m_login.giPeriod = 3;
        m_login.giMonth = 3;
        m_grade.cWjGradeNum = u"001"_s;
        m_grade.cWjGradeName = u"正式工"_s;
        // Person numbers are four characters long. Employee code E1 is therefore filled up to 00E1
        // when it is taken over as a person number, and a typed 12345 does not fit.
        m_grade.iPsn_len = 4;
        m_grade.iLastMonth = 2;
    }

    // Opens a list the way the shell would, with the fixture's services. The main window is
    // optional and is needed only where the toolbar's caption menu takes part; a caller that
    // passes one must declare it before the list, so that it is destroyed later.
    std::unique_ptr<ListUnderTest> openList(bool expectLoaded = true, shell::MDIMain* main = nullptr)
    {
        frmPsnrecord::Services s;
        s.main = main;
        s.db = &db();
        s.grade = &m_grade;
        s.login = &m_login;
        s.tasks = &m_gate;
        s.print = m_print.get();
        s.lock = &m_lock;
        // The lists are read at the moment the window asks, not copied here. A case can therefore
        // change m_depts or m_items while a card is open and the next check sees the new rights.
        s.authList = [this](bool depts) { return depts ? m_depts : m_items; };
        s.pageEdit = [this](const shell::PersonPageEditRequest& r) { pageEdits << r; };
        // Takes the place of showing the card modally: the callback works on the live card and its
        // return value goes back to the list as the outcome. With no callback set the card counts
        // as closed at once with 0.
        s.showCard = [this](frmpersonitem& card) { return onCard ? onCard(card) : 0; };
        auto list = std::make_unique<ListUnderTest>(std::move(s));
        list->resize(900, 500);
        // A non-fatal check, because the ASSERT macros can be used only in functions returning
        // void. A list that failed to load is still returned, with the failure recorded.
        EXPECT_EQ(list->load(), expectLoaded);
        return list;
    }

    // Reads one column from row 1 downwards, since row 0 holds the headings. An empty list still
    // has one blank line, so it gives a list with one empty text and not an empty list.
    static QStringList column(frmPsnrecord& w, int col)
    {
        QStringList out;
        for (int r = 1; r < w.MFPsnGrid()->rows(); ++r)
            out << w.MFPsnGrid()->textMatrix(r, col);
        return out;
    }
    template <class T>
    static T* child(QWidget& w, const QString& name)
    {
        // The lookup goes by object name and type together, so a widget that changed its class is
        // reported as well as one that was renamed. The name is put into the message, because the
        // null pointer alone would not tell which one was wanted.
        T* c = w.findChild<T*>(name);
        EXPECT_TRUE(c) << name.toStdString();
        return c;
    }
    // Typing, one character at a time, as the field's validator sees it.
    static void type(QLineEdit* e, const QString& text)
    {
        // Each character is judged on its own: a refused one drops out while those around it stay.
        // Inserted as a whole, the text would be accepted or refused in one piece, and "1#工资"
        // could not end as "1工".
        for (const QChar c : text)
            e->insert(QString(c));
    }
    static void press(QWidget* w, int key = Qt::Key_Return)
    {
        // The event lives on the stack, so it is sent and handled before this function returns;
        // posting it would need a heap object that the event queue could own. Only the press is
        // sent, without a release.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // Answers messages, files and dialogs from a script instead of blocking on a modal loop. It is
    // not passed to the windows, so being alive during the case is what makes it answer.
    ScriptedMessageService m_messages;
    Notes m_notes;
    Gate m_gate;
    FakeLock m_lock;
    db::SuiteDatabase m_temp;
    std::unique_ptr<shell::PrintRun> m_print;
    shell::LoginContext m_login;
    shell::Grade m_grade;
    shell::AuthList m_depts = shell::AuthList::all();
    shell::AuthList m_items = shell::AuthList::all();
    QList<shell::PersonPageEditRequest> pageEdits;
    // Assign it before calling Addpsn or Editpsn. It runs inside that call, so references to the
    // case's local variables are still valid.
    std::function<int(frmpersonitem&)> onCard;
};

// 文本标识 from the toolbar's pop-up switches this window's captions at once.
TEST_P(WindowTest, TheToolbarCaptionsSwitchAtOnce)
{
    wj::test::TempDir settings;
    // Sends settings written from now on to a temporary folder, so that switching the captions
    // neither reads nor changes those of the user running the tests. It affects only QSettings
    // objects created later, hence its place ahead of the main window.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // The 1 goes with a toolbar that starts with captions; the next case stores 0 and starts with
    // plain buttons. The row must be there and the database set before InitTbr is called.
    run(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES ('000', 1)"_s);
    shell::MDIMain main(m_login, m_login, m_grade);
    main.setDatabase(&db());
    main.toolbarCaptions().InitTbr();
    QStringList shown;
    // Replaces the popping up of the menu, which would wait for a click: the runner notes which
    // menu came and triggers its entry itself. A failed ASSERT in here leaves only the lambda, so
    // the count of menus at the end is checked as well.
    main.setPopupRunner([&shown](QMenu& menu, const QPoint&) {
        shown << menu.objectName();
        QAction* tick = menu.findChild<QAction*>(u"mnuBigtbr"_s);
        ASSERT_TRUE(tick);
        tick->trigger();
    });
    auto w = openList(true, &main);
    QToolBar* bar = w->Toolbar1();
    ASSERT_TRUE(shell::ClsChangeTbr::hasCaption(bar));
    // A right press near the corner of the bar, sent directly. It needs the global position too,
    // since a pop-up menu is placed in screen coordinates. The same press serves both ways,
    // because the menu entry toggles the captions.
    const auto rightPressWithTheTick = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
    };
    w->show();
    QApplication::processEvents();
    rightPressWithTheTick();
    QApplication::processEvents();
    EXPECT_FALSE(shell::ClsChangeTbr::hasCaption(bar));
    // The switch has to reach the login data as well as the buttons, so both are checked after
    // each press.
    EXPECT_FALSE(m_login.gbTbrText);
    wj::test::screenshot(*w, u"personnel-list-plain-toolbar"_s);
    rightPressWithTheTick();
    QApplication::processEvents();
    EXPECT_TRUE(shell::ClsChangeTbr::hasCaption(bar));
    EXPECT_TRUE(m_login.gbTbrText);
    wj::test::screenshot(*w, u"personnel-list-captions-again"_s);
    // Each press brought the caption menu once.
    EXPECT_EQ(shown, (QStringList{u"popper9"_s, u"popper9"_s}));
}

// A list opened with plain buttons makes room for the captions 文本标识 brings,
// and gives it back when they go: nothing of them is cut off or covered.
TEST_P(WindowTest, TheToolbarMakesRoomForTheCaptionsItGets)
{
    wj::test::TempDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    run(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES ('000', 0)"_s);
    shell::MDIMain main(m_login, m_login, m_grade);
    main.setDatabase(&db());
    main.toolbarCaptions().InitTbr();
    // The entry is triggered without opening a menu; this case looks only at the layout that
    // follows from the switch.
    main.setPopupRunner([](QMenu& menu, const QPoint&) { menu.findChild<QAction*>(u"mnuBigtbr"_s)->trigger(); });
    auto w = openList(true, &main);
    w->show();
    QApplication::processEvents();
    QToolBar* bar = w->Toolbar1();
    ASSERT_FALSE(shell::ClsChangeTbr::hasCaption(bar));
    // Pending events are processed before returning, because the new layout is worked out only
    // when they are handled. Measuring straight after the press would still find the old heights.
    const auto toggle = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QApplication::processEvents();
    };
    // Checks the stack of toolbar, band and grid from top to bottom. With a bar at y 0 that is 60
    // pixels high, the band has to start between 60 and 62; a band 30 high starting at 60 lets the
    // grid start at 89 or lower, one pixel of shared border being allowed.
    const auto roomy = [&](const char* when) {
        // A bar lower than its size hint would cut off the captions, even if the widgets below
        // were placed correctly.
        EXPECT_GE(bar->height(), bar->sizeHint().height()) << when;
        QWidget* band = w->findChild<QWidget*>(u"Picture1"_s);
        ASSERT_TRUE(band);
        EXPECT_GE(band->y(), bar->y() + bar->height()) << when << ": the band below starts under the toolbar";
        EXPECT_LE(band->y(), bar->y() + bar->height() + 2) << when << ": and leaves no gap";
        EXPECT_GE(w->MFPsnGrid()->y(), band->y() + band->height() - 1) << when;
    };
    roomy("plain at the start");
    toggle();
    ASSERT_TRUE(shell::ClsChangeTbr::hasCaption(bar));
    roomy("captions on");
    wj::test::screenshot(*w, u"personnel-list-captions-on"_s);
    toggle();
    ASSERT_FALSE(shell::ClsChangeTbr::hasCaption(bar));
    roomy("captions off again");
}

TEST_P(WindowTest, ListShowsTheMonthsPersons)
{
    auto list = openList();
    EXPECT_EQ(list->windowTitle(), u"人员档案-(工资类别：001 正式工)"_s);
    EXPECT_TRUE(list->FrmVisible);
    EXPECT_EQ(list->Label2()->text(), u"总人数：3"_s);
    // Columns 0 to 8 are fixed and the additional fields of the category follow, here two of them
    // in columns 9 and 10.
    EXPECT_EQ(list->MFPsnGrid()->cols(), 11);
    EXPECT_EQ(list->MFPsnGrid()->textMatrix(0, 10), u"身份证号"_s);
    EXPECT_EQ(column(*list, 2), (QStringList{u"张三"_s, u"李四"_s, u"王五"_s}));
    // One column carries two facts: whether pay is stopped, and whether the person was transferred
    // out. For 王五 the transfer is shown in place of yes or no.
    EXPECT_EQ(column(*list, 7), (QStringList{u"否"_s, u"是"_s, u"调出"_s}));
    // Column widths are given in twips, 1440 to the inch, so 1950 does not depend on the screen's
    // resolution.
    EXPECT_EQ(list->MFPsnGrid()->colWidth(0), 1950);
    EXPECT_EQ(list->button(u"edit"_s)->text(), u"修改"_s);
    EXPECT_TRUE(list->button(u"add"_s)->isEnabled());
    QStringList tips;
    // Separators are actions too and would put entries without a meaning of their own among the
    // tips. The order of the remaining tips is the order of the buttons.
    for (QAction* a : list->Toolbar1()->actions())
        if (!a->isSeparator())
            tips << a->toolTip();
    EXPECT_EQ(tips, (QStringList{u"打印"_s, u"打印预览"_s, u"数据输出"_s, u"数据导入"_s, u"数据导出"_s, u"增加人员"_s,
                                 u"批量从职员档案中引入人员"_s, u"人员信息修改"_s, u"删除人员"_s, u"数据替换"_s,
                                 u"数据筛选"_s, u"人员/部门定位"_s, u"帮助"_s, u"退出"_s}));
    list->show();
    QApplication::processEvents();
    wj::test::screenshot(*list, u"personnel-list"_s);

    // Closing gives the list's task back.
    list->close();
    // Closing does not destroy the list, which still belongs to the local pointer, so its flag can
    // be read afterwards.
    EXPECT_FALSE(list->FrmVisible);
    EXPECT_EQ(m_gate.log.last(), u"end WA0301"_s);
}

// Ten-digit person numbers are listed whole: the number column gives way to
// them (never narrower than its 1200 twips), the others keep their widths.
TEST_P(WindowTest, TenDigitNumbersAreListed)
{
    // Both tables get the same prefix, as a person's rows in them belong together by number.
    // '202500' in front of '0001' gives 2025000001, ten digits.
    for (const QString& table : {u"WA_psn"_s, u"WA_WjData"_s})
        run(u"UPDATE "_s + table + u" SET cPsn_Num = '202500' || cPsn_Num"_s);
    m_grade.iPsn_len = 10;
    auto list = openList();
    list->show();
    QApplication::processEvents();
    EXPECT_EQ(column(*list, 1), (QStringList{u"2025000001"_s, u"2025000002"_s, u"2025000003"_s}));
    ui::FlexGrid* grid = list->MFPsnGrid();
    // The cell may carry a font of its own, so the width is measured with that and the grid's font
    // is only the fallback. Model rows start at the first line of data: model row 0 is grid row 1.
    const QVariant font = grid->model()->data(grid->model()->index(0, 1), Qt::FontRole);
    const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : grid->font());
    // The space Qt's item views leave on each side of a cell's text. It is counted twice below,
    // since a text that fits only without its margins would be drawn shortened.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    EXPECT_LE(metrics.horizontalAdvance(u"2025000001"_s) + 2 * margin, grid->columnWidth(1));
    // 1200 twips are 80 pixels at 96 dpi. The number column may only grow from there, and the name
    // column beside it must keep exactly that width.
    EXPECT_GE(grid->colWidth(1), 1200);
    EXPECT_EQ(grid->colWidth(2), 1200);
    wj::test::screenshot(*list, u"personnel-list-ten-digits"_s);
}

TEST_P(WindowTest, ClosedMonthAndSummaryCategoryAreReadOnly)
{
    // Two separate reasons make the list read-only: category 001 with its month already closed (3
    // of 3), and category 998 although its month is still open (2 of 3). Testing them one at a
    // time keeps one from hiding the other.
    for (const auto& [category, lastMonth] : {std::pair{u"001"_s, 3}, std::pair{u"998"_s, 2}}) {
        m_grade.cWjGradeNum = category;
        m_grade.iLastMonth = lastMonth;
        // The persons are moved into category 998 so that its list is not empty. They are moved
        // back after the loop, because the card opened there belongs to category 001 and an empty
        // list opens no card.
        if (category == u"998"_s) {
            run(u"UPDATE WA_WjData SET cWjGradeNum = '998'"_s);
            run(u"UPDATE WA_psn SET cWjGradeNum = '998'"_s);
        }
        auto list = openList();
        // Buttons that write are off, and those that only read stay usable. The edit button stays
        // too, but turns into one for viewing.
        for (const QString& key : {u"add"_s, u"batchadd"_s, u"del"_s, u"replace"_s, u"In"_s})
            EXPECT_FALSE(list->button(key)->isEnabled()) << key.toStdString();
        for (const QString& key : {u"out"_s, u"filter"_s, u"locate"_s, u"print"_s})
            EXPECT_TRUE(list->button(key)->isEnabled()) << key.toStdString();
        EXPECT_EQ(list->button(u"edit"_s)->text(), u"查看"_s);
        EXPECT_EQ(list->button(u"edit"_s)->toolTip(), u"人员信息查看"_s);
        // Captions taken by the switch and given back say 查看 again.
        for (QAction* a : list->Toolbar1()->actions())
            a->setText(QString());
        list->LoadTbrCap();
        EXPECT_EQ(list->button(u"edit"_s)->text(), u"查看"_s);
    }
    m_grade.cWjGradeNum = u"001"_s;
    run(u"UPDATE WA_psn SET cWjGradeNum = '001'"_s);
    run(u"UPDATE WA_WjData SET cWjGradeNum = '001'"_s);
    m_grade.iLastMonth = 3;
    auto list = openList();
    bool shown = false;
    onCard = [&](frmpersonitem& card) {
        shown = true;
        EXPECT_TRUE(card.readOnly());
        EXPECT_FALSE(child<QPushButton>(card, u"cmdOK"_s)->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(card, u"txtName"_s)->isReadOnly());
        EXPECT_FALSE(child<QComboBox>(card, u"Cbodep"_s)->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(card, u"chkTax"_s)->isEnabled());
        for (const QString& button : {u"cmdPsnCZ"_s, u"cmdInDate"_s, u"cmdOutDate"_s, u"cmdData"_s})
            EXPECT_FALSE(child<QPushButton>(card, button)->isEnabled()) << button.toStdString();
        EXPECT_EQ(child<QLineEdit>(card, u"txtName"_s)->text(), u"张三"_s);
        card.show();
        QApplication::processEvents();
        wj::test::screenshot(card, u"personnel-card-readonly"_s);
        return 0;
    };
    list->Editpsn();
    // The checks on the card sit inside the callback and would pass unnoticed if it never ran; the
    // flag rules that out.
    EXPECT_TRUE(shown);
}

TEST_P(WindowTest, AddingShowsTheNewPersonAtOnceAndPreparesTheNext)
{
    // Sets the length of the account beginning carried from one person to the next at this bank:
    // of 95580001 the first 4 characters, 9558, are filled in for the next one.
    run(u"INSERT INTO AccInformation (cSysID, cID, cCaption, cName, cDefault) VALUES ('WA', '90', '带出长度', '建设银行', '4')"_s);
    auto list = openList();
    QStringList countsDuringCard;
    onCard = [&](frmpersonitem& card) {
        EXPECT_FALSE(child<QPushButton>(card, u"cmdFirst"_s)->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(card, u"chkStop"_s)->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(card, u"Txtoutdata"_s)->isEnabled());
        // -1 means no department is chosen yet. A new person must not get one by default.
        EXPECT_EQ(child<QComboBox>(card, u"Cbodep"_s)->currentIndex(), -1);
        card.show();
        QApplication::processEvents();
        wj::test::screenshot(card, u"personnel-card-basic"_s);
        child<QLineEdit>(card, u"txtNum"_s)->setText(u"0010"_s);
        // The quote would end a text literal if the name were pasted into an SQL statement.
        // Reading O'Neil back from the table shows that it was stored whole.
        child<QLineEdit>(card, u"txtName"_s)->setText(u"O'Neil"_s);
        child<QComboBox>(card, u"Cbodep"_s)->setCurrentIndex(1);
        child<QComboBox>(card, u"Cbobank"_s)->setCurrentText(u"建设银行"_s);
        child<QLineEdit>(card, u"Txtaccount"_s)->setText(u"95580001"_s);
        // The first additional field in display order is stored in column M2, so the place on the
        // card and the number in the column name are not the same thing.
        card.textM()[0]->setText(u"138"_s);
        card.cmdOK_Click();
        // Read while the card is still open: the three seeded persons fill rows 1 to 3, so the new
        // one has to be in row 4. The caption at this moment has an ASCII colon, and the one after
        // the card is closed a full-width one; both texts are compared exactly.
        countsDuringCard << list->Label2()->text() << list->MFPsnGrid()->textMatrix(4, 2);
        // The card stays for the next person, with the bank's account carried.
        EXPECT_TRUE(child<QLineEdit>(card, u"txtNum"_s)->text().isEmpty());
        EXPECT_EQ(child<QComboBox>(card, u"Cbodep"_s)->currentText(), u"销售部"_s);
        EXPECT_EQ(child<QLineEdit>(card, u"Txtaccount"_s)->text(), u"9558"_s);
        // The first bank entry stands for no bank and empties the account. Choosing the bank again
        // brings the carried beginning back, so it depends on the bank and not on what the field
        // held before.
        child<QComboBox>(card, u"Cbobank"_s)->setCurrentIndex(0);
        EXPECT_TRUE(child<QLineEdit>(card, u"Txtaccount"_s)->text().isEmpty());
        child<QComboBox>(card, u"Cbobank"_s)->setCurrentText(u"建设银行"_s);
        EXPECT_EQ(child<QLineEdit>(card, u"Txtaccount"_s)->text(), u"9558"_s);
        return 0;
    };
    list->Addpsn();
    EXPECT_EQ(countsDuringCard, (QStringList{u"总人数:4"_s, u"O'Neil"_s}));
    EXPECT_EQ(list->Label2()->text(), u"总人数：4"_s);
    EXPECT_EQ(value(u"SELECT cPsn_Name FROM WA_psn WHERE cPsn_Num = '0010'"_s).toString(), u"O'Neil"_s);
    EXPECT_EQ(value(u"SELECT M2 FROM WA_psn WHERE cPsn_Num = '0010'"_s).toString(), u"138"_s);
    // The tasks nest, with WA03013 outside and WA03011 inside, and are given back in reverse
    // order. A missing end would leave the task held after the card is gone.
    EXPECT_EQ(m_gate.log, (QStringList{u"begin WA03013"_s, u"begin WA03011"_s, u"end WA03011"_s, u"end WA03013"_s}));
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, SavingTheLastPersonShowsTheFirstThenMovesOn)
{
    auto list = openList();
    // Starts on the last person, so that the save has nobody to move on to and must go round to
    // the first.
    list->MFPsnGrid()->setRow(3);
    QStringList shown;
    onCard = [&](frmpersonitem& card) {
        auto* name = child<QLineEdit>(card, u"txtName"_s);
        shown << name->text();
        EXPECT_FALSE(card.nextButton()->isEnabled());
        EXPECT_FALSE(card.lastButton()->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(card, u"chkOut"_s)->isChecked());
        // Unticking is the change to be saved. The question is scripted after it and before the
        // click, because the click shows the message at once.
        child<QCheckBox>(card, u"chkOut"_s)->setChecked(false);
        m_messages.expect(u"    写入该人员档案信息吗？"_s, Answer::Ok).withTitle(u"人员档案"_s);
        card.cmdOK_Click();
        shown << name->text();
        EXPECT_FALSE(card.firstButton()->isEnabled());
        card.cmdNext_Click();
        shown << name->text();
        card.cmdNext_Click();
        shown << name->text();
        return 0;
    };
    list->Editpsn();
    // The names follow the card: 王五 on opening, 张三 after the save, then 李四 and 王五 by two steps
    // forward. The middle check on the first button confirms that the card really is at the start
    // and does not merely show that name.
    EXPECT_EQ(shown, (QStringList{u"王五"_s, u"张三"_s, u"李四"_s, u"王五"_s}));
    EXPECT_EQ(value(u"SELECT bDCBZ FROM WA_WjData WHERE cPsn_Num = '0003' AND iMonth = 3"_s).toInt(), 0);
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, FilterThatNoLongerMatchesClosesTheCard)
{
    auto list = openList();
    // The condition is set directly and the list is then filled again, which avoids going through
    // the filter dialog. It matches on equality, so the longer name saved below no longer meets
    // it.
    list->RS_Psn().SqlPsnfilter.condition =
        db::Condition::compare(u"WA_Psn.cpsn_name"_s, db::CompareOp::Equal, u"李四"_s);
    list->MFPsnGridlist();
    ASSERT_EQ(list->Label2()->text(), u"总人数：1"_s);
    // QDialog::Rejected is 0, so the start value of -1 tells a card that was closed with it from a
    // callback that never ran.
    int result = -1;
    onCard = [&](frmpersonitem& card) {
        child<QLineEdit>(card, u"txtName"_s)->setText(u"李四四"_s);
        m_messages.expect(u"    写入该人员档案信息吗？"_s, Answer::Ok);
        m_messages.expect(u"当前筛选条件已无人员信息！"_s, Answer::Ok).withTitle(u"人员档案"_s);
        card.cmdOK_Click();
        // The result has to be taken here, as the card is reachable only inside the callback. By
        // now the save has found no person left and has closed the card on its own.
        result = card.result();
        EXPECT_FALSE(card.saving());
        return 0;
    };
    list->Editpsn();
    EXPECT_EQ(result, int(QDialog::Rejected));
    // The card closing itself must give back both tasks just as an ordinary close does.
    EXPECT_EQ(m_gate.log, (QStringList{u"begin WA03013"_s, u"begin WA03011"_s, u"end WA03011"_s, u"end WA03013"_s}));
    EXPECT_EQ(list->Label2()->text(), u"总人数：0"_s);
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, CardFieldsAndTheirRules)
{
    run(u"DELETE FROM WA_PsnMsg"_s);
    // Number and order are the same for all twelve, so field n stands at index n - 1 of the card's
    // lists.
    for (int n = 1; n <= 12; ++n)
        run(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (?, ?, ?)"_s,
            QVariantList{n, QString(u"字段"_s + QString::number(n)), n});
    auto list = openList();
    onCard = [&](frmpersonitem& card) {
        card.show();
        // Twelve fields: the panel is taller than its view and scrolls.
        if (card.textM().size() != 12) {
            ADD_FAILURE() << card.textM().size() << " additional fields";
            return 0;
        }
        EXPECT_EQ(card.labelM()[0]->text(), u"字段1："_s);
        EXPECT_FALSE(card.scrollBar()->isHidden());
        card.scrollBar()->setValue(2);
        // Two scroll steps move the panel up by 720 twips, 360 for each; at 96 dpi that is y =
        // -48. The conversion uses the card's own dpi, so the check holds on other screens too.
        EXPECT_EQ(card.fieldPanel()->y(), -ui::FlexGrid::twipsToPixels(720, card.logicalDpiY()));
        child<QTabWidget>(card, u"SSTab1"_s)->setCurrentIndex(1);
        // The help topic follows the visible tab, so it is compared after each change of page.
        EXPECT_EQ(card.helpContext(), 36020102);
        QApplication::processEvents();
        wj::test::screenshot(card, u"personnel-card-extra"_s);

        // Enter moves on up to the eleventh field and stays from there.
        card.textM()[9]->setFocus();
        press(card.textM()[9]);
        EXPECT_TRUE(card.textM()[10]->hasFocus());
        press(card.textM()[10]);
        EXPECT_TRUE(card.textM()[10]->hasFocus());
        card.textM()[11]->setFocus();
        press(card.textM()[11]);
        EXPECT_TRUE(card.textM()[11]->hasFocus());
        child<QTabWidget>(card, u"SSTab1"_s)->setCurrentIndex(0);
        EXPECT_EQ(card.helpContext(), 36020101);

        // Refused characters, byte limits and the memo's cut.
        auto* number = child<QLineEdit>(card, u"txtNum"_s);
        // The limit is four bytes in the GBK encoding: "1" takes one and 工 two, which makes three.
        // The # is refused as a character, whatever room is left.
        number->clear();
        type(number, u"1#工资"_s);
        EXPECT_EQ(number->text(), u"1工"_s); // "资" would make 5 bytes
        auto* name = child<QLineEdit>(card, u"txtName"_s);
        name->clear();
        type(name, u"A.B,C"_s);
        // The comma is refused and the full stop accepted, so the rest of the name closes up
        // around the gap.
        EXPECT_EQ(name->text(), u"A.BC"_s);
        auto* memo = child<QPlainTextEdit>(card, u"Txtdemo"_s);
        // Each of the 70 characters takes two bytes, 140 in all. The memo is cut to 128 bytes,
        // which leaves 64 whole characters.
        memo->setPlainText(QString(70, u'备'));
        EXPECT_EQ(text::ansiLen(memo->toPlainText()), 128);

        // Department code typed and matched exactly.
        auto* code = child<QComboBox>(card, u"CbodepNum"_s);
        // Typing alone does not choose a department; Enter looks the code up and sets the name box
        // beside it.
        code->setEditText(u"02"_s);
        press(code->lineEdit());
        EXPECT_EQ(child<QComboBox>(card, u"Cbodep"_s)->currentText(), u"销售部"_s);

        // A bank shorter than the account cuts it with its message.
        auto* account = child<QLineEdit>(card, u"Txtaccount"_s);
        auto* bank = child<QComboBox>(card, u"Cbobank"_s);
        bank->setCurrentText(u"建设银行"_s);
        account->setText(u"123456789012"_s);
        // Scripted before the bank changes, since the change itself cuts the account and shows the
        // message. The twelve digits fitted the first bank and do not fit the second.
        m_messages.expect(u"账号过长，系统将自动截取！"_s, Answer::Ok).withTitle(u"人员档案"_s);
        bank->setCurrentText(u"工商银行"_s);
        EXPECT_TRUE(m_messages.verify());
        bank->setCurrentIndex(0);
        EXPECT_FALSE(account->isEnabled());
        EXPECT_TRUE(account->text().isEmpty());

        // Closing is refused while saving: here it is not saving, so 取消 closes.
        EXPECT_FALSE(card.saving());
        return 0;
    };
    list->Editpsn();
}

TEST_P(WindowTest, EditingShowsTheStoredAccountCutToTheBank)
{
    run(u"UPDATE WA_psn SET cAccount = '6222000199' WHERE cPsn_Num = '0001'"_s);
    auto list = openList();
    onCard = [&](frmpersonitem& card) {
        // Of the ten stored digits the first eight are shown and the last two fall away. Opening
        // the card does this without a message, unlike a change of bank.
        EXPECT_EQ(child<QLineEdit>(card, u"Txtaccount"_s)->text(), u"62220001"_s);
        // The number ties the person's rows together, so it can be entered for a new person only
        // and is locked when editing.
        EXPECT_FALSE(child<QLineEdit>(card, u"txtNum"_s)->isEnabled());
        EXPECT_FALSE(card.firstButton()->isEnabled());
        return 0;
    };
    list->Editpsn();
}

// Each save of the card shows in the list behind it at once, while the card
// stays open on the next person.
TEST_P(WindowTest, ACardsSaveShowsInTheListBehindIt)
{
    auto list = openList();
    ASSERT_EQ(column(*list, 2), (QStringList{u"张三"_s, u"李四"_s, u"王五"_s}));
    list->MFPsnGrid()->setRow(1);
    QStringList behind;
    onCard = [&](frmpersonitem& card) {
        child<QLineEdit>(card, u"txtName"_s)->setText(u"张叁"_s);
        child<QComboBox>(card, u"Cbodep"_s)->setCurrentIndex(1);
        child<QCheckBox>(card, u"chkStop"_s)->setChecked(true);
        m_messages.expect(u"    写入该人员档案信息吗？"_s, Answer::Ok);
        card.cmdOK_Click();
        // The card went on to 李四; the list shows 张三's row as saved.
        EXPECT_EQ(child<QLineEdit>(card, u"txtName"_s)->text(), u"李四"_s);
        // The row is read while Editpsn is still running. Read after it returns, the check could
        // not tell an immediate update from a refresh made when the card closes.
        behind << list->MFPsnGrid()->textMatrix(1, 0) << list->MFPsnGrid()->textMatrix(1, 2)
               << list->MFPsnGrid()->textMatrix(1, 7);
        list->show();
        QApplication::processEvents();
        wj::test::screenshot(*list, u"personnel-list-behind-the-card"_s);
        return 0;
    };
    list->Editpsn();
    ASSERT_TRUE(m_messages.verify());
    EXPECT_EQ(behind, (QStringList{u"销售部"_s, u"张叁"_s, u"是"_s}));
    EXPECT_EQ(column(*list, 2), (QStringList{u"张叁"_s, u"李四"_s, u"王五"_s}));
}

// A card's save that takes the month's marks (停发 here) tells the clerk in
// the main window's status bar to calculate and sum again; one that changes
// nothing the month's figures depend on (the memo) tells nothing.
TEST_P(WindowTest, ACardSaveThatTookTheMarksIsToldInTheStatusBar)
{
    // The two cases differ in one change on the card and in the text expected afterwards. For the
    // memo that is the text already standing there, which means nothing was told.
    const struct
    {
        const char* what;
        std::function<void(frmpersonitem&)> change;
        QString told;
    } cases[] = {
        {"memo", [](frmpersonitem& card) { card.findChild<QPlainTextEdit*>()->setPlainText(u"备注"_s); }, u"就绪"_s},
        {"pay stopped", [](frmpersonitem& card) { card.findChild<QCheckBox*>(u"chkStop"_s)->setChecked(true); },
         u"工资数据已改变，本月须重新进行工资计算和汇总。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMainWindow main;
        // A known text is put up first, so that "nothing told" can be seen as this text remaining,
        // rather than as an empty bar that could have other causes.
        main.statusBar()->showMessage(u"就绪"_s);
        // As the module run listens on its connection.
        wj::shell::tellMarksTakenInStatusBar(db(), &main);
        auto list = openList();
        // The main window becomes the list's parent here, although the local pointer owns it as
        // well.
        main.setCentralWidget(list.get());
        main.show();
        // The marks are set anew in each pass and before the save: a month without them would have
        // nothing to lose, and the stopped pay would then be told to nobody.
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        list->MFPsnGrid()->setRow(1);
        onCard = [&](frmpersonitem& card) {
            c.change(card);
            m_messages.expect(u"    写入该人员档案信息吗？"_s, Answer::Ok);
            card.cmdOK_Click();
            return 0;
        };
        list->Editpsn();
        ASSERT_TRUE(m_messages.verify());
        EXPECT_EQ(main.statusBar()->currentMessage(), c.told);
        // Takes the list out of the main window again, so that the local pointer is its only owner
        // when the pass ends and the window goes.
        main.takeCentralWidget();
        list->setParent(nullptr);
    }
}

// A list that opened empty shows the persons an import or a batch addition
// brings into it.
TEST_P(WindowTest, AnEmptyListShowsThePersonsBroughtIntoIt)
{
    // The batch addition reads the employees' further data from these tables, which the fixture's
    // SetUp does not create.
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"personmsg"_s || t.name == u"Department"_s)
            ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The export runs while the persons are still there and gives the import below its file.
        // The block ends this list's life before the tables are emptied.
        auto list = openList();
        m_messages.expectFile(ScriptedMessageService::Kind::SaveFile, dir.filePath(u"out.txt"_s));
        m_messages.expect(u"人员档案导出完成"_s, Answer::Ok);
        list->DataOut();
        ASSERT_TRUE(m_messages.verify());
    }
    // Each path has its own way of bringing persons in and one name that must appear: 张三 comes
    // from the exported file, and 周一 from the employees of the first department.
    struct Case
    {
        const char* path;
        std::function<void(frmPsnrecord&)> bring;
        QString person;
    };
    const Case cases[] = {
        {"import",
         [&](frmPsnrecord& list) {
             m_messages.expectFile(ScriptedMessageService::Kind::OpenFile, dir.filePath(u"out.txt"_s));
             m_messages.expect(u"人员档案导入过程完毕"_s, Answer::Ok);
             list.DataIn();
         },
         u"张三"_s},
        {"batch addition",
         [&](frmPsnrecord& list) {
             m_messages.expectDialog(u"frmPsnMultiSel"_s, [](QDialog& d) {
                 auto& dialog = static_cast<frmPsnMultiSel&>(d);
                 // Row 1 is the first department, 办公室, and its only employee is E1. Ticking the
                 // department brings its employees in already ticked, so OK can follow directly.
                 dialog.toggleDepartment(1);
                 child<QPushButton>(dialog, u"cmdOK"_s)->click();
                 return dialog.result();
             });
             list.BathchAddpsn();
         },
         u"周一"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared before each path, so that persons brought in by the import cannot pass for those
        // of the batch addition. Master rows and monthly rows go together.
        run(u"DELETE FROM WA_WjData WHERE iMonth = 3"_s);
        run(u"DELETE FROM WA_psn"_s);
        auto list = openList();
        ASSERT_EQ(list->Label2()->text(), u"总人数：0"_s);
        c.bring(*list);
        ASSERT_TRUE(m_messages.verify());
        // The expected number is counted in the table and not written down, so the caption is
        // compared with what was really stored. The check for more than 0 keeps a path that
        // brought nobody from passing.
        const int brought = count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 3"_s);
        ASSERT_GT(brought, 0);
        EXPECT_EQ(list->Label2()->text(), u"总人数："_s + QString::number(brought));
        EXPECT_TRUE(column(*list, 2).contains(c.person)) << column(*list, 2).join(u',').toStdString();
    }
}

TEST_P(WindowTest, UntickingTransferredOutOfAUsedNumberIsRefused)
{
    // The number of the transferred-out 王五 is in use again by an active person. Taking back the
    // transfer would give the month two active rows with number 0003.
    run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iMonth, bDCBZ) VALUES ('001', '0003', '新王五', 3, 0)"_s);
    auto list = openList();
    list->MFPsnGrid()->setRow(3);
    onCard = [&](frmpersonitem& card) {
        auto* out = child<QCheckBox>(card, u"chkOut"_s);
        EXPECT_TRUE(out->isChecked());
        EXPECT_TRUE(child<QLineEdit>(card, u"Txtoutdata"_s)->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(card, u"txtName"_s)->isEnabled());
        m_messages.expect(u"人员编号已使用，不允许重复 ！"_s, Answer::Ok).withTitle(u"人员档案"_s);
        // The change shows the message at once, and the box is ticked again before the call
        // returns. The fields locked for a transferred person must stay locked as well.
        out->setChecked(false);
        EXPECT_TRUE(out->isChecked());
        EXPECT_FALSE(child<QLineEdit>(card, u"txtName"_s)->isEnabled());
        return 0;
    };
    list->Editpsn();
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, DataPageChecksThenHandsThePersonOver)
{
    auto list = openList();
    onCard = [&](frmpersonitem& card) {
        // The operator may now see department 02 only, while 张三 belongs to 01. The right is looked
        // up at the click, so changing it with the card open is enough.
        m_depts = shell::AuthList::departments({u"02"_s});
        m_messages.expect(u"此操作员没有访问此部门的权限！"_s, Answer::Ok).withTitle(u"工资管理"_s);
        card.cmdData_Click();
        EXPECT_FALSE(child<QPushButton>(card, u"cmdData"_s)->isEnabled());
        // The refusal switched the button off. Showing a person again switches it on, which is why
        // this call comes before each further attempt that follows a refusal.
        card.cmdFirst_Click();
        EXPECT_TRUE(child<QPushButton>(card, u"cmdData"_s)->isEnabled());
        m_depts = shell::AuthList::all();
        // The department is allowed again, but no pay item is, which leads to the second of the
        // two refusals.
        m_items = shell::AuthList::none();
        m_messages.expect(u"此操作员没有访问任何项目的权限！"_s, Answer::Ok);
        card.cmdData_Click();
        m_items = shell::AuthList::items({7, 8});
        card.cmdFirst_Click();
        card.cmdData_Click();
        EXPECT_TRUE(child<QPushButton>(card, u"cmdCancel"_s)->isEnabled());
        return 0;
    };
    list->Editpsn();
    // Three clicks and one request: the two refused ones handed nothing over. The request carries
    // the permitted items along, so the page it opens need not ask for them again.
    ASSERT_EQ(pageEdits.size(), 1);
    EXPECT_EQ(pageEdits[0].number, u"0001"_s);
    EXPECT_EQ(pageEdits[0].name, u"张三"_s);
    EXPECT_EQ(pageEdits[0].fieldItem, shell::AuthList::items({7, 8}));
    EXPECT_EQ(pageEdits[0].pageEditMode, 1);
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, DataPageRefusesAPersonTransferredOut)
{
    auto list = openList();
    // Row 3 is 王五, who was transferred out. The refusal comes from his state alone, as the rights
    // are unrestricted here.
    list->MFPsnGrid()->setRow(3);
    onCard = [&](frmpersonitem& card) {
        m_messages.expect(u"没有人员不能进入数据档案。"_s, Answer::Ok).withTitle(u"工资管理"_s);
        card.cmdData_Click();
        return 0;
    };
    list->Editpsn();
    EXPECT_TRUE(pageEdits.isEmpty());
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, EmployeePicker)
{
    auto list = openList();
    onCard = [&](frmpersonitem& card) {
        EXPECT_FALSE(child<QPushButton>(card, u"cmdPsnCZ"_s)->isHidden());
        m_messages.expectDialog(u"frmPsnCZ"_s, [](QDialog& d) {
            auto& picker = static_cast<frmPsnCZ&>(d);
            EXPECT_EQ(picker.nameList()->count(), 3);
            // Entry 0 stands for all departments, so index 2 is the second one, 02, with 吴二 and
            // 郑三. Row 1 of that shorter list is therefore 郑三.
            picker.departmentList()->setCurrentIndex(2);
            EXPECT_EQ(picker.nameList()->count(), 2);
            picker.nameList()->setCurrentRow(1);
            picker.show();
            QApplication::processEvents();
            wj::test::screenshot(picker, u"personnel-picker"_s);
            picker.cmdOK_Click();
            return int(QDialog::Accepted);
        });
        card.pickEmployee();
        EXPECT_EQ(child<QLineEdit>(card, u"txtName"_s)->text(), u"郑三"_s);
        EXPECT_EQ(child<QComboBox>(card, u"Cbodep"_s)->currentText(), u"销售部"_s);

        m_messages.expectDialog(u"frmPsnCZ"_s, [](QDialog& d) {
            auto& picker = static_cast<frmPsnCZ&>(d);
            // This time the department list is left as it opened. The card's department is then
            // cleared, and the one set by the first pick does not remain.
            picker.nameList()->setCurrentRow(0);
            picker.cmdOK_Click();
            return int(QDialog::Accepted);
        });
        card.pickEmployee();
        EXPECT_EQ(child<QComboBox>(card, u"Cbodep"_s)->currentIndex(), -1);

        m_messages.expectDialog(u"SuiteDatePicker"_s, [](QDialog& d) {
            auto& picker = static_cast<ui::CalendarDialog&>(d);
            EXPECT_EQ(picker.windowTitle(), u"日期"_s);
            EXPECT_EQ(picker.selectedDate(), QDate::currentDate());
            // The date is set on the calendar directly. In the field it is written without leading
            // zeros, so 5 July 2024 becomes 2024-7-5.
            picker.calendar()->setSelectedDate(QDate(2024, 7, 5));
            return int(QDialog::Accepted);
        });
        card.pickDate(child<QLineEdit>(card, u"Txtindata"_s));
        EXPECT_EQ(child<QLineEdit>(card, u"Txtindata"_s)->text(), u"2024-7-5"_s);
        return 0;
    };
    list->Editpsn();
    EXPECT_TRUE(m_messages.verify());

    // Without employees the picker's button is hidden.
    run(u"DELETE FROM person"_s);
    onCard = [&](frmpersonitem& card) {
        EXPECT_TRUE(child<QPushButton>(card, u"cmdPsnCZ"_s)->isHidden());
        return 0;
    };
    list->Editpsn();
}

TEST_P(WindowTest, BatchAdditionEditsChecksAndInsertsTheTickedEmployees)
{
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"personmsg"_s || t.name == u"Department"_s)
            ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
    auto list = openList();
    const int before = list->RS_Psn().count();
    // Drops what opening the list may have logged, so that the comparison below covers the batch
    // addition alone.
    m_gate.log.clear();
    m_messages.expectDialog(u"frmPsnMultiSel"_s, [&](QDialog& d) -> int {
        auto& dialog = static_cast<frmPsnMultiSel&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"人员批量增加"_s);
        ui::FlexGrid* depts = dialog.MSGrid1();
        ui::FlexGrid* grid = dialog.MSGrid2();
        EXPECT_EQ(depts->rows(), 3);
        EXPECT_EQ(depts->textMatrix(2, 1), u"销售部"_s);
        // No additional field "手机号": no phone column.
        EXPECT_TRUE(grid->isColumnHidden(6));
        EXPECT_TRUE(grid->isColumnHidden(5));
        EXPECT_TRUE(dialog.rows().isEmpty());
        // The grid's empty line takes no tick, from 全选 or from its own cell.
        child<QPushButton>(dialog, u"cmdSelAll"_s)->click();
        // A tick here would make the blank line count as an employee to be added; the two ways of
        // ticking are tried one after the other.
        EXPECT_EQ(grid->textMatrix(1, 0), QString());
        dialog.toggleEmployee(1);
        EXPECT_EQ(grid->textMatrix(1, 0), QString());
        EXPECT_TRUE(dialog.rows().isEmpty());
        dialog.show();
        wj::test::screenshot(dialog, u"personnel-batch-add-empty"_s);

        dialog.toggleDepartment(1);
        dialog.toggleDepartment(2);
        EXPECT_EQ(depts->textMatrix(1, 0), u"√"_s);
        // The heading and three employees. The test after it guards the reads below, which reach
        // row 3.
        EXPECT_EQ(grid->rows(), 4);
        if (grid->rows() != 4)
            return 0;
        // The code E1 is filled with zeros on the left to the category's number length of four.
        EXPECT_EQ(grid->textMatrix(1, 2), u"00E1"_s);
        EXPECT_EQ(grid->textMatrix(3, 3), u"郑三"_s);
        EXPECT_EQ(grid->textMatrix(3, 4), u"工人"_s);
        dialog.show();
        QApplication::processEvents();
        wj::test::screenshot(dialog, u"personnel-batch-add"_s);

        // The end-of-edit rules of the department, code and category columns.
        dialog.endEdit(1, 4, u"临时工"_s);
        // A category that is not in the list empties the cell, while a known one is taken. An
        // unknown department, tried below, leaves the old name standing instead.
        EXPECT_EQ(grid->textMatrix(1, 4), u""_s);
        dialog.endEdit(1, 4, u"干部"_s);
        EXPECT_EQ(grid->textMatrix(1, 4), u"干部"_s);
        dialog.endEdit(2, 2, u"12345"_s);
        // A number that is too long keeps its last characters: of the five digits in 12345 the
        // last four remain.
        EXPECT_EQ(grid->textMatrix(2, 2), u"2345"_s);
        dialog.endEdit(1, 1, u"无此部门"_s);
        EXPECT_EQ(grid->textMatrix(1, 1), u"办公室"_s);
        dialog.endEdit(3, 1, u"办公室"_s);
        // The visible column holds the department's name and the hidden column 5 its code. The
        // code has to follow the edit, because the stored row gets 01 and not the name.
        EXPECT_EQ(grid->textMatrix(3, 5), u"01"_s);
        // Unticking 销售部 keeps the line moved to 办公室.
        dialog.toggleDepartment(2);
        // Only 吴二 still belongs to 销售部 and goes; 郑三 moves up from row 3 to row 2. The edits below
        // therefore address him as row 2.
        EXPECT_EQ(grid->rows(), 3);
        EXPECT_EQ(grid->textMatrix(2, 3), u"郑三"_s);

        child<QPushButton>(dialog, u"cmdSelNone"_s)->click();
        EXPECT_EQ(grid->textMatrix(1, 0), u""_s);
        child<QPushButton>(dialog, u"cmdSelAll"_s)->click();
        EXPECT_EQ(grid->textMatrix(2, 0), u"√"_s);

        // An empty name must stop the whole addition and keep the dialog open. IsSel stays false,
        // and after the name is filled in the same button goes through.
        dialog.endEdit(2, 3, u""_s);
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
        EXPECT_FALSE(dialog.IsSel);
        dialog.endEdit(2, 3, u"O'Neil"_s);
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
        EXPECT_TRUE(dialog.IsSel);
        return dialog.result();
    });
    // Queued after the dialog but before the call that opens it, which is soon enough: the message
    // appears while that dialog is running.
    m_messages.expect(u"人员姓名不能为空"_s, Answer::Ok).withIcon(ui::MessageService::Icon::None);
    list->BathchAddpsn();
    ASSERT_TRUE(m_messages.verify());
    // WA03011 is taken and given back twice within a single WA03013, which is the difference from
    // the other writing commands.
    EXPECT_EQ(m_gate.log, (QStringList{u"begin WA03013"_s, u"begin WA03011"_s, u"end WA03011"_s, u"begin WA03011"_s,
                                       u"end WA03011"_s, u"end WA03013"_s}));
    EXPECT_EQ(list->RS_Psn().count(), before + 2);
    // Name, department and category in one text. The 2 is the number of 干部, which was chosen in
    // the grid, so the edit reached the table and not just the screen.
    EXPECT_EQ(value(u"SELECT cPsn_Name || '/' || cDept_num || '/' || iPsnGrd_id FROM WA_psn WHERE cPsn_Num = '00E1'"_s)
                  .toString(),
              u"周一/01/2"_s);
    EXPECT_EQ(value(u"SELECT cPsn_Name || '/' || cDept_Num FROM WA_WjData WHERE cPsn_Num = '00E3'"_s).toString(),
              u"O'Neil/01"_s);

    // With an additional field "手机号" the phone column shows; 取消 writes nothing.
    run(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (3, '手机号', 3)"_s);
    m_messages.expectDialog(u"frmPsnMultiSel"_s, [&](QDialog& d) -> int {
        auto& dialog = static_cast<frmPsnMultiSel&>(d);
        // The field with number 3 is stored in column M3. The dialog finds it by the caption 手机号,
        // so another number would lead to another column.
        EXPECT_EQ(dialog.CellPhone, u"M3"_s);
        EXPECT_FALSE(dialog.MSGrid2()->isColumnHidden(6));
        dialog.toggleDepartment(2);
        child<QPushButton>(dialog, u"cmdCancel"_s)->click();
        EXPECT_FALSE(dialog.IsSel);
        return dialog.result();
    });
    list->BathchAddpsn();
    ASSERT_TRUE(m_messages.verify());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '00E2'"_s), 0);
}

// 批增 with ten-digit person numbers: the number and phone columns show
// their texts whole, as read and as typed.
TEST_P(WindowTest, BatchAdditionShowsTenDigitNumbersWhole)
{
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"personmsg"_s || t.name == u"Department"_s)
            ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
    run(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (3, '手机号', 3)"_s);
    run(u"INSERT INTO personmsg (cPersonCode, cPersonPhone) VALUES ('E1', '13800138000')"_s);
    // With ten places the code E1 is preceded by eight zeros, which gives 00000000E1.
    m_grade.iPsn_len = 10;
    auto list = openList();
    m_messages.expectDialog(u"frmPsnMultiSel"_s, [&](QDialog& d) -> int {
        auto& dialog = static_cast<frmPsnMultiSel&>(d);
        ui::FlexGrid* grid = dialog.MSGrid2();
        dialog.show();
        dialog.toggleDepartment(1);
        dialog.toggleDepartment(2);
        QApplication::processEvents();
        // Compares the text and then the room it needs, margins on both sides included. The grid
        // counts its heading as row 0 and the model does not, hence row - 1 for the font.
        const auto expectWhole = [grid](int row, int col, const QString& text) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(grid->textMatrix(row, col), text);
            const QVariant font = grid->model()->data(grid->model()->index(row - 1, col), Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : grid->font());
            const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
            EXPECT_LE(metrics.horizontalAdvance(text) + 2 * margin, grid->columnWidth(col));
        };
        expectWhole(1, 2, u"00000000E1"_s);
        expectWhole(1, 6, u"13800138000"_s);
        wj::test::screenshot(dialog, u"personnel-batch-add-ten-digits"_s);
        // Widths have to be right after typing too, not only for what was read in. A row of eights
        // is wide in many fonts.
        dialog.endEdit(2, 2, u"8888888888"_s);
        expectWhole(2, 2, u"8888888888"_s);
        child<QPushButton>(dialog, u"cmdCancel"_s)->click();
        return dialog.result();
    });
    list->BathchAddpsn();
    EXPECT_TRUE(m_messages.verify());
}

// The picker's clicks by key: the node ticked at the end and what 确 定 takes.
TEST(DepartmentPicker, ClicksTickOneNodeAndConfirmTakesIt)
{
    // Two departments share a name and differ only in their code, so a picker that went by name
    // would mix up 01 and 03.
    const QList<Department> depts{{u"01"_s, u"办公室"_s}, {u"02"_s, u"销售部"_s}, {u"03"_s, u"办公室"_s}};
    const QList<setup::PersonCategory> grades{{1, u"工人"_s}, {2, u"干部"_s}};
    struct Case
    {
        bool deps;
        QStringList clicks;
        QString ticked;   // empty: none
        QString refusal;  // 确 定's message, empty when it closes
        QString code;     // DepCode, or PsnGrdID as text
        QString name;
    };
    // A node's key is K and its code. A first click ticks, a second on the same node unticks, and
    // a click on another node moves the tick. A click on the root, key A, neither ticks nor takes
    // a tick away.
    const Case cases[] = {
        {true, {u"K01"_s}, u"K01"_s, {}, u"01"_s, u"办公室"_s},
        {true, {u"K01"_s, u"K01"_s}, {}, u"必须选中一个部门！"_s, {}, {}},
        {true, {u"K02"_s, u"A"_s}, u"K02"_s, {}, u"02"_s, u"销售部"_s},
        {true, {u"K01"_s, u"K03"_s}, u"K03"_s, {}, u"03"_s, u"办公室"_s},
        {true, {u"A"_s}, {}, u"必须选中一个部门！"_s, {}, {}},
        {false, {u"K1"_s, u"K2"_s}, u"K2"_s, {}, u"2"_s, u"干部"_s},
        {false, {}, {}, u"必须选中一个人员类别！"_s, {}, {}},
    };
    for (const Case& c : cases) {
        const QString what = c.clicks.join(u' ');
        // A fresh script for each case, so that an expectation left over from one cannot satisfy
        // the next.
        ScriptedMessageService messages;
        frmDepPsnRef picker(c.deps, u"演示单位"_s, depts, grades);
        EXPECT_EQ(picker.Twv()->topLevelItem(0)->childCount(), c.deps ? 3 : 2);
        for (const QString& key : c.clicks)
            picker.nodeClick(picker.node(key));
        QStringList ticked;
        // Keys of both kinds are asked of each picker. Those of the other kind name nodes it was
        // not given, and they must not count as ticked.
        for (const QString& key : {u"K01"_s, u"K02"_s, u"K03"_s, u"K1"_s, u"K2"_s})
            if (frmDepPsnRef::image(picker.node(key)) == frmDepPsnRef::Ticked)
                ticked << key;
        EXPECT_EQ(ticked.join(u' '), c.ticked) << what.toStdString();
        if (!c.refusal.isEmpty())
            messages.expect(c.refusal, Answer::Ok).withTitle(u"工资管理"_s).withIcon(ui::MessageService::Icon::Critical);
        picker.cmdOK_Click();
        EXPECT_TRUE(messages.verify()) << what.toStdString();
        EXPECT_EQ(picker.ReturnValue, c.refusal.isEmpty()) << what.toStdString();
        // A category number of 0 means none was taken. It is turned into an empty text here, so
        // that both kinds of picker can be compared with the same column of the table.
        EXPECT_EQ(c.deps ? picker.DepCode : (picker.PsnGrdID ? QString::number(picker.PsnGrdID) : QString()), c.code)
            << what.toStdString();
        EXPECT_EQ(c.deps ? picker.DepName : picker.PsnGrdName, c.name) << what.toStdString();
    }

    // A double click confirms; without leaf departments only the root shows.
    ScriptedMessageService messages;
    frmDepPsnRef picker(true, u"演示单位"_s, depts, grades);
    picker.nodeClick(picker.node(u"K02"_s));
    // The signal is emitted directly, which leaves out the single click that a real double click
    // brings along first; the node was ticked beforehand for that reason.
    Q_EMIT picker.Twv()->itemDoubleClicked(picker.node(u"K02"_s), 0);
    EXPECT_TRUE(picker.ReturnValue);
    EXPECT_EQ(picker.DepCode, u"02"_s);
    frmDepPsnRef empty(true, u"演示单位"_s, {}, grades);
    EXPECT_EQ(empty.Twv()->topLevelItemCount(), 1);
    EXPECT_EQ(empty.Twv()->topLevelItem(0)->text(0), u"演示单位"_s);
    EXPECT_EQ(empty.windowTitle(), u"部门名称参照"_s);
    messages.expect(u"必须选中一个部门！"_s, Answer::Ok);
    // With only the root there is nothing to tick, so confirming must be refused and ReturnValue
    // stay false.
    empty.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(empty.ReturnValue);

    frmDepPsnRef shot(true, u"演示单位"_s, depts, grades);
    shot.nodeClick(shot.node(u"K02"_s));
    shot.show();
    QApplication::processEvents();
    wj::test::screenshot(shot, u"personnel-dept-picker"_s);
}

TEST_P(WindowTest, DeleteAsksAndRefreshesTheList)
{
    auto list = openList();
    list->MFPsnGrid()->setRow(2);
    // Answered with No first: the count must stay at 3, so the later drop to 2 is due to the Yes.
    m_messages.expect(u"   是否删除当前人员信息？   "_s, Answer::No).withTitle(u"人员档案"_s);
    list->Delpsn();
    EXPECT_EQ(list->Label2()->text(), u"总人数：3"_s);
    m_messages.expect(u"   是否删除当前人员信息？   "_s, Answer::Yes);
    list->Delpsn();
    EXPECT_EQ(list->Label2()->text(), u"总人数：2"_s);
    EXPECT_EQ(column(*list, 1), (QStringList{u"0001"_s, u"0003"_s}));
    // One amount other than zero in the month is enough to keep the person from being deleted.
    run(u"UPDATE WA_WjData SET F_1 = 5 WHERE cPsn_Num = '0001'"_s);
    list->MFPsnGrid()->setRow(1);
    m_messages.expect(u"   是否删除当前人员信息？   "_s, Answer::Yes);
    // The question comes before the check of the pay data, so both messages are scripted, in that
    // order.
    m_messages.expect(u"已有工资数据，不能删除当前人员！"_s, Answer::Ok).withTitle(u"人员档案"_s);
    list->Delpsn();
    EXPECT_EQ(list->Label2()->text(), u"总人数：2"_s);
    EXPECT_TRUE(m_messages.verify());
}

TEST_P(WindowTest, PrintPreviewAndExportHandTheHeader)
{
    auto list = openList();
    // Messages on the way to the printer do not matter here and are cancelled; only the header
    // handed over and the calls on the control count.
    m_messages.allowUnexpectedMessages(Answer::Cancel);
    for (const char* key : {"print", "preview", "Export"}) {
        SCOPED_TRACE(key);
        list->button(QString::fromLatin1(key))->trigger();
        const QList<shell::PrintHeaderRow> rows = shell::PrintStore::readHeaderRows(m_temp);
        // Still one row after the second and third command, so the header is replaced for each
        // output and not added to the last one.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].psn, u"3"_s);
        EXPECT_EQ(rows[0].sdate, u"2025年3月"_s);
        EXPECT_EQ(rows[0].strtop, u"工资打印标志"_s);
    }
    // Three commands and one preview: the print and export buttons must not open another.
    EXPECT_EQ(list->control.previews, 1);
    EXPECT_FALSE(list->control.fileCalls.isEmpty());
    // Margins of print table 1: stored when the list closes, handed to the control when it opens.
    list->control.margins = {11, 12, 13, 14};
    list->close();
    // The second list has a control of its own without these margins, so the four values can only
    // have come from the database.
    auto again = openList();
    EXPECT_EQ(again->control.margins, (QList<int>{11, 12, 13, 14}));
}

TEST_P(WindowTest, MarginsTheDatabaseRefusesLeaveTheListWorkingAndAreLogged)
{
    // Removes the table the fixture created, so that both reading and saving the margins fail.
    ASSERT_TRUE(db().dropTable(u"printex"_s));
    // Has to stand before the list is opened, as the first failure happens during loading.
    // openList also checks that loading still succeeds in spite of it.
    wj::test::LogCapture log;
    auto list = openList();
    list->control.margins = {11, 12, 13, 14};
    EXPECT_TRUE(log.contains(u"wj.personnel"_s, u"reading the print margins"_s)) << log.dump();
    list->close();
    EXPECT_TRUE(log.contains(u"wj.personnel"_s, u"saving the print margins"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.personnel"_s, u"printex"_s)) << log.dump();
    EXPECT_FALSE(list->FrmVisible);
}

TEST_P(WindowTest, LocateFindsEveryPersonAndClosesOnAToolbarPress)
{
    auto list = openList();
    list->locate();
    // Whether the dialog is open is kept for the whole program and not in the list, so it is
    // checked again after it has been closed.
    ASSERT_TRUE(shell::gbLocateOpen());
    const ui::FlexGridAccess access(*list->MFPsnGrid());
    // Each criterion is a column and the text wanted in it. The result is in grid rows, counted
    // from 1, since row 0 holds the headings.
    EXPECT_EQ(shell::findRows(access, {{2, u"王五"_s}}), QList<int>{3});
    EXPECT_EQ(shell::findRows(access, {{1, u"0002"_s}}), QList<int>{2});
    list->button(u"help"_s)->setEnabled(true);
    // 筛选 closes the locate dialog before its own dialog opens.
    m_messages.expectDialog(u"frmPsnfilter"_s, [](QDialog&) {
        // Checked from inside the second dialog: looking only afterwards would not show in which
        // order the two went and came.
        EXPECT_FALSE(shell::gbLocateOpen());
        return int(QDialog::Rejected);
    });
    list->button(u"filter"_s)->trigger();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_FALSE(shell::gbLocateOpen());
}

TEST_P(WindowTest, RefreshTakesTheNewFieldOrder)
{
    auto list = openList();
    // Swaps the two fields, since 3 - 1 is 2 and 3 - 2 is 1.
    run(u"UPDATE WA_PsnMsg SET iOrder = 3 - iOrder"_s);
    list->RefreshPsnGrid();
    EXPECT_EQ(list->MFPsnGrid()->textMatrix(0, 9), u"身份证号"_s);
    // The values must move along with their headings; a refresh of the headings alone would put
    // the identity number under the telephone.
    EXPECT_EQ(list->MFPsnGrid()->textMatrix(1, 9), u"110101"_s);
    EXPECT_EQ(list->MFPsnGrid()->textMatrix(0, 10), u"电话"_s);
}

TEST_P(WindowTest, EmptyListShowsOneEmptyLine)
{
    // No monthly rows exist for April, so the list opens without persons. Loading still counts as
    // successful.
    m_login.giMonth = 4;
    auto list = openList();
    // The heading and one blank line. The caption says 0, so the number of persons must not be
    // worked out from the number of rows.
    EXPECT_EQ(list->MFPsnGrid()->rows(), 2);
    EXPECT_EQ(list->Label2()->text(), u"总人数：0"_s);
    bool shown = false;
    onCard = [&](frmpersonitem&) {
        shown = true;
        return 0;
    };
    // Both commands have to notice that the current line is no person. No message is scripted for
    // them either, and no card may open.
    list->Editpsn();
    list->Delpsn();
    EXPECT_FALSE(shown);
}

TEST_P(WindowTest, ExportThenImportWithARefusedLineShowsTheReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto list = openList();
    m_messages.expectFile(ScriptedMessageService::Kind::SaveFile, dir.filePath(u"out.txt"_s));
    m_messages.expect(u"人员档案导出完成"_s, Answer::Ok).withTitle(u"人员档案导出"_s).withIcon(ui::MessageService::Icon::Information);
    list->DataOut();
    ASSERT_TRUE(m_messages.verify());
    QFile out(dir.filePath(u"out.txt"_s));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The exported text is used again as the start of the import file, so the import is tried on
    // the format the export really writes.
    QByteArray bytes = out.readAll();
    out.close();
    // A second person, and a line for a category that is not the open one.
    bytes += text::toGbk(u"False,False,001,0006,钱六,01,工人,,,,,False,True,,,,\r\n"
                         "False,False,002,0007,孙七,01,工人,,,,,False,True,,,,\r\n");
    // The ending is in capitals on purpose: it must be accepted like the small one. The other
    // choice, in.csv, is never written, as it has to be refused by its name alone.
    QFile in(dir.filePath(u"in.TXT"_s));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(bytes);
    in.close();

    m_gate.log.clear();
    m_messages.expectFile(ScriptedMessageService::Kind::OpenFile, dir.filePath(u"in.csv"_s));
    m_messages.expect(u"文件类型不正确,请重新选择！"_s, Answer::Ok).withTitle(u"人员档案导入"_s);
    m_messages.expectFile(ScriptedMessageService::Kind::OpenFile, dir.filePath(u"in.TXT"_s));
    m_messages.expect(u"人员档案导入过程完毕"_s, Answer::Ok).withTitle(u"人员档案导入"_s).withIcon(ui::MessageService::Icon::Information);
    m_messages.expectDialog(u"frmImportReport"_s, [](QDialog& d) {
        // The cast is made by reference and throws if another dialog comes up, instead of reading
        // a wrong object.
        auto& report = dynamic_cast<frmImportReport&>(d);
        EXPECT_EQ(report.windowTitle(), u"人员档案导入"_s);
        EXPECT_EQ(report.grid()->rowCount(), 1);
        // The refused person stands on the last line of the file, and the clerk is given its
        // number to find it there. One row in the report means that the good lines are not listed.
        EXPECT_EQ(report.grid()->item(0, 0)->text(), u"6"_s);
        EXPECT_EQ(report.grid()->item(0, 1)->text(), u"人员 '孙七'的工资类别与当前账套工资类别不一致！\n本人员无法导入"_s);
        report.show();
        QApplication::processEvents();
        wj::test::screenshot(report, u"personnel-import-report"_s);
        return 1;
    });
    list->DataIn();
    ASSERT_TRUE(m_messages.verify());
    EXPECT_EQ(m_gate.log, (QStringList{u"begin WA03013"_s, u"begin WA03011"_s, u"end WA03011"_s, u"end WA03013"_s}));
    // The three persons already present are not doubled by their exported lines, 钱六 is new and 孙七
    // refused: 3 + 1 = 4.
    EXPECT_EQ(list->RS_Psn().count(), 4);
}

TEST_P(WindowTest, ImportIsDisabledInAClosedMonth)
{
    m_grade.iLastMonth = 3;
    auto list = openList();
    EXPECT_FALSE(list->button(u"In"_s)->isEnabled());
    EXPECT_TRUE(list->button(u"out"_s)->isEnabled());
    m_gate.log.clear();
    // Called directly, past the disabled button. The empty log shows that the command itself turns
    // back before it begins a task.
    list->DataIn();
    EXPECT_TRUE(m_gate.log.isEmpty());
}

TEST_P(WindowTest, CopyWindowChoosesByItsRowsAndAsksForAnExistingPerson)
{
    // A second category is built beside the seeded one. 0001 exists in both and leads to the
    // question, 0008 is new to 001, and 0004 is in the other department and must be left out by
    // the condition.
    auto& b = builder();
    b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
    b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s);
    b.person(u"0001"_s, u"张三"_s, u"01"_s, 1);
    b.person(u"0004"_s, u"赵四"_s, u"02"_s, 2);
    b.person(u"0008"_s, u"吴八"_s, u"01"_s, 1);
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    PsnCopyStore store(db());
    frmpsncopy::Services s;
    s.store = &store;
    s.category = u"001"_s;
    s.month = 3;
    s.accYear = 2025;
    frmpsncopy window(s);
    ASSERT_TRUE(window.load());
    EXPECT_EQ(window.windowTitle(), u"人员表结构复制"_s);
    // The category that is open is not offered as a source, so one entry remains of the two.
    ASSERT_EQ(window.Combo1()->count(), 1);
    EXPECT_EQ(window.Combo1()->itemText(0), u"002 临时工"_s);
    QStringList fields;
    for (int i = 0; i < window.Combo2(1)->count(); ++i)
        fields << window.Combo2(1)->itemText(i);
    EXPECT_EQ(fields, (QStringList{u"部门"_s, u"人员类别"_s, u"电话"_s, u"身份证号"_s}));
    EXPECT_FALSE(window.Check1()->isChecked());
    EXPECT_FALSE(window.connector(1)->isEnabled());

    // A field list asks for the source category first.
    m_messages.expect(u" 工资类别不能为空      "_s, Answer::Ok).withTitle(u"工资类别"_s);
    // The window is not shown yet and could not take the focus, so the event is sent to the box
    // directly.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(window.Combo2(1), &focus);
    // 确认 without a source category does nothing.
    child<QPushButton>(window, u"cmdOK"_s)->click();
    ASSERT_TRUE(m_messages.verify());

    window.chooseSource(0);
    window.chooseField(1, 0);
    window.chooseOperator(1, u"="_s);
    window.activateValue(1);
    // isVisible() would be false for all children while the window is hidden. isVisibleTo asks
    // whether the list would show once the window does.
    EXPECT_TRUE(window.deptList()->isVisibleTo(&window));
    // The list is laid exactly over the value box of its row and goes away after the choice,
    // leaving the chosen name in the box.
    EXPECT_EQ(window.deptList()->geometry(), window.Text4(1)->geometry());
    window.chooseValue(1, window.deptList()->findText(u"办公室"_s));
    EXPECT_EQ(window.Text4(1)->text(), u"办公室"_s);
    EXPECT_FALSE(window.deptList()->isVisibleTo(&window));
    window.toggleConnector(2);
    EXPECT_EQ(window.connector(2)->text(), u"或"_s);
    window.chooseField(2, 1); // a field without operator and value counts for nothing
    const CopyCondition condition = window.returnsql();
    EXPECT_EQ(condition.source, u"002"_s);
    // A plain comparison and not a combination, which shows that the unfinished second row was
    // dropped together with its connector. The value compared is the code 01, although the window
    // shows the name.
    ASSERT_EQ(condition.where.kind, db::Condition::Kind::Compare);
    EXPECT_EQ(condition.where.value.toString(), u"01"_s);
    window.show();
    QApplication::processEvents();
    wj::test::screenshot(window, u"personnel-copy"_s);

    m_messages.expect(u"   确认当前设置复制条件？   "_s, Answer::Yes).withTitle(u"人员信息复制"_s);
    m_messages.expectDialog(u"frmpsncopyFM"_s, [&](QDialog& d) -> int {
        auto& question = static_cast<frmpsncopyFM&>(d);
        EXPECT_EQ(question.windowTitle(), u"人员信息复制"_s);
        // Starts at Cancel, so closing the question without pressing a button does not overwrite
        // the person.
        EXPECT_EQ(question.CopyFormat, CopyFormat::Cancel);
        EXPECT_EQ(child<QLabel>(question, u"lblTitle"_s)->text(), u"人员编号：0001 已存在！！！"_s);
        EXPECT_EQ(child<QLabel>(question, u"lblOldName"_s)->text(), u"张三"_s);
        EXPECT_EQ(child<QLabel>(question, u"lblNewDept"_s)->text(), u"办公室"_s);
        question.show();
        QApplication::processEvents();
        wj::test::screenshot(question, u"personnel-copy-question"_s);
        // Two persons are over before a wait window could show.
        const auto* wait = window.findChild<shell::frmWait*>();
        EXPECT_TRUE(!wait || !wait->isVisible());
        question.button(CopyFormat::All)->click();
        return question.result();
    });
    // 0001 is overwritten after the answer and 0008 is added, and both count as copied.
    m_messages.expect(u"2 条满足条件的数据被复制  "_s, Answer::Ok).withTitle(u"人员信息复制"_s);
    child<QPushButton>(window, u"cmdOK"_s)->click();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_EQ(window.CopyFormat, CopyFormat::All);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num IN ('0001', '0008')"_s), 2);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0004'"_s), 0);
}

// A copy of thousands of persons shows the module's wait window over its
// window from the start and steps it, a question asked meanwhile on top of it;
// the window goes with the copy.
TEST_P(WindowTest, CopyOfThousandsShowsTheWaitWindowWhileItRuns)
{
    auto& b = builder();
    b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
    b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s);
    // Enough persons for the copy to last until the wait window appears; in the case before, two
    // persons were finished too soon for it.
    b.persons(2500);
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    // The open category holds the 2,400th of them: he is asked about.
    run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) VALUES"
        " ('001', '002400', '员工2400', '01', 1)"_s);
    // The monthly row has to go with the master row, so that the existing person is complete in
    // both tables.
    run(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth,"
        " bTFBZ, bDCBZ) VALUES ('001', '002400', '员工2400', '01', 1, 2025, 3, 3, 0, 0)"_s);
    PsnCopyStore store(db());
    frmpsncopy::Services s;
    s.store = &store;
    s.category = u"001"_s;
    s.month = 3;
    s.accYear = 2025;
    int asked = 0;
    // Still null when the callback is made; it is set once the window exists. The callback holds
    // it by reference and so sees the later value.
    frmpsncopy* shown = nullptr;
    // Answers the question without the dialog that comes up when no such function is given. It
    // runs in the middle of the copy, the only moment at which the wait window can be looked at.
    s.ask = [&](const CopyQuestion& q) {
        ++asked;
        EXPECT_EQ(q.number, u"002400"_s);
        const auto* wait = shown ? shown->findChild<shell::frmWait*>() : nullptr;
        EXPECT_TRUE(wait && wait->isVisible());
        if (wait) {
            EXPECT_EQ(wait->caption(), u"正在进行人员信息复制....请等待"_s);
            // Two steps are counted for each person, 5000 in all. The one asked about is the
            // 2,400th, so the bar must have passed 2000 by then.
            EXPECT_EQ(wait->maximum(), 2 * 2500);
            EXPECT_GE(wait->value(), 2000);
            wj::test::screenshot(*shown, u"personnel-copy-waiting"_s);
            wj::test::screenshot(*const_cast<shell::frmWait*>(wait), u"personnel-copy-wait"_s);
        }
        return CopyFormat::All;
    };
    frmpsncopy window(s);
    shown = &window;
    ASSERT_TRUE(window.load());
    window.show();
    window.chooseSource(0);
    m_messages.expect(u"   确认当前设置复制条件？   "_s, Answer::Yes).withTitle(u"人员信息复制"_s);
    m_messages.expect(u"2500 条满足条件的数据被复制  "_s, Answer::Ok).withTitle(u"人员信息复制"_s);
    child<QPushButton>(window, u"cmdOK"_s)->click();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_EQ(asked, 1);
    const auto* wait = window.findChild<shell::frmWait*>();
    EXPECT_TRUE(!wait || !wait->isVisible());
    // Three seeded persons, the one inserted above, and 2499 of the 2500 that are new, since
    // 002400 is overwritten: 3 + 1 + 2499 = 2503.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3"_s), 2503);
}

// The copy's messages are the copy window's, whoever is in front: under them,
// and while the copy runs, the window and the main window it sits on refuse to
// close; a window deleted under the last message is not touched again.
TEST_P(WindowTest, TheCopysMessagesHoldItsWindowWhateverProgramIsInFront)
{
    auto& b = builder();
    b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
    b.department(u"01"_s, u"办公室"_s);
    b.person(u"0001"_s, u"张三"_s, u"01"_s, 1);
    b.person(u"0008"_s, u"吴八"_s, u"01"_s, 1);
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    PsnCopyStore store(db());
    frmpsncopy::Services s;
    s.store = &store;
    s.category = u"001"_s;
    s.month = 3;
    s.accYear = 2025;
    QWidget main;
    main.resize(900, 600);
    main.show();
    // Becomes null by itself when the window is deleted, which is how the end of the case can tell
    // that it is gone. It is filled only after the callback below has been made, which holds it by
    // reference.
    QPointer<frmpsncopy> window;
    // 0001 is in the open category already: asked about halfway through the copy.
    int asked = 0;
    s.ask = [&](const CopyQuestion&) {
        ++asked;
        // Kept in a variable so that it lasts to the end of the block; both closes are tried while
        // another program is in front.
        const auto elsewhere = wj::test::turnToAnotherProgram();
        EXPECT_FALSE(window->close());
        EXPECT_FALSE(main.close());
        return CopyFormat::All;
    };
    window = new frmpsncopy(s, &main);
    ASSERT_TRUE(window->load());
    window->show();
    window->chooseSource(0);
    // Used under both messages. The message must belong to the copy window, and neither that
    // window nor the one it sits on may close before the answer.
    const auto refusesEveryClose = [&] {
        const auto elsewhere = wj::test::turnToAnotherProgram();
        EXPECT_EQ(m_messages.records().constLast().window, window.data());
        EXPECT_FALSE(window->close());
        EXPECT_FALSE(main.close());
        EXPECT_TRUE(window->isVisible());
    };
    m_messages.expect(u"   确认当前设置复制条件？   "_s, Answer::Yes).whileShown(refusesEveryClose);
    m_messages.expect(u"2 条满足条件的数据被复制  "_s, Answer::Ok).whileShown([&] {
        refusesEveryClose();
        // Deletes the window from within its own last message. The code that goes on after the
        // answer must notice this and leave the window's members alone.
        delete window.data();
    });
    child<QPushButton>(*window, u"cmdOK"_s)->click();
    EXPECT_TRUE(m_messages.verify());
    EXPECT_FALSE(window);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0008'"_s), 1);
    // Answered, the main window closes as ever.
    EXPECT_TRUE(main.close());
}

TEST_P(WindowTest, FilterDialogRestrictsTheListAndKeepsItWhenRefused)
{
    auto list = openList();
    ASSERT_EQ(list->Label2()->text(), u"总人数：3"_s);
    m_messages.expectDialog(u"frmPsnfilter"_s, [&](QDialog& d) -> int {
        auto& dialog = static_cast<frmPsnfilter&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"数据筛选"_s);
        // Enter must not start the filter by accident, so the default button is the one that
        // leaves.
        EXPECT_TRUE(dialog.cancelButton()->isDefault());
        EXPECT_FALSE(dialog.okButton()->isDefault());
        EXPECT_TRUE(child<QLabel>(dialog, u"lblNote"_s));
        EXPECT_EQ(child<QLabel>(dialog, u"lblNote"_s)->text(), u"说明：所有选项为空为选择全部人员"_s);
        EXPECT_EQ(child<QLabel>(dialog, u"lblItem"_s)->text(), u"项目："_s);
        EXPECT_EQ(child<QLabel>(dialog, u"lblValue"_s)->text(), u"值："_s);
        ui::SuiteQueryBuilder* b = dialog.builder();
        QStringList fields;
        // Starts at 1, past the entry that stands for no field.
        for (int i = 1; i < b->fieldBox(0)->count(); ++i)
            fields << b->fieldBox(0)->itemText(i);
        EXPECT_EQ(fields, (QStringList{u"部门"_s, u"人员编号"_s, u"人员姓名"_s, u"人员类别"_s, u"身份证号"_s,
                                       u"电话"_s}));
        // The first row has nothing before it to connect to, so its connector is empty; the second
        // is joined with 且, "and".
        b->setRow(0, {}, u"部门"_s, u"="_s, u"办公室"_s);
        EXPECT_EQ(b->valueBox(0)->count(), 2);
        b->setRow(1, u"且"_s, u"人员姓名"_s, u"<>"_s, u"王五"_s);
        dialog.show();
        QApplication::processEvents();
        wj::test::screenshot(dialog, u"personnel-filter"_s);

        // A list query that cannot be opened is refused; the dialog and the list stay.
        run(u"ALTER TABLE WA_grade RENAME TO WA_grade_gone"_s);
        // With the table renamed the list's query cannot run, whatever the condition. The dialog
        // has to report this and stay open, and the list go back to the filter it had, here none.
        m_messages.expect(u"输入的筛选条件非法，请修改！"_s, Answer::Ok)
            .withTitle(u"数据筛选"_s)
            .withIcon(ui::MessageService::Icon::Critical);
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_EQ(list->Label2()->text(), u"总人数：3"_s);
        EXPECT_TRUE(list->RS_Psn().SqlPsnfilter.condition.isEmpty());
        // The table is put back and the same rows are confirmed again, which shows that the
        // refusal left the dialog usable.
        run(u"ALTER TABLE WA_grade_gone RENAME TO WA_grade"_s);
        dialog.okButton()->click();
        return dialog.result();
    });
    list->button(u"filter"_s)->trigger();
    ASSERT_TRUE(m_messages.verify());
    EXPECT_EQ(list->Label2()->text(), u"总人数：1"_s);
    // 李四 drops out by department and 王五, who is in 办公室, by name, so both rows of the condition
    // were needed for this result.
    EXPECT_EQ(column(*list, 2), QStringList{u"张三"_s});

    // Every row empty shows everyone again.
    m_messages.expectDialog(u"frmPsnfilter"_s, [](QDialog& d) -> int {
        // A newly opened dialog has no rows filled in, so confirming it as it stands takes the
        // filter away.
        static_cast<frmPsnfilter&>(d).okButton()->click();
        return d.result();
    });
    list->filterList();
    ASSERT_TRUE(m_messages.verify());
    EXPECT_EQ(list->Label2()->text(), u"总人数：3"_s);
}

TEST_P(WindowTest, ReplaceDialogWithItsPickerAndTheListUnfilteredAfterwards)
{
    auto list = openList();
    // A filter on 李四 is in force before the replacement, which then changes 张三. The dialog must go
    // by its own condition and not by the persons the list happens to show.
    ASSERT_TRUE(list->RS_Psn().applyFilter(
        db::Condition::compare(u"WA_Psn.cpsn_name"_s, db::CompareOp::Equal, u"李四"_s, true)).ok());
    list->MFPsnGridlist(false);
    ASSERT_EQ(list->Label2()->text(), u"总人数：1"_s);

    m_messages.expectDialog(u"frmPsnreplace"_s, [&](QDialog& d) -> int {
        auto& dialog = static_cast<frmPsnreplace&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"数据替换"_s);
        EXPECT_TRUE(child<QPushButton>(dialog, u"cmdCancel"_s)->isDefault());
        QStringList entries;
        for (int i = 0; i < dialog.fieldList()->count(); ++i)
            entries << dialog.fieldList()->itemText(i);
        EXPECT_EQ(entries, (QStringList{u"中方人员"_s, u"是否计税"_s, u"进入日期"_s, u"电话"_s, u"身份证号"_s,
                                        u"部门"_s, u"人员类别"_s, u"工资停发"_s}));
        EXPECT_EQ(dialog.fieldList()->currentIndex(), 0);
        dialog.show();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.pickerButton()->isVisible());

        // ", ' and | are refused as typed; the rest goes in.
        ReplaceValueEdit* box = dialog.valueBox();
        box->setFocus();
        for (const QChar c : u"是'\"|"_s) {
            // The key code is 0 and the character comes as the event's text, which is what the box
            // has to judge. The events go one by one, so the refused characters do not take 是 with
            // them.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &key);
        }
        EXPECT_EQ(box->toPlainText(), u"是"_s);

        // 部门: the box is emptied, the picker shows at its right edge.
        dialog.chooseEntry(5);
        EXPECT_TRUE(box->toPlainText().isEmpty());
        EXPECT_TRUE(dialog.pickerButton()->isVisible());
        EXPECT_EQ(dialog.pickerButton()->geometry().right(), box->geometry().right());
        EXPECT_EQ(dialog.pickerButton()->geometry().top(), box->geometry().top());
        // Nothing picked yet.
        m_messages.expect(u"数据替换后不可恢复，确认吗！"_s, Answer::Ok)
            .withTitle(u"数据替换"_s)
            .withButtons(ui::MessageService::Buttons::OkCancel);
        // Comes after the confirmation, so two messages are needed for one click. The dialog stays
        // open and nothing is replaced.
        m_messages.expect(u"必须选中一个部门！"_s, Answer::Ok)
            .withTitle(u"数据替换"_s)
            .withIcon(ui::MessageService::Icon::Critical);
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));

        m_messages.expectDialog(u"frmDepPsnRef"_s, [](QDialog& p) -> int {
            auto& picker = static_cast<frmDepPsnRef&>(p);
            EXPECT_TRUE(picker.IsDepRef);
            EXPECT_EQ(picker.Twv()->topLevelItem(0)->childCount(), 2);
            picker.nodeClick(picker.node(u"K02"_s));
            picker.cmdOK_Click();
            return picker.result();
        });
        dialog.cmdRef_Click();
        EXPECT_EQ(box->toPlainText(), u"销售部"_s);
        // The box shows the name and the dialog keeps the code beside it; the replacement writes
        // the code.
        EXPECT_EQ(dialog.pickedDept(), u"02"_s);
        // The person category picker; its 取 消 leaves what was picked before.
        dialog.chooseEntry(6);
        m_messages.expectDialog(u"frmDepPsnRef"_s, [](QDialog& p) -> int {
            auto& picker = static_cast<frmDepPsnRef&>(p);
            EXPECT_FALSE(picker.IsDepRef);
            EXPECT_EQ(picker.Twv()->topLevelItem(0)->childCount(), 2);
            return int(QDialog::Rejected);
        });
        dialog.cmdRef_Click();
        EXPECT_TRUE(box->toPlainText().isEmpty());
        // 0 means that no category was picked. Changing the entry had already emptied the box, and
        // the cancelled picker puts nothing in.
        EXPECT_EQ(dialog.pickedGrade(), 0);
        // Back to the department, which empties the box once more. The text is then set by hand
        // without the picker, and the code 02 picked earlier is the one that gets stored.
        dialog.chooseEntry(5);
        box->setPlainText(u"销售部"_s);

        dialog.builder()->setRow(0, {}, u"人员编号"_s, u"="_s, u"0001"_s);
        QApplication::processEvents();
        wj::test::screenshot(dialog, u"personnel-replace"_s);
        m_messages.expect(u"数据替换后不可恢复，确认吗！"_s, Answer::Ok);
        dialog.okButton()->click();
        return dialog.result();
    });
    m_gate.log.clear();
    list->button(u"replace"_s)->trigger();
    ASSERT_TRUE(m_messages.verify());
    EXPECT_EQ(m_gate.log, (QStringList{u"begin WA03013"_s, u"begin WA03011"_s, u"end WA03011"_s,
                                       u"end WA03013"_s}));
    // Master row and monthly row must both change, or the person would be in two departments
    // depending on the table read.
    EXPECT_EQ(value(u"SELECT cDept_Num FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s).toString(), u"02"_s);
    EXPECT_EQ(value(u"SELECT cDept_num FROM WA_psn WHERE cPsn_Num = '0001'"_s).toString(), u"02"_s);
    // Everyone again, although a filter was in force.
    EXPECT_TRUE(list->RS_Psn().SqlPsnfilter.condition.isEmpty());
    EXPECT_EQ(list->Label2()->text(), u"总人数：3"_s);
    // 张三 has moved to 销售部, 李四 was there already and 王五 is untouched, so the replacement kept to
    // number 0001.
    EXPECT_EQ(column(*list, 0), (QStringList{u"销售部"_s, u"销售部"_s, u"办公室"_s}));

    // A refused "WA03013" opens nothing.
    m_gate.refused << u"WA03013"_s;
    // No dialog is scripted this time, as the command has to stop at the refused task before it
    // opens one.
    list->replaceData();
    EXPECT_TRUE(m_messages.verify());
}

// The TEST_P cases run only through this instantiation, which supplies their database parameter.
// The picker case is a plain TEST and runs once without it.
WJ_INSTANTIATE_DB_TEST(WindowTest);

} // namespace
} // namespace wj::personnel::test
