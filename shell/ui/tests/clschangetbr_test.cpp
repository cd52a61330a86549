/*
 * Checks the switch that shows or hides toolbar captions, the shift of the controls below the
 * toolbar that goes with it, and its storage in WA_account.bBank. InitTbr reads the stored value
 * into login.gbTbrText, the menu item flips it, and ChangTbr brings one window into line with it.
 * The tests pass false to ChangTbr for a window being opened and true for one already open when
 * the switch changed. The last test stands apart: it needs no database and checks how toolbarMouse
 * counts presses.
 */
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/mdimain.h"
#include "testsupport/dbfixture.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;

namespace {

// A business window as the switch sees it: a toolbar, Picture1 under it, a
// grid and a header control.
class TbrTestWindow : public QWidget, public TbrWindow
{
public:
    // Stacks the controls without gaps, so that a shift can be read from the geometry: toolbar
    // from 0 to 60, Picture1 to 90, header to 110, grid to 390. The captions are loaded at the
    // end, so captionLoads is already 1 when a test gets the window.
    TbrTestWindow()
    {
        resize(500, 400);
        toolbar = new QToolBar(this);
        // The key goes into the object name as well, because LoadTbrCap replaces the action's
        // text.
        for (const QString& key : {u"Print"_s, u"Preview"_s, u"Exit"_s})
            toolbar->addAction(key)->setObjectName(key);
        toolbar->setGeometry(0, 0, 500, 60);
        picture = new QWidget(this);
        picture->setObjectName(u"Picture1"_s);
        picture->setGeometry(0, 60, 500, 30);
        header = new QWidget(this);
        header->setObjectName(u"Header"_s);
        header->setGeometry(0, 90, 500, 20);
        grid = new QTableWidget(3, 3, this);
        grid->setObjectName(u"dbgd"_s);
        grid->setGeometry(0, 110, 500, 280);
        LoadTbrCap();
    }

    // Captions are matched to actions by position, so their order must follow the order in which
    // the constructor adds the keys. The counter lets a test see whether the switch reloaded them.
    void LoadTbrCap() override
    {
        ++captionLoads;
        const QStringList captions = {u"打印"_s, u"预览"_s, u"退出"_s};
        for (int i = 0; i < captions.size(); ++i)
            toolbar->actions()[i]->setText(captions[i]);
    }
    QWidget* Picture1() override { return picture; }

    QToolBar* toolbar;
    QWidget* picture;
    QWidget* header;
    QTableWidget* grid;
    int captionLoads = 0;
};

class ClsChangeTbrTest : public wj::test::DbTest
{
protected:
    // Creates the account table but leaves it empty; a test that needs a stored switch inserts the
    // row itself, before InitTbr.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().createTable(waAccountTable()));
    }

    ScratchSettings settings;
    wj::test::ScriptedMessageService messages;
    LoginContext login;
    Grade grade;
};

WJ_INSTANTIATE_DB_TEST(ClsChangeTbrTest);

TEST_P(ClsChangeTbrTest, CaptionsSwitchBothWaysAndAreRememberedOnTheAccountRow)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES ('000', 1)"_s));
    MDIMain main(login, login, grade);
    main.setDatabase(&db());
    ClsChangeTbr& tbr = main.toolbarCaptions();
    QAction* item = main.menuAction(u"mnuBigtbr"_s);

    tbr.InitTbr();
    EXPECT_TRUE(login.gbTbrText);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(login.gLayout.iTbrOffset, 2300);

    TbrTestWindow window;
    // The geometry is recorded after this call, so the later comparisons start from the window as
    // it stands with captions.
    tbr.ChangTbr(window, window.toolbar, window.grid, nullptr, false);
    const QRect picture = window.picture->geometry();
    const QRect grid = window.grid->geometry();
    const QRect header = window.header->geometry();
    EXPECT_EQ(window.captionLoads, 1) << "the window already shows its captions";

    // The operator unticks 文本标识 on the toolbar's pop-up menu.
    const int shift = qRound(195.0237 * window.logicalDpiY() / 1440.0);
    // At 96 dpi the shift computed above is 195.0237 * 96 / 1440 = 13.0, so 13 pixels; other
    // resolutions give other values, which is why it is not a constant.
    tbr.MnuInit(window.toolbar);
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(login.gbTbrText);
    EXPECT_EQ(db().scalar(u"SELECT bBank FROM WA_account WHERE cWjGradeNum = '000'"_s).valueOr().toInt(), 0);
    tbr.ChangTbr(window, window.toolbar, window.grid, window.header, true);
    EXPECT_FALSE(ClsChangeTbr::hasCaption(window.toolbar));
    // With the caption off the button, the tooltip is what still names it.
    EXPECT_EQ(window.toolbar->actions()[0]->toolTip(), u"打印"_s) << "the hint stays";
    EXPECT_EQ(window.toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // 2300 less 195.0237 is 2104.98, rounded to 2105: the same step as the pixel shift, in twips.
    EXPECT_EQ(login.gLayout.iTbrOffset, 2105);
    EXPECT_EQ(window.picture->geometry(), picture.translated(0, -shift));
    // The grid's top goes up and its height grows by the same amount, so its bottom edge stays
    // where it was. Picture1 and the header only move.
    EXPECT_EQ(window.grid->geometry(), QRect(grid.x(), grid.y() - shift, grid.width(), grid.height() + shift));
    EXPECT_EQ(window.header->geometry(), header.translated(0, -shift));

    // A window opened now starts without captions and without moving.
    TbrTestWindow second;
    const QRect secondGrid = second.grid->geometry();
    // The new window was laid out for captions, so the opening call must take them off and also
    // lift the grid's top by the shift, again with the bottom edge kept.
    tbr.ChangTbr(second, second.toolbar, second.grid, nullptr, false);
    EXPECT_FALSE(ClsChangeTbr::hasCaption(second.toolbar));
    EXPECT_EQ(second.grid->geometry(), secondGrid.translated(0, -shift).adjusted(0, 0, 0, shift));

    // Ticked again: the captions come back and everything returns to its place.
    tbr.MnuInit(window.toolbar);
    // MnuInit alone must not flip the item; only the trigger does.
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(db().scalar(u"SELECT bBank FROM WA_account WHERE cWjGradeNum = '000'"_s).valueOr().toInt(), 1);
    tbr.ChangTbr(window, window.toolbar, window.grid, window.header, true);
    EXPECT_TRUE(ClsChangeTbr::hasCaption(window.toolbar));
    // One load came from the constructor and one from this switch; hiding the captions needed
    // none.
    EXPECT_EQ(window.captionLoads, 2);
    EXPECT_EQ(window.toolbar->actions()[0]->text(), u"打印"_s);
    EXPECT_EQ(login.gLayout.iTbrOffset, 2300);
    // The way back uses the same rounded shift as the way out, so the rectangles match exactly and
    // repeated switching does not let the controls drift.
    EXPECT_EQ(window.picture->geometry(), picture);
    EXPECT_EQ(window.grid->geometry(), grid);
    EXPECT_EQ(window.header->geometry(), header);

    // A right click that changes nothing leaves the window alone.
    tbr.MnuInit(window.toolbar);
    // The switch has not changed since the last call. Shifting again here would push the grid down
    // a second time.
    tbr.ChangTbr(window, window.toolbar, window.grid, window.header, true);
    EXPECT_EQ(window.grid->geometry(), grid);
    EXPECT_EQ(window.captionLoads, 2);

    // The next run reads the stored switch.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET bBank = 0 WHERE cWjGradeNum = '000'"_s));
    // The row was changed directly in the database, so InitTbr has to read it again instead of
    // relying on the value it holds.
    tbr.InitTbr();
    EXPECT_FALSE(login.gbTbrText);
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(login.gLayout.iTbrOffset, 2105);
}

TEST_P(ClsChangeTbrTest, WithoutTheAccountRowToolbarsKeepTheirCaptions)
{
    MDIMain main(login, login, grade);
    main.setDatabase(&db());
    ClsChangeTbr& tbr = main.toolbarCaptions();
    // With no row to read, captions are on by default.
    tbr.InitTbr();
    EXPECT_TRUE(login.gbTbrText);

    // There is no row to store the choice on, so the trigger must leave the switch on, and it must
    // not insert a row either, as the count of 0 shows.
    main.menuAction(u"mnuBigtbr"_s)->trigger();
    EXPECT_TRUE(login.gbTbrText);
    EXPECT_TRUE(tbr.storedSwitch());
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_account"_s).valueOr().toInt(), 0);

    // A window loaded later shows captions again.
    TbrTestWindow window;
    tbr.MnuInit(window.toolbar);
    // Blanks one caption by hand while the switch is on; the opening call has to leave the toolbar
    // with captions again.
    window.toolbar->actions()[0]->setText(QString());
    tbr.ChangTbr(window, window.toolbar, window.grid, nullptr, false);
    EXPECT_TRUE(ClsChangeTbr::hasCaption(window.toolbar));
}

TEST_P(ClsChangeTbrTest, TheCashListKeepsItsGridsAsHighAsEachOther)
{
    // A window with two more grids beside the main one, all starting at 110 and 280 high.
    class CashList : public TbrTestWindow
    {
    public:
        CashList()
        {
            side1 = new QWidget(this);
            side1->setGeometry(200, 110, 100, 280);
            side2 = new QWidget(this);
            side2->setGeometry(300, 110, 100, 280);
        }
        // Hands the extra grids to the switch, which has to keep them as high as the main grid.
        QList<QWidget*> tbrSideGrids() override { return {side1, side2}; }
        QWidget* side1;
        QWidget* side2;
    };
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES ('000', 1)"_s));
    MDIMain main(login, login, grade);
    main.setDatabase(&db());
    ClsChangeTbr& tbr = main.toolbarCaptions();
    tbr.InitTbr();
    CashList window;
    const QRect grid = window.grid->geometry();
    // The item is triggered without MnuInit before it, so no toolbar has been named for this
    // change.
    main.menuAction(u"mnuBigtbr"_s)->trigger();
    tbr.ChangTbr(window, window.toolbar, window.grid, nullptr, true);
    const int shift = qRound(195.0237 * window.logicalDpiY() / 1440.0);
    // Unlike in the plain window, the top stays at 110 and only the height grows: at 96 dpi from
    // 280 to 293, for the side grids as well.
    EXPECT_EQ(window.grid->geometry(), grid.adjusted(0, 0, 0, shift)) << "the top stays, the height grows";
    EXPECT_EQ(window.side1->height(), window.grid->height());
    EXPECT_EQ(window.side2->height(), window.grid->height());
    EXPECT_EQ(window.side1->y(), 110);
}

// A press a button does not use travels on to the toolbar: a filter on both
// sees it twice but takes it once, on the widget it began on; a press on the
// toolbar's free space is taken there.
TEST(ToolbarMouseTest, APressCountsOnceOnTheWidgetItBeganOn)
{
    QWidget window;
    window.resize(400, 80);
    auto* toolbar = new QToolBar(&window);
    toolbar->resize(400, 60);
    QAction* print = toolbar->addAction(u"打印"_s);
    struct Counter : QObject
    {
        QToolBar* bar = nullptr;
        QStringList taken;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (toolbarMouse(watched, event, QEvent::MouseButtonPress, bar))
                taken << (watched == bar ? u"toolbar"_s : u"button"_s);
            // Returning false lets the event go on, so an unused press still reaches the toolbar
            // and a double count would show up in taken.
            return false;
        }
    } counter;
    counter.bar = toolbar;
    toolbar->installEventFilter(&counter);
    QWidget* key = toolbar->widgetForAction(print);
    key->installEventFilter(&counter);
    window.show();

    // sendEvent delivers at once, through the filters and on to the parent when the button ignores
    // the press, so taken can be read right after.
    const auto press = [](QWidget* on, QPoint at, Qt::MouseButton button) {
        QMouseEvent e(QEvent::MouseButtonPress, at, on->mapToGlobal(QPointF(at)), button, button, Qt::NoModifier);
        QApplication::sendEvent(on, &e);
    };
    press(key, {5, 5}, Qt::RightButton);
    EXPECT_EQ(counter.taken, QStringList{u"button"_s});
    counter.taken.clear();
    // At x 390 of 400 the press lies well past the only button, on the bar itself.
    press(toolbar, {390, 30}, Qt::RightButton);
    EXPECT_EQ(counter.taken, QStringList{u"toolbar"_s});
    counter.taken.clear();
    // The released button is named, but no button is held any longer, hence NoButton for the
    // state.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), key->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(key, &release);
    EXPECT_TRUE(counter.taken.isEmpty()) << "a release is not a press";
}

} // namespace
