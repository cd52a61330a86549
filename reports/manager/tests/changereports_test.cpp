/*
 * Checks the two change reports, tables 9 and 10, from choosing columns to opening the window, and
 * the list of a category's tables. ColumnChoice is tried alone with made-up lines. The report
 * tests run ShowBDMXB and ShowBDHZB against a database, with hooks that record into events and a
 * canned column choice; tasks and messages have logs of their own. Comparing the three shows how
 * far a refused run got and what it took back.
 */
#include "reports/manager/changereports.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/tablelist.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/wjbrun.h"
#include "setup/datarights.h"
#include "shell/grade.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"

namespace wj::reports::test {
namespace {

// A star marks a selected line, so one list of strings checks order and selection together.
QStringList names(const QList<ColumnLine>& lines)
{
    QStringList out;
    for (const ColumnLine& l : lines)
        out << l.name + (l.selected ? u"*"_s : QString());
    return out;
}

// Ids rise in query order and the names are the numerals one to five, so a line out of place is
// easy to see.
QList<ColumnLine> five()
{
    return {{1, u"一"_s}, {2, u"二"_s}, {3, u"三"_s}, {4, u"四"_s}, {5, u"五"_s}};
}

TEST(ColumnChoiceTest, MovesKeepTheChosenOrderAndAllMovesRestoreQueryOrder)
{
    ColumnChoice c(five(), 9);
    // The flag picks the list, false for the available and true for the chosen one, and the row
    // counts from 0. Rows 2 and 1 are thus 三 and 二, clicked in reverse on purpose.
    c.click(false, 2);
    c.click(false, 1);
    EXPECT_EQ(names(c.available()), (QStringList{u"一"_s, u"二*"_s, u"三*"_s, u"四"_s, u"五"_s}));
    c.cmdLToRSel();
    EXPECT_EQ(names(c.chosen()), (QStringList{u"二"_s, u"三"_s})) << "in the list's order, not the clicks'";
    EXPECT_EQ(names(c.available()), (QStringList{u"一"_s, u"四"_s, u"五"_s}));
    // Rows refer to the list as it now stands: with 一, 四 and 五 left, row 2 is 五.
    c.click(false, 2);
    c.cmdLToRSel();
    EXPECT_EQ(names(c.chosen()), (QStringList{u"二"_s, u"三"_s, u"五"_s})) << "appended";
    c.click(true, 0);
    // 二 goes to the end of the available list, not back to its place between 一 and 四; only the
    // moves of everything restore the query order.
    c.cmdRTolSel();
    EXPECT_EQ(names(c.available()), (QStringList{u"一"_s, u"四"_s, u"二"_s}));
    // 三 and 五 were already chosen, yet the result is rebuilt in query order instead of having the
    // rest appended.
    c.cmdLToRAll();
    EXPECT_EQ(names(c.chosen()), (QStringList{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s})) << "query order";
    EXPECT_TRUE(c.available().isEmpty());
    c.cmdRToLAll();
    EXPECT_EQ(names(c.available()), (QStringList{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s}));
    EXPECT_TRUE(c.chosen().isEmpty());
    c.click(false, 0);
    c.click(false, 0);
    EXPECT_EQ(names(c.available()).first(), u"一"_s) << "a second click takes the selection away";
}

TEST(ColumnChoiceTest, ButtonsFollowTheListsAndTheirSelections)
{
    using B = ColumnChoice::Buttons;
    // Read in order, the flags say: something is available, something available is selected,
    // something chosen is selected, something is chosen, and the table is a change report.
    ColumnChoice c(five(), 9);
    EXPECT_EQ(c.UpdateMoveButtons(), (B{true, false, false, false, true})) << "nothing chosen, nothing selected";
    c.click(false, 0);
    EXPECT_EQ(c.UpdateMoveButtons(), (B{true, true, false, false, true}));
    c.cmdLToRSel();
    EXPECT_EQ(c.UpdateMoveButtons(), (B{true, false, false, true, true}));
    c.click(true, 0);
    EXPECT_EQ(c.UpdateMoveButtons(), (B{true, false, true, true, true}));
    // A chosen line was selected before this move. The third flag falls back to false, so moving
    // everything also drops the selection.
    c.cmdLToRAll();
    EXPECT_EQ(c.UpdateMoveButtons(), (B{false, false, false, true, true})) << "nothing left to choose";
    EXPECT_EQ(ColumnChoice(five(), 3).UpdateMoveButtons().cmdOK, false) << "确 认 needs a change report";
    // The confirm button stays enabled with nothing to choose from; it depends on the table
    // number, and confirm() itself refuses an empty choice.
    EXPECT_EQ(ColumnChoice({}, 10).UpdateMoveButtons(), (B{false, false, false, false, true}));
}

TEST(ColumnChoiceTest, ConfirmNeedsAChoiceAndAnswersTheNamesInOrder)
{
    ColumnChoice c({{1, u"应发合计"_s}, {2, u"扣款合计"_s}, {3, u"实发合计"_s}}, 10);
    EXPECT_FALSE(c.confirm());
    // iSelState stays 0 until the choice is answered, so a refused confirm looks the same as no
    // answer yet; 1 is confirmed and 2 cancelled.
    EXPECT_EQ(c.answer().iSelState, 0);
    c.click(false, 0);
    c.click(false, 2);
    c.cmdLToRSel();
    ASSERT_TRUE(c.confirm());
    EXPECT_EQ(c.answer().iSelState, 1);
    // Rows 0 and 2 give ids 1 and 3. The ids and the comma-joined names follow the same order.
    EXPECT_EQ(c.answer().ids, (QList<int>{1, 3}));
    EXPECT_EQ(c.answer().gcTJField(), u"应发合计,实发合计"_s);
    // A cancel after a confirm wins, since it overwrites the state.
    c.cancel();
    EXPECT_EQ(c.answer().iSelState, 2);
    EXPECT_EQ(ColumnChoice::instruction(9), u"请从下列栏目中选定栏目进行对比："_s);
    EXPECT_EQ(ColumnChoice::instruction(10), u"请从下列栏目中选定若干栏目"_s);
}

class Said final : public shell::Notifier
{
public:
    // Title and text make one entry. Warning and no icon are marked; another icon leaves no mark,
    // so an unmarked entry does not say which it was.
    void notify(const QString& text, Icon icon, const QString& title) override
    {
        log << title + u": "_s + text
                   + (icon == Icon::Warning ? u" (warning)"_s : icon == Icon::None ? u" (no icon)"_s : QString());
    }
    QStringList log;
};

// The calendar months are the periods.
class Months final : public shell::PeriodCalendar
{
public:
    // With the month as period, session.giMonth can be read directly against the month of the
    // category's start date.
    int periodOfDate(const QDate& date) const override { return date.month(); }
    QString periodText(int period) const override { return QString::number(period); }
};

// Category 001 started 2005-03-01; the business month is 4 of 2005. Items
// 部门 (number) and 人员类别 (number) beside the fixture's, which the choice leaves out.
class ChangeReportTest : public ReportsTest
{
protected:
    // Ends in a state where both reports open: rights of a master, business month after the start
    // month, last year present and a confirmed choice of two items. Each test then spoils what it
    // needs.
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        // Both are number items, so if the candidates lack them it is because of their names and
        // not their type.
        builder->number(u"部门"_s).number(u"人员类别"_s);
        ASSERT_TRUE(builder->ok());
        start(QDate(2005, 3, 1));
        session.giAccYear = 2005;
        session.giMonth = 4;
        session.gcAccId = u"001"_s;
        session.gcUserId = u"clerk"_s;
        state.gGrade.cWjGradeNum = u"001"_s;
        env.db = &db();
        env.session = &session;
        env.state = &state;
        env.run = &run;
        env.notifier = &said;
        env.tasks = &tasks;
        env.reportMenus = [this](bool open) { events << (open ? u"menus on"_s : u"menus off"_s); };
        // Built anew at each call, so rights rows a test changes between two runs count in the
        // second. The inner lambda reads master when it is asked, not when it is made.
        env.rights = [this] {
            return std::make_shared<setup::DataRights>(db(), u"clerk"_s, u"001"_s, [this](const QString&) { return master; });
        };
        env.calendar = &calendar;
        // The text is logged as it was passed in, which lets a test check the account and year
        // asked for.
        env.parameter10 = [this](QString& text) {
            events << u"parameter 10 "_s + text;
            return lastYear;
        };
        env.windows = &windows;
        // Logs whether the rights arrive as everything or as a list, then gives the canned answer
        // whatever was asked.
        windows.add(hooks::ColumnChoice, [this](const ColumnChoiceRequest& r) {
            events << u"frmXZLM %1 %2"_s.arg(r.iWjB_id).arg(r.strField.isAll() ? u"All"_s : u"list"_s);
            return choice;
        });
        windows.add(hooks::ChangeWindow, [this](const ChangeWindowRequest& r) {
            events << u"frmBDMX %1 %2"_s.arg(r.giWjbId).arg(r.gcTJField);
            // Kept as a copy, so the fields can be checked after the report function has returned.
            shown = r;
        });
        windows.add(hooks::HideTableManager, [this] { events << u"hide frmTableManager"_s; });
        windows.add(shell::hooks::UnloadTableList, [this] { events << u"close frmSelectTable"_s; });
        choice.iSelState = 1;
        choice.ids = {1, 3};
        choice.names = {u"应发合计"_s, u"实发合计"_s};
    }

    void start(const QDate& date)
    {
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET dStart_time = ? WHERE cWjGradeNum = '001'"_s, {date}));
    }
    // Turns the master into a clerk whose rights come from the tables: class 1 holds items, class
    // 0 departments. Each call inserts a WA_Auth row, so a test that calls twice empties both
    // tables in between.
    void operatorRights(bool items, bool depts)
    {
        master = false;
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0)"_s));
        if (items)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) "
                                     "VALUES ('001', 'clerk', 1, '1')"_s));
        if (depts)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) "
                                     "VALUES ('001', 'clerk', 0, '01')"_s));
    }

    shell::Session session;
    shell::RunState state;
    WjbRun run;
    Said said;
    TaskLog tasks;
    Months calendar;
    shell::WindowRegistry windows;
    ChangeReportEnv env;
    ColumnChoiceAnswer choice;
    ChangeWindowRequest shown;
    QStringList events;
    bool master = true;
    bool lastYear = true;
};

TEST_P(ChangeReportTest, TheChoiceOpensTheChangeWindowWithTheDepartmentRightsAndTheChosenItems)
{
    operatorRights(true, true);
    EXPECT_EQ(ShowBDHZB(env), ChangeOutcome::Shown);
    // The column choice comes before the other windows are touched, so a cancel leaves the manager
    // and the table list as they were.
    EXPECT_EQ(events, (QStringList{u"frmXZLM 10 list"_s, u"hide frmTableManager"_s, u"close frmSelectTable"_s,
                                   u"menus on"_s, u"frmBDMX 10 应发合计,实发合计"_s}));
    // No end is logged: the task stays with the window that was opened.
    EXPECT_EQ(tasks.log, QStringList{u"begin WA04011"_s});
    EXPECT_EQ(shown.FieldDept, shell::AuthList::departments({u"01"_s}));
    EXPECT_EQ(shown.itemIds, (QList<int>{1, 3}));
    EXPECT_EQ(shown.gdWjbStart, QDate(2005, 3, 1));
    EXPECT_EQ(run.giWjbId, 10);
    EXPECT_EQ(said.log, QStringList{});

    // Not confirmed (cancelled, or closed): nothing more.
    events.clear();
    choice.iSelState = 2;
    // The detail report asks for table 9 and the summary above for 10; with state 2 the choice is
    // the last thing that happens.
    EXPECT_EQ(ShowBDMXB(env), ChangeOutcome::NotChosen);
    EXPECT_EQ(events, QStringList{u"frmXZLM 9 list"_s});
}

TEST_P(ChangeReportTest, TheStartMonthHasNoMonthBeforeItAndJanuaryNeedsLastYear)
{
    // Month 3 of 2005 is the very month the category started in, so there is nothing earlier to
    // compare with.
    session.giMonth = 3;
    EXPECT_EQ(ShowBDMXB(env), ChangeOutcome::NoLastMonth);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 无上月数据！ (no icon)"_s});
    // Refused before the column choice is shown.
    EXPECT_EQ(events, QStringList{});
    // A category started in an earlier year opens in its start month of a later year.
    start(QDate(2004, 3, 1));
    // The start is now a year back, so February 2005 lies after it and the same business month
    // passes.
    EXPECT_EQ(ShowBDMXB(env), ChangeOutcome::Shown);

    // January without last year's account stops without a word.
    said.log.clear();
    events.clear();
    session.giMonth = 1;
    lastYear = false;
    EXPECT_EQ(ShowBDHZB(env), ChangeOutcome::NoLastYear);
    // January compares with December of the year before, so the text is 001 followed by 2004, one
    // less than giAccYear. The check comes before the column choice.
    EXPECT_EQ(events, QStringList{u"parameter 10 0012004"_s});
    EXPECT_EQ(said.log, QStringList{});
    lastYear = true;
    EXPECT_EQ(ShowBDHZB(env), ChangeOutcome::Shown);
}

TEST_P(ChangeReportTest, WithoutRightsTheTaskEndsAndTheMenusComeBack)
{
    operatorRights(false, true);
    EXPECT_EQ(ShowBDMXB(env), ChangeOutcome::NoItemRights);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 没有访问任何工资项目的权限！ (warning)"_s});
    // Item rights are tested before the choice and before the task, yet the menus are switched off
    // all the same.
    EXPECT_EQ(events, QStringList{u"menus off"_s});
    EXPECT_EQ(tasks.log, QStringList{});

    // Cleared so that the second operatorRights call starts from nothing; otherwise the department
    // right given above would remain.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Authority"_s));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Auth"_s));
    operatorRights(true, false);
    said.log.clear();
    events.clear();
    EXPECT_EQ(ShowBDMXB(env), ChangeOutcome::NoDeptRights);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 没有访问任何部门的权限！ (warning)"_s});
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04011"_s, u"end WA04011"_s}));
    // The first three entries, up to closing the table list, are skipped. Department rights are
    // looked at after the task has begun and the menus are on, so both have to be taken back.
    EXPECT_EQ(events.mid(3), (QStringList{u"menus on"_s, u"menus off"_s}));

    // A refused task: the task gate said why.
    tasks.log.clear();
    tasks.refuse = true;
    // Supplies the missing department right, leaving the refused task as the only obstacle.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) "
                             "VALUES ('001', 'clerk', 0, '01')"_s));
    EXPECT_EQ(ShowBDMXB(env), ChangeOutcome::TaskRefused);
    // A begin without an end: a task that was refused is not ended.
    EXPECT_EQ(tasks.log, QStringList{u"begin WA04011"_s});
}

TEST_P(ChangeReportTest, CandidatesAreTheNumberItemsWithinTheRights)
{
    const auto candidates = [&](const shell::AuthList& rights) {
        return names(ColumnChoice::candidates(db(), u"001"_s, rights).valueOr());
    };
    EXPECT_EQ(candidates(shell::AuthList::all()),
              (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s,
                           u"基本工资"_s, u"奖金"_s, u"扣款"_s}))
        << "no text item, no 部门, no 人员类别";
    EXPECT_EQ(candidates(shell::AuthList::items({1, 2, 3})), (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s}));
    EXPECT_EQ(candidates(shell::AuthList::none()), QStringList{});

    // ItemListSql narrowed further by a condition over its own names.
    const Result<QList<ItemListRow>> texts = ItemListSql(
        db(), u"001"_s, shell::AuthList::all(), db::Condition::compare(u"ch3"_s, db::CompareOp::Equal, 1));
    ASSERT_OK(texts);
    // Asserted before first() is used, which must not be called on an empty list.
    ASSERT_EQ(texts->size(), 1);
    EXPECT_EQ(texts->first().ch2, u"备注"_s);
    // A name that is not one of the list's own columns answers Invalid.
    EXPECT_TRUE(ItemListSql(db(), u"001"_s, shell::AuthList::all(),
                            db::Condition::compare(u"cSetWjItemName; DROP"_s, db::CompareOp::Equal, 1))
                    .is(ErrorKind::Invalid));
}

TEST_P(ChangeReportTest, TheTableListShowsTheCategorysTablesAndKeepsItsIndex)
{
    int initialised = 0;
    // The list calls this back while loading, before its tables are counted; without the seeding a
    // new category would have none to show.
    WjbTableList list(db(), u"001"_s, run, [&] {
        ++initialised;
        ASSERT_OK(TableDefinitions(db()).initialise(u"001"_s));
    });
    ASSERT_OK(list.load());
    EXPECT_EQ(initialised, 1);
    ASSERT_EQ(list.WjBNum(), 10) << "a new category's tables are seeded";
    EXPECT_EQ(list.names().first(), u"工资发放签名表"_s);
    EXPECT_EQ(list.names().last(), u"工资变动汇总表"_s);
    EXPECT_EQ(TableDefinitions(db()).columns(u"001"_s, 3).valueOr().size(),
              db().scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s).valueOr().toInt())
        << "table 3's columns: every item";

    // Inserted as 12, then 11, and expected back as 11, then 12, so the order does not come from
    // the insertion.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) "
                             "VALUES ('001', 12, '自定汇总', 0), ('001', 11, '自定明细', -1)"_s));
    // Index 4 still exists and is answered unchanged. The fallback -1 keeps a failed reload apart
    // from index 0.
    EXPECT_EQ(list.ReloadList(4).valueOr(-1), 4);
    EXPECT_EQ(list.names().mid(10), (QStringList{u"自定明细"_s, u"自定汇总"_s})) << "further tables after the ten";
    // The run's id list must stay in step with the names, because a row is turned into a table by
    // its index.
    EXPECT_EQ(run.tableIds.mid(10), (QList<int>{11, 12}));
    // Removes ids 6 to 12 and leaves five tables with indexes 0 to 4, so 7 points past the end.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBName WHERE iWjBName_id > 5"_s));
    EXPECT_EQ(list.ReloadList(7).valueOr(-1), 0) << "an index that is gone selects the first";
    EXPECT_EQ(list.WjBNum(), 5);
    EXPECT_EQ(initialised, 1) << "a reload does not seed";
}

// Covers ChangeReportTest alone; the ColumnChoiceTest cases are plain TESTs without a database and
// need no instantiation.
WJ_INSTANTIATE_DB_TEST(ChangeReportTest);

} // namespace
} // namespace wj::reports::test
