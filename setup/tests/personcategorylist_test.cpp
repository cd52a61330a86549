/*
 * Plays the user's steps on PersonCategoryList against the table WA_grade: load the list, begin an
 * addition or type over the selected entry, then leave the box. beginAdd() or typed() sets the
 * mode, and leaveBox() checks the text, writes it according to that mode and reports the outcome.
 * The tests compare the stored names with the list in memory, the box text and the notice. They
 * also follow what a rename does to calculated months and which references block a deletion.
 */
#include "setup/personcategorylist.h"
#include "setup/tests/settingsfixture.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;
using Leave = PersonCategoryList::Leave;

namespace {

class PersonCategoryTest : public SettingsTest
{
protected:
    // The ids are given by the caller, so a test can leave gaps in them and knows which id stands
    // in which row.
    void addCategories(const QList<std::pair<int, QString>>& rows)
    {
        for (const auto& [id, name] : rows)
            exec(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (?, ?)"_s, {id, name});
    }
    // Sorted by id, the order in which the list shows its entries, so the result can be compared
    // directly with shown().
    QStringList stored() { return texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s); }
    QStringList shown(const PersonCategoryList& list)
    {
        QStringList names;
        for (const PersonCategory& c : list.entries())
            names << c.name;
        return names;
    }
};

// The ids 1, 2 and 5 give 6: the gap at 3 is not filled. The blanks around the typed name are
// dropped before it is stored, and the new entry becomes the current one at row 3, counted from
// zero.
TEST_P(PersonCategoryTest, ANewCategoryTakesTheHighestIdPlusOne)
{
    addCategories({{1, u"管理"_s}, {2, u"工人"_s}, {5, u"临时"_s}});
    PersonCategoryList list(db());
    list.load();
    EXPECT_EQ(shown(list), (QStringList{u"管理"_s, u"工人"_s, u"临时"_s}));
    list.beginAdd();
    EXPECT_EQ(list.leaveBox(u" 实习 "_s), Leave::Saved);
    EXPECT_EQ(db().scalar(u"SELECT iPsnGrd_id FROM WA_grade WHERE cPsnGrd = ?"_s, {u"实习"_s}).valueOr().toInt(), 6);
    EXPECT_EQ(list.current(), 3);
    EXPECT_EQ(list.mode(), PersonCategoryList::Mode::None);
}

TEST_P(PersonCategoryTest, AnEmptyTableOpensEmptyAndAddsTheFirstAsOne)
{
    PersonCategoryList list(db());
    list.load();
    EXPECT_TRUE(list.entries().isEmpty());
    EXPECT_FALSE(list.canDelete());
    list.beginAdd();
    // Leaving the box empty writes nothing and keeps the addition going, so the next call can save
    // without another beginAdd(). With no ids in the table the first one is 1.
    EXPECT_EQ(list.leaveBox(u""_s), Leave::Nothing);
    EXPECT_EQ(list.leaveBox(u"管理"_s), Leave::Saved);
    EXPECT_EQ(ints(u"SELECT iPsnGrd_id FROM WA_grade"_s), QList<int>{1});
}

// With no entry selected there is nothing to rename: what is typed is a new name.
TEST_P(PersonCategoryTest, TypingWithNoEntrySelectedAddsAndWithOneRenames)
{
    PersonCategoryList list(db());
    list.load();
    list.typed(u"管理人员"_s);
    EXPECT_EQ(list.mode(), PersonCategoryList::Mode::Add);
    EXPECT_EQ(list.leaveBox(u"管理人员"_s), Leave::Saved);
    // The saved entry is now selected, and this is what turns the next typing into a rename.
    EXPECT_EQ(list.current(), 0);
    list.typed(u"干部"_s);
    EXPECT_EQ(list.mode(), PersonCategoryList::Mode::Rename);
    EXPECT_EQ(list.leaveBox(u"干部"_s), Leave::Saved);
    EXPECT_EQ(stored(), QStringList{u"干部"_s});
}

TEST_P(PersonCategoryTest, NameChecks)
{
    addCategories({{1, u"staff"_s}, {2, u"工人"_s}});
    struct Case
    {
        bool add;
        QString typed;
        QString notice;
        QString boxAfter;
    };
    // Ten Chinese characters at two bytes each plus one letter make 21, one more than allowed. The
    // length is neither the 11 characters nor the number of bytes in UTF-8.
    const QString long21 = u"一二三四五六七八九十a"_s; // 21 bytes
    // Names are compared without regard to letter case, so Staff collides with staff. A refused
    // new name stays in the box for correction, while a refused rename brings back the stored
    // name. The rename cases select nothing, as load() already makes the first entry current.
    const QList<Case> cases = {
        {true, u"Staff"_s, u"类别名称不允许重复"_s, u"Staff"_s},
        {false, u"工人"_s, u"类别名称不允许重复"_s, u"staff"_s},
        {false, long21, u"类别长度不能超过20位"_s, u"staff"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        PersonCategoryList list(db());
        list.load();
        if (c.add)
            list.beginAdd();
        else
            list.typed(c.typed);
        EXPECT_EQ(list.leaveBox(c.typed), Leave::Refused);
        EXPECT_EQ(list.notice().text, c.notice);
        EXPECT_EQ(list.notice().title, u"类别设置信息提示"_s);
        EXPECT_EQ(list.boxText(), c.boxAfter);
        EXPECT_EQ(stored(), (QStringList{u"staff"_s, u"工人"_s}));
    }
}

// The name is cut to 20 bytes, which leaves the ten characters without the letter. The first call
// still counts as refused, so the user sees the shortened name before the second call saves it.
TEST_P(PersonCategoryTest, ATooLongNewNameIsCutOnceAndSavedWhenLeftAgain)
{
    addCategories({{1, u"管理"_s}});
    PersonCategoryList list(db());
    list.load();
    list.beginAdd();
    EXPECT_EQ(list.leaveBox(u"一二三四五六七八九十a"_s), Leave::Refused);
    EXPECT_EQ(list.boxText(), u"一二三四五六七八九十"_s);
    EXPECT_EQ(list.leaveBox(list.boxText()), Leave::Saved);
    EXPECT_EQ(stored(), (QStringList{u"管理"_s, u"一二三四五六七八九十"_s}));
}

TEST_P(PersonCategoryTest, RenameWritesOnlyTheName)
{
    addCategories({{1, u"管理"_s}, {2, u"工人"_s}});
    addPerson(u"001"_s, u"0001"_s, 2);
    PersonCategoryList list(db());
    list.load();
    list.select(1);
    list.typed(u"技工"_s);
    EXPECT_EQ(list.leaveBox(u"技工"_s), Leave::Saved);
    EXPECT_EQ(stored(), (QStringList{u"管理"_s, u"技工"_s}));
    // The person was added with category id 2 and still refers to it, because the rename changes
    // the name and keeps the id.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE iPsnGrd_id = 2"_s), 1);
    // Changing only the letter case of its own name is no duplicate.
    list.typed(u"Staff"_s);
    EXPECT_EQ(list.leaveBox(u"Staff"_s), Leave::Saved);
    list.typed(u"STAFF"_s);
    EXPECT_EQ(list.leaveBox(u"STAFF"_s), Leave::Saved);
}

// The calculation finds a person's category by its name: after a rename a
// formula testing 人员类别 may give another result, so the open months of a
// category with such a formula are no longer calculated. Closed months, and
// categories whose formulas never name 人员类别, keep their marks.
TEST_P(PersonCategoryTest, ARenameTakesTheCalculatedMarkOfOpenMonthsWhoseFormulasNameTheCategory)
{
    addCategories({{1, u"管理"_s}, {2, u"工人"_s}});
    addAccountRow(u"001"_s, u"正式工"_s); // closed to February
    addAccountRow(u"002"_s, u"临时工"_s);
    exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s,
         {u"001"_s, 7, u"iff(人员类别=\"工人\",100,0)"_s, 0});
    exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s,
         {u"002"_s, 7, u"基本工资*0.1"_s, 0});
    // February is closed and March and April are open, so each category has marks on both sides of
    // that border.
    for (const QString& category : {u"001"_s, u"002"_s})
        for (const int month : {2, 3, 4})
            ASSERT_NO_FATAL_FAILURE(wj::test::markCalculatedAndSummed(db(), category, month));

    PersonCategoryList list(db());
    list.load();
    list.select(1);
    list.typed(u"技工"_s);
    wj::test::MarksTakenHeard heard(db());
    EXPECT_EQ(list.leaveBox(u"技工"_s), Leave::Saved);
    // One announcement covers both open months of 001, although two marks were taken.
    EXPECT_EQ(heard.take(), 1);
    EXPECT_EQ(stored(), (QStringList{u"管理"_s, u"技工"_s}));
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 2), u"1 1"_s);
    // Just the calculated mark falls and the summed mark stays, so the pair reads 0 1.
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"0 1"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 4), u"0 1"_s);
    for (const int month : {2, 3, 4})
        EXPECT_EQ(wj::test::monthMarks(db(), u"002"_s, month), u"1 1"_s);

    // Nothing left to take: the clerk is not told again.
    list.typed(u"工匠"_s);
    EXPECT_EQ(list.leaveBox(u"工匠"_s), Leave::Saved);
    EXPECT_EQ(heard.take(), 0);
}

TEST_P(PersonCategoryTest, ACategoryInUseOrTheLastCannotBeDeleted)
{
    addCategories({{1, u"管理"_s}, {2, u"工人"_s}, {3, u"临时"_s}, {4, u"实习"_s}, {5, u"空"_s}});
    // One person in another payroll category, a summary row only, an allocation row only.
    addPerson(u"002"_s, u"0001"_s, 1);
    exec(
        u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iYear, iMonth) VALUES ('998', '01', 2, 2005, 1)"_s);
    exec(
        u"INSERT INTO WA_WjFT (cWjGradeNum, cDept_Num, iPsnGrd_id, iYear, iMonth) VALUES ('001', '01', 3, 2005, 1)"_s);
    // The fourth kind of use is a payroll data row whose person is not in WA_psn. With it the ids
    // 1 to 4 are each held by a different table.
    exec(
        u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, iPsnGrd_id, iYear, iMonth) VALUES ('001', '9', 4, 2005, 1)"_s);
    PersonCategoryList list(db());
    list.load();
    for (int row = 0; row < 4; ++row) {
        list.select(row);
        EXPECT_FALSE(list.canDelete()) << row;
        // removeCurrent() refuses by itself, so a caller that does not ask canDelete() first still
        // cannot delete a category in use.
        EXPECT_FALSE(list.removeCurrent());
    }
    list.select(4);
    EXPECT_TRUE(list.canDelete());
    EXPECT_TRUE(list.removeCurrent());
    EXPECT_EQ(stored().size(), 4);
    // The last row was removed, so the selection moves up to row 3, the new last one.
    EXPECT_EQ(list.current(), 3);

    // Category 1 was held by a person alone. With the persons gone it is unused, and being the
    // last one is the reason left to refuse its deletion.
    exec(u"DELETE FROM WA_grade WHERE iPsnGrd_id > 1"_s);
    exec(u"DELETE FROM WA_psn"_s);
    list.load();
    EXPECT_FALSE(list.canDelete());
}

// Both kinds of write are refused by the database. After a failed rename the box returns to the
// stored name, and after a failed addition the list must not keep an entry that the table does not
// have.
TEST_P(PersonCategoryTest, AFailedWriteShowsTheReasonAndTheTable)
{
    addCategories({{1, u"管理"_s}, {2, u"工人"_s}});
    refuse(u"WA_grade"_s, u"UPDATE"_s);
    refuse(u"WA_grade"_s, u"INSERT"_s);
    PersonCategoryList list(db());
    list.load();
    list.select(1);
    list.typed(u"技工"_s);
    EXPECT_EQ(list.leaveBox(u"技工"_s), Leave::Failed);
    EXPECT_TRUE(list.notice().text.startsWith(u"人员类别保存失败：\n"_s));
    EXPECT_TRUE(list.notice().text.contains(u"refused by test"_s));
    EXPECT_EQ(list.notice().icon, wj::shell::Notifier::Icon::Critical);
    EXPECT_EQ(list.boxText(), u"工人"_s);
    list.beginAdd();
    EXPECT_EQ(list.leaveBox(u"临时"_s), Leave::Failed);
    EXPECT_EQ(stored(), (QStringList{u"管理"_s, u"工人"_s}));
    EXPECT_EQ(shown(list), stored());
}

// Runs the tests above for the databases the macro supplies.
WJ_INSTANTIATE_DB_TEST(PersonCategoryTest);

} // namespace
