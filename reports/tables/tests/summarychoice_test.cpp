/*
 * Runs the department chooser and the level chooser against the fixture's database. The department
 * tests store a choice, load it into a SummaryDeptChoice, click in the tree, confirm and read the
 * stored choice back, so they cover both the ticks in memory and the rows in the database. The
 * level test works on numbered boxes instead and checks them against the departments the
 * SummaryStore finds. In the department tests load() comes before the first click or confirm().
 */
#include "reports/tables/summarychoice.h"
#include "reports/tables/tests/summaryfixture.h"
#include "testsupport/logcapture.h"

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class SummaryChoiceTest : public SummaryTest
{
protected:
    SummaryDeptChoice choice(shell::AuthList rights = shell::AuthList::all())
    {
        return SummaryDeptChoice(db(), {u"001"_s, 4, u"pc-1"_s, u"222"_s}, std::move(rights));
    }
    // ASSERT_OK needs a void function and leaves only this helper when it fails, so the calling
    // test runs on after the failure is recorded.
    void storeChoice(const QStringList& codes)
    {
        ASSERT_OK(TableDefinitions(db()).rememberDepts(u"001"_s, 4, u"pc-1"_s, codes));
    }
    // Reads with all rights, whatever the chooser under test had, so a code left behind outside
    // those rights would still show up here.
    QStringList stored()
    {
        return TableDefinitions(db()).rememberedDepts(u"001"_s, 4, u"pc-1"_s, shell::AuthList::all()).valueOr();
    }
    // Lists in the order of the forest's codes, so comparing with a fixed list checks tree order
    // along with the ticks.
    static QStringList ticked(const SummaryDeptChoice& c)
    {
        QStringList out;
        for (const QString& code : c.forest().codes())
            if (c.isChecked(code))
                out << code;
        return out;
    }
};

TEST_P(SummaryChoiceTest, TicksFollowTheTreeRules)
{
    const struct
    {
        const char* name;
        QStringList stored; // the stored choice the tree starts from
        QString click;
        QStringList after;
    } cases[] = {
        // A stored department brings its superiors; a click on an unticked one
        // ticks everything below it and every superior.
        {"tick", {u"02"_s}, u"0101"_s, {u"01"_s, u"0101"_s, u"010101"_s, u"02"_s}},
        {"tick a top", {u"02"_s}, u"01"_s, {u"01"_s, u"0101"_s, u"010101"_s, u"0102"_s, u"02"_s}},
        // Ticked with a ticked sub-department: the department and all below it go, the superiors stay.
        {"untick a subtree", {u"010101"_s, u"0102"_s}, u"0101"_s, {u"01"_s, u"0102"_s}},
        // Ticked without a ticked sub-department: it goes with every superior; its sibling stays.
        {"untick upwards", {u"0101"_s, u"0102"_s}, u"0101"_s, {u"0102"_s}},
        {"untick the last", {u"02"_s}, u"02"_s, {}},
        // The root changes nothing.
        {"root", {u"0101"_s}, QString(), {u"01"_s, u"0101"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the choice left by the one before, and the fresh chooser starts from
        // that alone.
        storeChoice(c.stored);
        SummaryDeptChoice chooser = choice();
        ASSERT_OK(chooser.load());
        chooser.click(c.click);
        EXPECT_EQ(ticked(chooser), c.after);
        EXPECT_EQ(chooser.iCheckedCount(), c.after.size());
    }
}

TEST_P(SummaryChoiceTest, ConfirmingStoresTheChoiceInTreeOrderWithinTheRights)
{
    // 02 lies outside the rights: neither shown nor ticked, and gone once confirmed.
    storeChoice({u"02"_s, u"010101"_s});
    SummaryDeptChoice chooser = choice(shell::AuthList::departments({u"01"_s, u"0101"_s, u"010101"_s}));
    ASSERT_OK(chooser.load());
    EXPECT_EQ(chooser.forest().codes(), (QStringList{u"01"_s, u"0101"_s, u"010101"_s}));
    EXPECT_EQ(ticked(chooser), (QStringList{u"01"_s, u"0101"_s, u"010101"_s}));
    const SummaryDeptChoice::Confirmation done = chooser.confirm();
    ASSERT_EQ(done.outcome, SummaryDeptChoice::Confirmation::Outcome::Done);
    EXPECT_FALSE(done.choice.gbOptCancel);
    ASSERT_EQ(done.choice.gSelDepts.size(), 3);
    EXPECT_EQ(done.choice.gSelDepts[0].name, u"总部"_s);
    EXPECT_EQ(done.choice.gSelDepts[2].code, u"010101"_s);
    EXPECT_EQ(done.choice.gSelDepts[2].level, 3);
    EXPECT_EQ(stored(), (QStringList{u"01"_s, u"0101"_s, u"010101"_s}));

    // Nothing ticked is refused and stores nothing.
    chooser.click(u"01"_s);
    // The click on 01 met a ticked department with ticked sub-departments, so all three ticks went
    // and none is left to confirm.
    const SummaryDeptChoice::Confirmation none = chooser.confirm();
    EXPECT_EQ(none.outcome, SummaryDeptChoice::Confirmation::Outcome::NoneChosen);
    EXPECT_EQ(none.message, u"请选择汇总部门！"_s);
    EXPECT_EQ(stored(), (QStringList{u"01"_s, u"0101"_s, u"010101"_s}));

    // Without a department right the tree is empty.
    SummaryDeptChoice nothing = choice(shell::AuthList::none());
    ASSERT_OK(nothing.load());
    EXPECT_TRUE(nothing.noRights());
    EXPECT_TRUE(nothing.forest().isEmpty());
}

// A click on 03 makes the choice 02 and 03, but the save breaks halfway. Reading back 02 alone
// shows that the delete was undone together with the failed inserts.
TEST_P(SummaryChoiceTest, AFailedSaveKeepsTheStoredChoiceAndSaysWhy)
{
    storeChoice({u"02"_s});
    SummaryDeptChoice chooser = choice();
    ASSERT_OK(chooser.load());
    chooser.click(u"03"_s);
    // The delete goes through; the inserts fail.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_WjBItemDept RENAME COLUMN cDept_Num TO cDeptGone"_s));
    SummaryDeptChoice::Confirmation failed;
    {
        const wj::test::LogCapture quiet;
        failed = chooser.confirm();
    }
    // The column gets its name back first, because stored() reads the same table.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_WjBItemDept RENAME COLUMN cDeptGone TO cDept_Num"_s));
    EXPECT_EQ(failed.outcome, SummaryDeptChoice::Confirmation::Outcome::Failed);
    EXPECT_TRUE(failed.message.startsWith(u"保存汇总部门失败：\n"_s)) << failed.message.toStdString();
    // The opening text is ten characters with its line break, so a longer message carries a reason
    // after it.
    EXPECT_GT(failed.message.size(), 10);
    EXPECT_EQ(stored(), QStringList{u"02"_s});
}

// Boxes count from 0 and levels from 1: box 0 is level 1 and box 2 is level 3. With a highest
// level of 3, boxes 0 to 2 start ticked, while box 3 starts off and disabled.
TEST_P(SummaryChoiceTest, LevelsUpToTheHighestCanBeTickedAndMustHaveDepartments)
{
    ASSERT_EQ(store->maxDeptLevel(u"001"_s).valueOr(-1), 3);
    // The fixture sets up no category 002, which gives 0 and not an error; -1 would mean a failed
    // read.
    EXPECT_EQ(store->maxDeptLevel(u"002"_s).valueOr(-1), 0);
    SummaryLevelChoice levels(*store, u"001"_s, 3, SummaryLevelChoice::initialChecks(3));
    EXPECT_TRUE(levels.isChecked(2));
    EXPECT_FALSE(levels.isChecked(3));
    EXPECT_TRUE(levels.isEnabled(2));
    EXPECT_FALSE(levels.isEnabled(3));
    EXPECT_EQ(levels.levels(), (QList<int>{1, 2, 3}));
    for (int box : {0, 1, 2})
        levels.setChecked(box, false);
    EXPECT_FALSE(levels.okEnabled());
    levels.setChecked(3, true); // above the highest level: stays off
    EXPECT_FALSE(levels.okEnabled());
    levels.setChecked(0, true);
    levels.setChecked(2, true);
    const SummaryLevelChoice::Confirmation done = levels.confirm();
    ASSERT_EQ(done.outcome, SummaryLevelChoice::Confirmation::Outcome::Done);
    EXPECT_EQ(done.levels, (QList<int>{1, 3}));
    EXPECT_EQ(done.checks, (SummaryLevelChoice::Checks{1, 0, 1, 0, 0}));

    // A level the category has no department of is refused.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Dept WHERE cDept_Num IN ('0101', '0102')"_s));
    // Only box 1, level 2, stays ticked below. 0101 and 0102 were the departments of that level;
    // 010101 remains at level 3.
    SummaryLevelChoice gap(*store, u"001"_s, 3, SummaryLevelChoice::initialChecks(3));
    gap.setChecked(0, false);
    gap.setChecked(2, false);
    const SummaryLevelChoice::Confirmation refused = gap.confirm();
    EXPECT_EQ(refused.outcome, SummaryLevelChoice::Confirmation::Outcome::NoDepartments);
    EXPECT_EQ(refused.message, u"相应级别的部门不存在。"_s);
}

WJ_INSTANTIATE_DB_TEST(SummaryChoiceTest);

} // namespace
} // namespace wj::reports::test
