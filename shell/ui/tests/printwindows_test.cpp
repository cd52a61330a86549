/*
 * Drives two dialogs by calling their handlers directly, then reads back their fields, child
 * widgets and the grid's current row. The row-height tests need no database. The locate tests
 * share a fixture that fills payroll tables and a five-row grid, and the window takes its lists
 * from those tables and moves the row in that grid. Message boxes are answered by a script, so
 * each expectation has to be set before the handler that raises the box. The locate window lives
 * between ShowPsnLocate and UnloadPsnLocate, or until a search closes it, and gbLocateOpen tells
 * which.
 */
#include "platform/db/suiterecordset.h"
#include "testsupport/resultassert.h"
#include "platform/suite/suiteschema.h"
#include "platform/ui/flexgrid.h"
#include "shell/ui/frmpersonlocate_c.h"
#include "shell/ui/frmsetrowcol.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using wj::test::ScriptedMessageService;
using wj::ui::FlexGrid;
using Answer = ScriptedMessageService::Answer;

namespace {

// Leaves the widget visible afterwards. Handling one batch of events can post further layout or
// paint events, so several passes run before the picture is taken.
void keepScreenshot(QWidget& widget, const QString& name)
{
    widget.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    wj::test::screenshot(widget, name);
}

// frmSetRowCol ------------------------------------------------------------------------

TEST(frmSetRowCol, ChecksBothBoxes)
{
    // body goes into box 0 and title into box 1; message is the text the dialog must show when it
    // refuses them.
    struct Case
    {
        QString body;
        QString title;
        QString message;
    };
    // Each case has one bad box. 0 and 81 lie just outside the range, and two blanks count as
    // empty, not as out of range. The last two rows put the fault in the title box and expect the
    // same wording as for the body.
    const Case cases[] = {
        {u"0"_s, u"10"_s, u"行高必须在1到80之间！"_s}, {u"81"_s, u"10"_s, u"行高必须在1到80之间！"_s},
        {u"  "_s, u"10"_s, u"行高不可为空！"_s},        {u"10"_s, u""_s, u"行高不可为空！"_s},
        {u"10"_s, u"0"_s, u"行高必须在1到80之间！"_s},
    };
    for (const Case& c : cases) {
        // A new script for each case keeps an unused expectation from carrying over to the next
        // one.
        ScriptedMessageService script;
        script.expect(c.message, Answer::Ok).withTitle(u"工资管理"_s).withIcon(ScriptedMessageService::Icon::Critical);
        frmSetRowCol dialog;
        // Has to come before setText, because loading writes the stored heights into both boxes
        // and would overwrite the test's input.
        dialog.Form_Load();
        dialog.txtRowHeight(0)->setText(c.body);
        dialog.txtRowHeight(1)->setText(c.title);
        dialog.Command1_Click();
        EXPECT_FALSE(dialog.ReturnValue) << c.body.toStdString() << "/" << c.title.toStdString();
        EXPECT_TRUE(script.verify());
    }
    // 1 and 80 are the ends of the accepted range. With 0 and 81 refused above, this fixes both
    // limits as inclusive.
    for (const QString& ok : {u"1"_s, u"80"_s}) {
        frmSetRowCol dialog;
        dialog.Form_Load();
        dialog.txtRowHeight(0)->setText(ok);
        dialog.txtRowHeight(1)->setText(u"12"_s);
        // Loading ticks this box, so it is cleared after Form_Load; the false read below then
        // shows that Command1_Click copies the box.
        dialog.findChild<QCheckBox*>(u"chkSaveColWidth"_s)->setChecked(false);
        dialog.Command1_Click();
        EXPECT_TRUE(dialog.ReturnValue);
        EXPECT_EQ(dialog.RowHeight, ok.toInt());
        EXPECT_EQ(dialog.TitleRowHeight, 12);
        EXPECT_FALSE(dialog.IsSaveColWidth);
    }
}

TEST(frmSetRowCol, LoadShowsTheHeightsAndTicksSaveWidths)
{
    frmSetRowCol dialog;
    // The fields are the dialog's input and must be set before Form_Load. IsSaveColWidth starts
    // false to show that loading ticks the box whatever the field says.
    dialog.RowHeight = 5;
    dialog.TitleRowHeight = 11;
    dialog.IsSaveColWidth = false;
    dialog.Form_Load();
    EXPECT_EQ(dialog.windowTitle(), u"设置行高列宽"_s);
    EXPECT_EQ(dialog.txtRowHeight(0)->text(), u"5"_s);
    EXPECT_EQ(dialog.txtRowHeight(1)->text(), u"11"_s);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(u"chkSaveColWidth"_s)->isChecked());
    // Digits only.
    QString typed = u"1a2"_s;
    // validate() takes the text and the position by reference, so both need named variables. The
    // result must be Invalid and not Intermediate, since a line edit accepts intermediate text
    // while typing.
    int pos = 0;
    EXPECT_EQ(dialog.txtRowHeight(0)->validator()->validate(typed, pos), QValidator::Invalid);
    dialog.Command2_Click();
    EXPECT_FALSE(dialog.ReturnValue);
    keepScreenshot(dialog, u"frmSetRowCol"_s);

    // Through the asker, as RowColSet shows it.
    ScriptedMessageService script;
    // The callback stands in for the user while the asker waits. The cast is unchecked, so the
    // dialog name must belong to this class. Only box 0 is changed: 5 becomes 7, while 11 has to
    // travel from the asker's argument through the title box to the result.
    script.expectDialog(u"frmSetRowCol"_s, [](QDialog& d) {
        auto& f = static_cast<frmSetRowCol&>(d);
        f.txtRowHeight(0)->setText(u"7"_s);
        f.Command1_Click();
        return f.result();
    });
    const auto choice = frmSetRowCol::asker(nullptr)(5, 11);
    // Stops the test on an empty choice, which the next lines would dereference.
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->rowHeight, 7);
    EXPECT_EQ(choice->titleRowHeight, 11);
}

// frmPersonLocate_c ---------------------------------------------------------------------

class PersonLocateWindowTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to return by itself
        // before it touches the database.
        if (IsSkipped())
            return;
        // Department is not created below, so the insert into it relies on this call.
        ASSERT_OK(wj::suite::createAccountTables(db()));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_Dept (cWjGradeNum VARCHAR(3), cDept_Num VARCHAR(20))"_s));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_grade (iPsnGrd_id INTEGER, cPsnGrd VARCHAR(20))"_s));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_psn (cWjGradeNum VARCHAR(3), cPsn_Num VARCHAR(10), "
                                 "cPsn_Name VARCHAR(50), cDept_num VARCHAR(20))"_s));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_WjData (cWjGradeNum VARCHAR(3), cPsn_Num VARCHAR(10), "
                                 "cPsn_Name VARCHAR(50), cDept_Num VARCHAR(20), iMonth INTEGER, bDCBZ SMALLINT, "
                                 "bTFBZ SMALLINT)"_s));
        // 01 has bDepEnd 0 and appears in none of the expected lists; the three others have 1. 03
        // is there to be shut out by a rights list.
        ASSERT_TRUE(db().execute(u"INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES ('01', '财务部', 0), "
                                 "('0101', '会计科', 1), ('02', '销售部', 1), ('03', '保密部', 1)"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_Dept VALUES ('001', '01'), ('001', '0101'), ('001', '02'), "
                                 "('001', '03')"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_grade VALUES (1, '工人'), (2, '干部')"_s));
        // Number, name, department, then bDCBZ and bTFBZ. 0002 has only bTFBZ set and 0003 only
        // bDCBZ, so each flag can be checked apart.
        const QVariantList people[] = {
            {u"0001"_s, u"张三"_s, u"0101"_s, 0, 0}, {u"0002"_s, u"张三丰"_s, u"0101"_s, 0, 1},
            {u"0003"_s, u"李四"_s, u"02"_s, 1, 0},   {u"0004"_s, u"王五"_s, u"03"_s, 0, 0}};
        for (const QVariantList& p : people) {
            // WA_psn has no flag columns, so only the first three values are bound; the insert
            // into WA_WjData binds all five. Category 001 and month 3 must agree with source().
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn VALUES ('001', ?, ?, ?)"_s, p.mid(0, 3)));
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData VALUES ('001', ?, ?, ?, 3, ?, ?)"_s, p));
        }

        // The payroll-change grid: number, name, department, category ("3214").
        m_grid.setCols(4);
        // Row 0 holds the headings and row 4 a total, so persons sit in rows 1 to 3. 王五 is in the
        // database but has no row here.
        m_grid.setRows(5);
        const QStringList rows[] = {{u"人员编号"_s, u"姓名"_s, u"部门"_s, u"人员类别"_s},
                                    {u"0001"_s, u"张三"_s, u"会计科"_s, u"工人"_s},
                                    {u"0002"_s, u"张三丰"_s, u"会计科"_s, u"干部"_s},
                                    {u"0003"_s, u"李四"_s, u"销售部"_s, u"工人"_s},
                                    {u"合计"_s, u""_s, u""_s, u""_s}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                m_grid.setTextMatrix(r, c, rows[r][c]);
    }
    void TearDown() override
    {
        // The window was given the grid and the database, so it is closed and posted events are
        // run while both still exist. This also runs after tests whose window has already closed.
        UnloadPsnLocate();
        QCoreApplication::processEvents();
        DbTest::TearDown();
    }
    // Without rights the lists are unrestricted; a list of department codes narrows them to those
    // codes.
    LocateSource source(DeptRights rights = std::nullopt)
    {
        // The lists are the answers the test main registered, as the module registers them.
        return {&db(), u"001"_s, 3, std::move(rights)};
    }
    // Both the type and the object name must match. The check puts the missing name in the test
    // output before the caller uses the pointer.
    template <class W>
    static W* child(QWidget* w, const QString& name)
    {
        W* found = w->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // The window moves this grid's current row, which is how the tests see where a search landed.
    FlexGrid m_grid;
};

TEST_P(PersonLocateWindowTest, ListsHoldOnlyDepartmentsWithinRights)
{
    ScriptedMessageService script;
    frmPersonLocate_c* d = ShowPsnLocate(m_grid, u"3214"_s, source(QStringList{u"0101"_s, u"02"_s}));
    EXPECT_TRUE(gbLocateOpen());
    EXPECT_EQ(d->windowTitle(), u"部门/人员定位"_s);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(items(child<QComboBox>(d, u"cboDeptCode"_s)), (QStringList{u"0101"_s, u"02"_s}));
    EXPECT_EQ(items(child<QComboBox>(d, u"cboPsnDept"_s)), (QStringList{u"会计科"_s, u"销售部"_s}));
    EXPECT_EQ(items(child<QComboBox>(d, u"cboDeptGrade"_s)), (QStringList{u"工人"_s, u"干部"_s}));
    EXPECT_FALSE(child<QLineEdit>(d, u"txtDeptCode"_s)->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(d, u"optPerson"_s)->isChecked());

    // Persons of the chosen department; stopped pay left out from this window.
    d->refillPersons(0);
    // Position 0 is 会计科, with 0001 and 0002. The second has bTFBZ set and drops out, leaving one
    // name.
    EXPECT_EQ(items(child<QComboBox>(d, u"cboPsnName"_s)), QStringList{u"张三"_s});
    keepScreenshot(*d, u"frmPersonLocate_c-person"_s);
    UnloadPsnLocate();
    EXPECT_FALSE(gbLocateOpen());

    // The personnel list's flag includes stopped and transferred persons.
    d = ShowPsnLocate(m_grid, u"1324"_s, source(), true);
    d->refillPersons(1);
    // Position 1 is 销售部, whose only person, 0003, has bDCBZ set and is listed because of the flag.
    // Position 0 then gives 0002 as well as 0001.
    EXPECT_EQ(items(child<QComboBox>(d, u"cboPsnName"_s)), QStringList{u"李四"_s});
    d->refillPersons(0);
    EXPECT_EQ(items(child<QComboBox>(d, u"cboPsnNum"_s)), (QStringList{u"0001"_s, u"0002"_s}));
    EXPECT_TRUE(script.verify());
}

TEST_P(PersonLocateWindowTest, ListTheDatabaseRefusesStaysEmptyAndItsReasonIsLogged)
{
    ScriptedMessageService script;
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_grade"_s));
    // Must exist before the window opens, since the category list is read, and its failure logged,
    // during opening.
    wj::test::LogCapture log;
    frmPersonLocate_c* d = ShowPsnLocate(m_grid, u"3214"_s, source());
    EXPECT_TRUE(items(child<QComboBox>(d, u"cboDeptGrade"_s)).isEmpty());
    // One refused query does not stop the other lists from filling. No rights were passed, so 03
    // is listed too.
    EXPECT_EQ(items(child<QComboBox>(d, u"cboPsnDept"_s)), (QStringList{u"会计科"_s, u"销售部"_s, u"保密部"_s}));
    EXPECT_TRUE(log.contains(u"wj.shell"_s, u"wa_grade"_s)) << log.dump();

    // Dropped only now, with the window already open: refillPersons queries again on each call, so
    // it meets the missing table.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_WjData"_s));
    d->refillPersons(0);
    EXPECT_TRUE(items(child<QComboBox>(d, u"cboPsnName"_s)).isEmpty());
    EXPECT_TRUE(log.contains(u"wj.shell"_s, u"wa_wjdata"_s)) << log.dump();
    EXPECT_TRUE(script.verify());
}

TEST_P(PersonLocateWindowTest, TwoMatchesStepAndOneMatchCloses)
{
    ScriptedMessageService script;
    frmPersonLocate_c* d = ShowPsnLocate(m_grid, u"3214"_s, source());
    child<QCheckBox>(d, u"chkFuzzy"_s)->setChecked(true);
    // Ticking the box is enough to bring up the second panel; the test calls no handler for it.
    EXPECT_EQ(child<QStackedWidget>(d, u"panels"_s)->currentIndex(), 1);
    // Matches 张三 in row 1 and 张三丰 in row 2, hence the count of 2 in the message.
    child<QLineEdit>(d, u"txtPsnName"_s)->setText(u"张"_s);
    script.expect(u"表格有满足条件的 2条记录！"_s, Answer::Ok);
    d->cmdOK_Click();
    EXPECT_EQ(m_grid.row(), 1);
    EXPECT_TRUE(gbLocateOpen());
    // While stepping, a new search is blocked, and the buttons follow the position: on the first
    // match only the forward pair works, on the last only the backward pair.
    EXPECT_FALSE(child<QPushButton>(d, u"cmdOK"_s)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d, u"cmdFirst"_s)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d, u"cmdPrevious"_s)->isEnabled());
    EXPECT_TRUE(child<QPushButton>(d, u"cmdNext"_s)->isEnabled());
    EXPECT_TRUE(child<QPushButton>(d, u"cmdLast"_s)->isEnabled());
    keepScreenshot(*d, u"frmPersonLocate_c-stepping"_s);
    d->cmdNext_Click();
    EXPECT_EQ(m_grid.row(), 2);
    EXPECT_FALSE(child<QPushButton>(d, u"cmdNext"_s)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d, u"cmdLast"_s)->isEnabled());
    EXPECT_TRUE(child<QPushButton>(d, u"cmdFirst"_s)->isEnabled());
    d->cmdFirst_Click();
    EXPECT_EQ(m_grid.row(), 1);
    UnloadPsnLocate();

    d = ShowPsnLocate(m_grid, u"3214"_s, source());
    child<QCheckBox>(d, u"chkFuzzy"_s)->setChecked(true);
    // Only row 3 has this number. A single match moves the row and closes the window without a
    // message.
    child<QLineEdit>(d, u"txtPsnNum"_s)->setText(u"0003"_s);
    d->cmdOK_Click();
    EXPECT_EQ(m_grid.row(), 3);
    EXPECT_FALSE(gbLocateOpen());

    d = ShowPsnLocate(m_grid, u"3214"_s, source());
    child<QCheckBox>(d, u"chkFuzzy"_s)->setChecked(true);
    // 合 stands only in the number column of the total row, while the search is on names, so
    // nothing matches and the window closes after the message.
    child<QLineEdit>(d, u"txtPsnName"_s)->setText(u"合"_s);
    script.expect(u"表格无满足条件的记录！ "_s, Answer::Ok);
    d->cmdOK_Click();
    EXPECT_FALSE(gbLocateOpen());
    EXPECT_TRUE(script.verify());
}

TEST_P(PersonLocateWindowTest, InterfaceGridAllowsOnlyFuzzyNameAndNumber)
{
    ScriptedMessageService script;
    frmPersonLocate_c* d = ShowPsnLocate(m_grid, u"0320"_s, source());
    EXPECT_FALSE(child<QRadioButton>(d, u"optPerson"_s)->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(d, u"optDept"_s)->isEnabled());
    // The box is ticked and locked, so the user cannot switch back to the panel of exact choices.
    EXPECT_TRUE(child<QCheckBox>(d, u"chkFuzzy"_s)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(d, u"chkFuzzy"_s)->isEnabled());
    EXPECT_FALSE(child<QComboBox>(d, u"cboFuzzyDept"_s)->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(d, u"txtPsnName"_s)->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(d, u"txtPsnNum"_s)->isEnabled());
    UnloadPsnLocate();
    d = ShowPsnLocate(m_grid, u"0000"_s, source());
    // With no usable column at all, even the search button is off.
    EXPECT_FALSE(child<QPushButton>(d, u"cmdOK"_s)->isEnabled());
    EXPECT_TRUE(script.verify());
}

TEST_P(PersonLocateWindowTest, NothingToTestMovesToRowOneThenTwoAndStays)
{
    // A grid with only a person-category column: the person search has no column to test.
    ScriptedMessageService script;
    // Starts away from rows 1 and 2, so ending on row 2 proves that the search moved it. Only the
    // final position is visible to the test.
    m_grid.setRow(3);
    frmPersonLocate_c* d = ShowPsnLocate(m_grid, u"0004"_s, source());
    child<QCheckBox>(d, u"chkFuzzy"_s)->setChecked(true);
    d->cmdOK_Click();
    EXPECT_EQ(m_grid.row(), 2);
    EXPECT_TRUE(gbLocateOpen());
    // Neither the count message nor the no-match message may appear.
    EXPECT_TRUE(script.records().isEmpty());
}

// TEST_P bodies run only for the parameters of an instantiation, so the window tests depend on
// this line.
WJ_INSTANTIATE_DB_TEST(PersonLocateWindowTest);

} // namespace
