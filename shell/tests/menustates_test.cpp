/*
 * Drives MenuStates through its menu states and checks two results side by side: the flags,
 * captions and visibility in the MenuModel, and the values sent to the portal through a recording
 * mirror. A test changes login or grade fields and calls a state method again to see the effect. A
 * call can leave items as the one before left them, so tests set a known baseline and clear the
 * recorded calls first. Closing a window is tested for what it gives back and for what the month,
 * the category or a remaining lock still withholds.
 */
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/yearendmenu.h"
#include "shelldoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;

namespace {

// A multiple-category account with category '001' open in an open month.
class MenuStatesTest : public ::testing::Test
{
protected:
    MenuStatesTest()
    {
        login.giMonth = login.giPeriod = 5;
        login.gbGradeOpen = true;
        login.gbHasGrade = true;
        grade.cWjGradeNum = u"001"_s;
        // Month 5 is open because the last closed month is 4; a test closes it by raising this to
        // 5.
        grade.iLastMonth = 4;
        states.setMirror(&mirror);
    }

    void setAll(bool enabled)
    {
        for (const QString& name : model.names())
            model.setEnabled(name, enabled);
    }

    LoginContext login;
    Grade grade;
    MenuModel model;
    RecordingNotifier notifier;
    RecordingMirror mirror;
    // Built from the members above, so it has to stay below them: members are constructed in order
    // of declaration and destroyed in reverse. Later changes to login and grade must reach it,
    // which the tests rely on.
    MenuStates states{model, login, login, grade, notifier};
};

// Same can't be told from On or Off by a single run, so the matrix test runs each state from both
// baselines.
enum class E { On, Off, Same };

// One row covers items that behave alike in all five columns; StateCase picks the column by
// pointer to member.
struct MatrixRow
{
    QStringList items;
    E noGrade, grade, business, businessPerson, report;
};

// The four states at a glance (business window of kind "Data" and of kind
// "Person"); Same: the state leaves the item as it found it.
const QList<MatrixRow> kMatrix = {
    {{u"mnuNew"_s}, E::On, E::Same, E::Off, E::Off, E::Off},
    {{u"mnuOpen"_s}, E::On, E::On, E::Off, E::Off, E::Off},
    {{u"mnuClose"_s}, E::Off, E::On, E::Off, E::Off, E::Off},
    {{u"mnuRelease"_s}, E::On, E::Off, E::Off, E::Off, E::Off},
    {{u"mnuChangeTime"_s, u"mnuReLogin"_s}, E::On, E::On, E::Off, E::Off, E::Off},
    {{u"mnuExit"_s}, E::On, E::On, E::Same, E::Same, E::Off},
    {{u"mnuPageSetup"_s}, E::Off, E::On, E::Same, E::Same, E::Same},
    {{u"mnuDeptSel"_s, u"mnuItemSet"_s}, E::On, E::On, E::Off, E::Off, E::Off},
    {{u"mnuGradeSet"_s, u"mnuAppendSet"_s, u"mnuBNameSet"_s}, E::On, E::On, E::Off, E::On, E::Off},
    {{u"mnuMainTain"_s}, E::Off, E::On, E::Off, E::Off, E::Off},
    {{u"mnuPsn"_s, u"mnuDataChange"_s, u"mnuMoney"_s, u"mnuSDS"_s, u"mnuBankSend"_s, u"mnuFT"_s},
     E::Off, E::On, E::Off, E::Off, E::Same},
    // With no category open it is the year-end, enabled in December only (below).
    {{u"mnuMonthHandle"_s}, E::Off, E::On, E::Off, E::Off, E::Off},
    {{u"mnuReSettle"_s}, E::Same, E::On, E::Off, E::Off, E::Same},
    {{u"mnuReport"_s, u"MWjFxb"_s, u"mnuPay"_s, u"mnuTableManager"_s, u"mnuPZFind"_s},
     E::Off, E::On, E::Same, E::Same, E::Off},
    {{u"mnuDataReceive"_s}, E::Off, E::On, E::Same, E::Same, E::Same},
    {{u"mnuPsnCopy"_s}, E::Off, E::On, E::Off, E::Off, E::Off},
    {{u"mnuGather"_s}, E::On, E::Off, E::Same, E::Same, E::Same},
    {{u"mnuTileHorizontal"_s, u"mnuTileVertical"_s, u"mnuCascade"_s, u"mnuArrangeIcon"_s},
     E::Off, E::On, E::Same, E::Same, E::Same},
};

struct StateCase
{
    const char* name;
    std::function<void(MenuStates&)> run;
    E MatrixRow::*column;
    // Ids the portal gets although the item's own state is left alone.
    QList<std::pair<QString, QList<bool>>> extraMirror;
};

TEST_F(MenuStatesTest, FourStateMatrixSetsItemsAndMirrorsThemToThePortal)
{
    const QList<StateCase> cases = {
        {"no category", [](MenuStates& s) { s.SetNoGradeMenus(); }, &MatrixRow::noGrade,
         {{u"WA501"_s, {true, false}}}},
        {"category open", [](MenuStates& s) { s.SetGradeMenus(); }, &MatrixRow::grade,
         // Shown and mirrored first, enabled later in the same state.
         {{u"WA0111"_s, {true, true}}}},
        {"business window", [](MenuStates& s) { s.LockExclusiveMenus(u"Data"_s); }, &MatrixRow::business, {}},
        {"personnel list", [](MenuStates& s) { s.LockExclusiveMenus(u"Person"_s); }, &MatrixRow::businessPerson, {}},
        {"report window", [](MenuStates& s) { s.SetReportMenus(true); }, &MatrixRow::report, {}},
    };

    // The cases run in this order on one MenuStates; setAll resets the item flags between them but
    // not its internal state.
    for (const StateCase& c : cases) {
        for (const bool baseline : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (baseline ? ", from all enabled" : ", from all disabled"));
            setAll(baseline);
            mirror.calls.clear();
            c.run(states);

            for (const MatrixRow& row : kMatrix) {
                const E e = row.*c.column;
                for (const QString& item : row.items) {
                    // Same expects the baseline back: true in the first run, false in the second.
                    // A state that wrongly set the item would agree with one baseline and fail on
                    // the other.
                    const bool expected = e == E::Same ? baseline : e == E::On;
                    EXPECT_EQ(model.isEnabled(item), expected) << item.toStdString();

                    const QString id = MenuStates::portalFunctionId(item);
                    if (id.isEmpty())
                        continue;
                    // Ids listed in extraMirror are left to the exact sequence check after the
                    // matrix: WA0111 is sent true twice and WA501 true then false, which the last
                    // value alone would not show.
                    const auto extra = std::find_if(c.extraMirror.cbegin(), c.extraMirror.cend(),
                                                    [&id](const auto& x) { return x.first == id; });
                    if (extra != c.extraMirror.cend())
                        continue;
                    // An untouched item must not be sent at all, even with its current value; for
                    // the others the final value sent has to equal the expected flag.
                    if (e == E::Same)
                        EXPECT_TRUE(mirror.sent(id).isEmpty()) << id.toStdString() << " was mirrored";
                    else
                        EXPECT_EQ(mirror.last(id), std::optional<bool>(expected)) << id.toStdString();
                }
            }
            for (const auto& [id, values] : c.extraMirror)
                EXPECT_EQ(mirror.sent(id), values) << id.toStdString();
        }
    }
}

TEST_F(MenuStatesTest, NoCategoryOffersTheYearEndInDecemberAndMirrorsIt)
{
    states.SetGradeMenus();
    EXPECT_EQ(model.text(u"mnuDeptSel"_s), u"部门选择(&C)"_s);
    EXPECT_EQ(model.text(u"mnuMonthHandle"_s), u"月末处理(&M)"_s);
    EXPECT_TRUE(model.isVisible(u"mnuMonthHandle"_s));

    // Shown under its year-end caption in every month, usable in December only.
    struct Case
    {
        int period;
        bool enabled;
    };
    for (const Case c : {Case{5, false}, Case{12, true}, Case{11, false}}) {
        SCOPED_TRACE(c.period);
        login.giPeriod = login.giMonth = c.period;
        // Starts from the opposite flag, so the call has to set the item itself: for period 12
        // from disabled to enabled.
        setAll(!c.enabled);
        mirror.calls.clear();
        states.SetNoGradeMenus();
        EXPECT_TRUE(model.isVisible(u"mnuMonthHandle"_s));
        EXPECT_TRUE(model.isVisible(u"Line16"_s));
        EXPECT_EQ(model.text(u"mnuMonthHandle"_s), u"年末处理(&M)"_s);
        EXPECT_EQ(model.isEnabled(u"mnuMonthHandle"_s), c.enabled);
        // Comparing the whole list also fails if the value is sent twice.
        EXPECT_EQ(mirror.sent(u"WA0111"_s), QList<bool>{c.enabled});
        EXPECT_EQ(model.text(u"mnuDeptSel"_s), u"部门设置(&C)"_s);
        EXPECT_EQ(mirror.last(u"WA501"_s), std::optional<bool>(false));
    }

    // A new business date with no category open asks again.
    login.giPeriod = login.giMonth = 11;
    mirror.calls.clear();
    // The item is already disabled by the last case, so it is the single false sent to WA0111 that
    // proves the call worked.
    showYearEndCommand(states, login);
    EXPECT_FALSE(model.isEnabled(u"mnuMonthHandle"_s));
    EXPECT_EQ(mirror.sent(u"WA0111"_s), QList<bool>{false});

    // Options stay as they were while no category exists yet.
    login.gbHasGrade = false;
    // With gbHasGrade true the same call disables this item, as the matrix has it, so it is
    // enabled first to make a change visible.
    model.setEnabled(u"mnuMainTain"_s, true);
    mirror.calls.clear();
    states.SetNoGradeMenus();
    EXPECT_TRUE(model.isEnabled(u"mnuMainTain"_s));
    EXPECT_TRUE(mirror.sent(u"WA011201"_s).isEmpty());
}

TEST_F(MenuStatesTest, SingleCategoryModeGreysTheCategoryCommandsInThePortal)
{
    login.gbOnlyGrade = true;
    states.SetNoGradeMenus(); // start-up had given the department item its archive caption
    mirror.calls.clear();
    states.SetGradeMenus();

    for (const QString& id : {u"WA01011"_s, u"WA01012"_s, u"WA01014"_s, u"WA01013"_s})
        EXPECT_EQ(mirror.last(id), std::optional<bool>(false)) << id.toStdString();
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuClose"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuRelease"_s));
    // mnuNew is only greyed in the portal.
    EXPECT_TRUE(model.isEnabled(u"mnuNew"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuPsnCopy"_s));
    EXPECT_EQ(mirror.last(u"WA0107"_s), std::optional<bool>(false));
    // With several categories SetGradeMenus puts 部门选择 here; in this mode the caption of the
    // earlier state stays.
    EXPECT_EQ(model.text(u"mnuDeptSel"_s), u"部门设置(&C)"_s);

    // Closing a report window does not give them back either.
    states.SetReportMenus(false);
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuPsnCopy"_s));

    states.ShowCategoryCommands(false);
    for (const QString& name : {u"mnuNew"_s, u"mnuOpen"_s, u"mnuClose"_s, u"mnuRelease"_s, u"line0"_s, u"line1"_s})
        EXPECT_FALSE(model.isVisible(name)) << name.toStdString();
}

TEST_F(MenuStatesTest, ClosedMonthAndSummaryCategoryLimitTheCategoryState)
{
    struct Case
    {
        const char* name;
        QString category;
        int lastMonth;
        QStringList off;
        QStringList on;
        // A part of off: the closed month leaves out mnuDataReceive, the summary category
        // mnuChangeTime and mnuDeptSel, and nothing is checked for those after a report.
        QStringList offAfterReport;
    };
    // The login period stays 5, so a last closed month of 5 means closed and 4 means open.
    // Category 998 is therefore tested in an open month, and its limits come from the category
    // alone.
    const QList<Case> cases = {
        {"closed month", u"001"_s, 5,
         {u"mnuDeptSel"_s, u"mnuGradeSet"_s, u"mnuItemSet"_s, u"mnuAppendSet"_s, u"mnuBNameSet"_s,
          u"mnuDataReceive"_s, u"mnuPsnCopy"_s, u"mnuMainTain"_s},
         {u"mnuMonthHandle"_s, u"mnuChangeTime"_s, u"mnuDataChange"_s},
         {u"mnuDeptSel"_s, u"mnuGradeSet"_s, u"mnuItemSet"_s, u"mnuAppendSet"_s, u"mnuBNameSet"_s, u"mnuPsnCopy"_s,
          u"mnuMainTain"_s}},
        {"summary category", u"998"_s, 4,
         {u"mnuChangeTime"_s, u"mnuPsnCopy"_s, u"mnuMonthHandle"_s, u"mnuDeptSel"_s},
         {u"mnuGradeSet"_s, u"mnuItemSet"_s, u"mnuMainTain"_s, u"mnuDataReceive"_s},
         {u"mnuMonthHandle"_s, u"mnuPsnCopy"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grade.cWjGradeNum = c.category;
        grade.iLastMonth = c.lastMonth;
        setAll(true);
        mirror.calls.clear();
        states.SetGradeMenus();
        for (const QString& item : c.off) {
            EXPECT_FALSE(model.isEnabled(item)) << item.toStdString();
            const QString id = MenuStates::portalFunctionId(item);
            if (!id.isEmpty()) {
                EXPECT_EQ(mirror.last(id), std::optional<bool>(false)) << id.toStdString();
            }
        }
        for (const QString& item : c.on)
            EXPECT_TRUE(model.isEnabled(item)) << item.toStdString();

        // Closing a report window keeps the limits of month and category.
        states.SetReportMenus(true);
        // Closing gives items back, and has to apply the month and category limits again instead
        // of restoring the plain category state: mnuPsnCopy is disabled in both cases and must
        // stay so.
        states.SetReportMenus(false);
        for (const QString& item : c.offAfterReport)
            EXPECT_FALSE(model.isEnabled(item)) << "after a report: " << item.toStdString();
    }
}

TEST_F(MenuStatesTest, ClosingWindowsStepsBackToTheRightState)
{
    // A business window closing while a report task runs ends in the report state.
    states.LockExclusiveMenus(u"Data"_s);
    EXPECT_TRUE(states.funcLocked());
    states.setReportTask(true);
    // Leaving a business window is the same call as opening a category; it drops the lock, and
    // with a report task set it goes on to apply the report state.
    states.SetGradeMenus();
    EXPECT_FALSE(states.funcLocked());
    EXPECT_FALSE(model.isEnabled(u"mnuReport"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuExit"_s));
    EXPECT_EQ(mirror.last(u"WA04011"_s), std::optional<bool>(false));
    EXPECT_TRUE(model.isEnabled(u"mnuDataChange"_s));

    // A report closing over a business window gives back only the report items.
    states.setReportTask(false);
    // The report task must be off first, else this call would end in the report state again and
    // the lock would start from the wrong flags.
    states.SetGradeMenus();
    states.LockExclusiveMenus(u"Data"_s);
    states.SetReportMenus(true);
    // The Data lock is still held, so mnuOpen and mnuDeptSel stay off. mnuExit was on under the
    // lock, went off with the report and is not given back either.
    states.SetReportMenus(false);
    EXPECT_TRUE(model.isEnabled(u"mnuReport"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuDeptSel"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuExit"_s));

    // Over the personnel list its setting commands come back.
    states.setPersonnelListShown([] { return true; });
    // The lock was taken for Data and is not renewed as Person: the callback alone makes the three
    // setting commands return.
    states.SetReportMenus(true);
    states.SetReportMenus(false);
    EXPECT_TRUE(model.isEnabled(u"mnuGradeSet"_s));
    EXPECT_TRUE(model.isEnabled(u"mnuAppendSet"_s));
    EXPECT_TRUE(model.isEnabled(u"mnuBNameSet"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuItemSet"_s));
}

TEST_F(MenuStatesTest, DataInterfaceKeepsTheCategoryCommandsAsTheyAre)
{
    states.setJkOpen(true);
    // All off first: a state that still set these commands would enable them, as the category
    // column does, and be noticed.
    setAll(false);
    states.SetGradeMenus();
    for (const QString& item : {u"mnuOpen"_s, u"mnuClose"_s, u"mnuReLogin"_s, u"mnuExit"_s, u"mnuDataReceive"_s,
                                u"mnuChangeTime"_s})
        EXPECT_FALSE(model.isEnabled(item)) << item.toStdString();
    EXPECT_TRUE(model.isEnabled(u"mnuPsn"_s));

    states.SetReportMenus(true);
    states.SetReportMenus(false);
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuDeptSel"_s));
}

TEST_F(MenuStatesTest, CanRunMenuRefusesADisabledItemWithThePortalNotice)
{
    model.setEnabled(u"mnuPsn"_s, false);
    EXPECT_FALSE(states.CanRunMenu(u"mnuPsn"_s));
    // Stops the test if no notice came, because notices[0] below would read past the end.
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_EQ(notifier.notices[0].text, u"由于互斥功能正在运行或者系统相关设置步骤未完成，此功能暂时不可用。"_s);
    EXPECT_EQ(notifier.notices[0].title, u"企业门户"_s);
    EXPECT_EQ(notifier.notices[0].icon, Notifier::Icon::Information);

    model.setEnabled(u"mnuPsn"_s, true);
    EXPECT_TRUE(states.CanRunMenu(u"mnuPsn"_s));
    EXPECT_EQ(notifier.notices.size(), 1);
}

TEST_F(MenuStatesTest, APortalThatFailsDoesNotStopTheMenuChange)
{
    class ThrowingMirror : public MenuMirror
    {
    public:
        void SetMenuVisible(const QString&, bool) override { throw std::runtime_error("portal gone"); }
    } broken;
    states.setMirror(&broken);
    // An exception from the mirror must not cut the state short: mnuPsn and mnuNew both have to
    // end as the matrix has them without a category.
    EXPECT_NO_THROW(states.SetNoGradeMenus());
    EXPECT_FALSE(model.isEnabled(u"mnuPsn"_s));
    EXPECT_TRUE(model.isEnabled(u"mnuNew"_s));

    // Having no mirror at all is allowed and leaves the model changes working. It also takes the
    // pointer off broken, a local that ends before the fixture's states.
    states.setMirror(nullptr);
    states.SetGradeMenus();
    EXPECT_TRUE(model.isEnabled(u"mnuPsn"_s));
}

} // namespace
