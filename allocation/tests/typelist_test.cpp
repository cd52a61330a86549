/*
 * Drives the list of a category's allocation types against a database: moving, deleting, finding a
 * free id and checking a name. Each test loads a list through list(), acts on it, and compares the
 * entries in memory with the rows that are stored, because the two may differ until save(). What
 * the list asks and tells is caught in questions and in the notifier, and answer decides its
 * questions.
 */
#include "allocation/tests/voucherfixture.h"
#include "allocation/typelist.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

using Deletion = AllocationTypeList::Deletion;
using Icon = shell::Notifier::Icon;

// The category's types 1 工资分摊, 2 福利费 and 4 工会经费, each with one
// composition row; answers Yes unless told otherwise.
class TypeListTest : public VoucherTest
{
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Category 002 gets a type of the same id 1 and one composition row, so a statement that
        // forgets the category shows up as a lost or renumbered row.
        type(1, u"别的类别"_s, "100", 1, u"002"_s);
        compose(1, u"01"_s, 1, 7, u"660201"_s, u"221102"_s, u"002"_s);
        seed();
    }
    void seed()
    {
        exec(u"DELETE FROM WA_FTName WHERE cWjGradeNum = '001'"_s);
        exec(u"DELETE FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = '001'"_s);
        type(1, u"工资分摊"_s, "100", 1);
        type(2, u"福利费"_s, "14", 2);
        type(4, u"工会经费"_s, "2", 3);
        for (int t : {1, 2, 4})
            compose(t, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
    }
    AllocationTypeList& list()
    {
        // Replacing m_list destroys the previous list, so a reference from an earlier call must
        // not be used afterwards. The callback reads answer at the moment of asking, so a test can
        // change it after loading.
        m_list = std::make_unique<AllocationTypeList>(store, types, u"001"_s, notifier, [this](const QString& q) {
            questions << q;
            return answer;
        });
        EXPECT_TRUE(m_list->load());
        return *m_list;
    }
    static QStringList names(const AllocationTypeList& l)
    {
        QStringList out;
        for (const FtType& t : l.entries())
            out << QString::number(t.id) + u' ' + t.name;
        return out;
    }
    // "id name order" of the category's stored types, by order.
    QStringList stored()
    {
        QStringList out;
        for (const auto& r : db().rows(u"SELECT iJT_id, cJT_Name, iJTOrder FROM WA_FTName WHERE cWjGradeNum = '001' "
                                       "ORDER BY iJTOrder, iJT_id"_s)
                                 .valueOr())
            out << u"%1 %2 %3"_s.arg(r[0].toString(), r[1].toString(), r[2].toString());
        return out;
    }

    AllocationTypeStore types{db()};
    QStringList questions;
    bool answer = true;
    std::unique_ptr<AllocationTypeList> m_list;
};

TEST_P(TypeListTest, MovesStopAtTheEndsAndTheOrderIsStoredOnSave)
{
    AllocationTypeList& l = list();
    EXPECT_EQ(l.current(), 0);
    EXPECT_FALSE(l.moveUp());
    l.select(2);
    EXPECT_FALSE(l.moveDown());
    EXPECT_EQ(names(l), (QStringList{u"1 工资分摊"_s, u"2 福利费"_s, u"4 工会经费"_s}));
    // The selection travels with the moved type: index 2, then 1, then 0. If it stayed behind, the
    // second call would move a different type.
    EXPECT_TRUE(l.moveUp());
    EXPECT_TRUE(l.moveUp());
    EXPECT_EQ(l.current(), 0);
    EXPECT_EQ(names(l), (QStringList{u"4 工会经费"_s, u"1 工资分摊"_s, u"2 福利费"_s}));
    EXPECT_EQ(stored(), (QStringList{u"1 工资分摊 1"_s, u"2 福利费 2"_s, u"4 工会经费 3"_s}))
        << "the database learns the order when the list closes";
    ASSERT_TRUE(l.save());
    EXPECT_EQ(stored(), (QStringList{u"4 工会经费 1"_s, u"1 工资分摊 2"_s, u"2 福利费 3"_s}));
    EXPECT_EQ(db().scalar(u"SELECT iJTOrder FROM WA_FTName WHERE cWjGradeNum = '002'"_s).valueOr().toInt(), 1);
}

TEST_P(TypeListTest, DeletionSelectsTheNeighbourAndTakesTheComposition)
{
    struct Case
    {
        int select;
        QStringList left;
        int selected;
    };
    const Case cases[] = {
        {0, {u"2 福利费"_s, u"4 工会经费"_s}, 0}, // the first: the new first
        {2, {u"1 工资分摊"_s, u"2 福利费"_s}, 1}, // the third: the second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        seed();
        AllocationTypeList& l = list();
        const int id = l.entries()[c.select].id;
        l.select(c.select);
        EXPECT_EQ(l.removeCurrent(), Deletion::Deleted);
        EXPECT_EQ(names(l), c.left);
        EXPECT_EQ(l.current(), c.selected);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTName WHERE cWjGradeNum = '001' AND iJT_id = ?"_s, {id}), 0);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = '001' AND iJT_id = ?"_s, {id}), 0);
        // Three seeded rows and the one of category 002 make four, less the deleted type's row.
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjSUMCOMCFG"_s), 3) << "the others and the other category kept";
    }
}

TEST_P(TypeListTest, RefusedDeletionsKeepTypeAndComposition)
{
    made(u"9"_s, u"01"_s, 2, 2, u"1"_s); // a reversed voucher's row still uses 福利费
    AllocationTypeList& l = list();
    l.select(1);
    EXPECT_EQ(l.removeCurrent(), Deletion::Used);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"'福利费'已经被使用，不能删除。"_s);
    EXPECT_EQ(notifier.told[0].title, u"工资分摊"_s);

    answer = false;
    // 福利费 is still selected and still in use, yet the result is Declined, so the question comes
    // before the check for use.
    EXPECT_EQ(l.removeCurrent(), Deletion::Declined);

    // The database refuses: nothing goes, the list neither.
    answer = true;
    // 工会经费 is not in use, so this attempt gets as far as the database.
    l.select(2);
    refuseDeleting(u"WA_WjSUMCOMCFG"_s, u"构成被保护"_s);
    notifier.told.clear();
    EXPECT_EQ(l.removeCurrent(), Deletion::Failed);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_TRUE(notifier.told[0].text.contains(u"构成被保护"_s)) << notifier.told[0].text.toStdString();
    EXPECT_EQ(names(l), (QStringList{u"1 工资分摊"_s, u"2 福利费"_s, u"4 工会经费"_s}));
    // The refusal hits the composition table, but the type's own row must survive too: both
    // deletions stand or fall together.
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = '001'"_s), 3);

    // One type left: asked, then refused.
    exec(u"DELETE FROM WA_FTName WHERE cWjGradeNum = '001' AND iJT_id <> 1"_s);
    // Loaded again because the rows were deleted behind the list's back; from here on l refers to
    // a destroyed list.
    AllocationTypeList& one = list();
    notifier.told.clear();
    questions.clear();
    EXPECT_EQ(one.removeCurrent(), Deletion::LastOne);
    EXPECT_EQ(questions, QStringList{u"是否删除？   "_s});
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"必须保留一个分摊类型。 "_s);
    EXPECT_EQ(notifier.told[0].title, u"工资分摊 "_s);
    EXPECT_EQ(notifier.told[0].icon, Icon::Information);
}

TEST_P(TypeListTest, ANewTypeTakesTheLowestFreeIdAndNamesCompareWithoutCase)
{
    AllocationTypeList& l = list();
    // Ids 1, 2 and 4 are taken, so 3 fills the gap; with 3 appended, the next free one is 5.
    EXPECT_EQ(l.findFreeNum(), 3);
    l.append({3, u"Edu"_s, dec("1.5"), 0});
    EXPECT_EQ(l.current(), 3);
    EXPECT_EQ(l.findFreeNum(), 5);
    // append() changed only the list, while nameTaken() asks the database, so Edu is stored here
    // as id 5. Excepting 5 then leaves the name free for its own row, and excepting 0 spares none
    // of these types.
    exec(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, iJTOrder) VALUES ('001', 5, 'Edu', 1, 5)"_s);
    struct Case
    {
        QString name;
        int except;
        bool taken;
    };
    for (const Case& c : {Case{u"EDU"_s, 0, true}, Case{u"edu"_s, 5, false}, Case{u"福利费"_s, 0, true},
                          Case{u"福利费"_s, 2, false}, Case{u"别的类别"_s, 0, false}}) {
        SCOPED_TRACE(c.name.toStdString());
        // A failed query yields the opposite of the expected value and so fails the test.
        EXPECT_EQ(types.nameTaken(u"001"_s, c.name, c.except).valueOr(!c.taken), c.taken);
    }
    // Category 003 has no types and no question callback is passed, so the empty list must be
    // reported before anything is asked.
    AllocationTypeList empty(store, types, u"003"_s, notifier, {});
    ASSERT_TRUE(empty.load());
    EXPECT_EQ(empty.findFreeNum(), 1);
    notifier.told.clear();
    EXPECT_EQ(empty.removeCurrent(), Deletion::Empty);
    EXPECT_EQ(notifier.told.value(0).text, u"没有可删除的工资分摊类型！"_s);
}

WJ_INSTANTIATE_DB_TEST(TypeListTest);

} // namespace
} // namespace wj::allocation::test
