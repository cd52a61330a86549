/*
 * Checks how the store keeps a category's thirteen denomination flags in WA_SelectMoney and which
 * of them take part in a list. Change_KL adjusts the flags to the rounding unit, saveChoice writes
 * them all, and takingPart returns the chosen numbers, or all thirteen for a closed month. Results
 * are read back with savedFlags(), which goes by iMoney, so position 0 is denomination 1.
 */
#include "payout/tests/cashfixture.h"


namespace wj::payout::test {
namespace {

const QList<int> kAll{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

using CashStoreTest = CashTest;

TEST_P(CashStoreTest, ChangeKLTiesTheChoiceToTheRoundingUnit)
{
    // Start from every second denomination chosen, so that both kept and set values show.
    const QList<int> start{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    struct Case
    {
        int unit;
        QList<int> after;
    };
    // Unit 1 keeps 1 to 3, sets 4 and clears 5 to 13. Unit 3 keeps 1 to 9, sets 10 and clears the
    // rest. Unit 0 clears nothing and sets 10.
    const Case cases[] = {
        {0, {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1}},
        {1, {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2, {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {3, {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Change_KL writes to the table, so each case needs the starting flags again.
        for (int m = 1; m <= 13; ++m)
            ASSERT_TRUE(db().execute(u"UPDATE WA_SelectMoney SET bSave = ? WHERE iMoney = ?"_s, {start[m - 1], m}));
        const Result<QList<bool>> saved = store.Change_KL(u"001"_s, c.unit);
        ASSERT_TRUE(saved.ok()) << saved.error().text().toStdString();
        EXPECT_EQ(savedFlags(), c.after) << "unit " << c.unit;
        QList<bool> expected;
        for (int f : c.after)
            expected << (f != 0);
        EXPECT_EQ(saved.value(), expected) << "unit " << c.unit;
    }
}

TEST_P(CashStoreTest, ChangeKLGivesACategoryWithoutRowsItsThirteen)
{
    // Both rows come back: 2 as chosen, while 9 lies below the cut of unit 2 and ends at 0.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SelectMoney WHERE iMoney IN (2, 9)"_s));
    ASSERT_TRUE(store.Change_KL(u"001"_s, 2).ok());
    EXPECT_EQ(savedFlags(), (QList<int>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_P(CashStoreTest, AClosedMonthUsesAllThirteenWhateverIsSaved)
{
    choose({1, 4});
    EXPECT_EQ(store.takingPart(u"001"_s, false).valueOr(), (QList<int>{1, 4}));
    EXPECT_EQ(store.takingPart(u"001"_s, true).valueOr(), kAll);

    CashContext closed = context();
    // The month computed is 3, so a last closed month of 3 makes it a closed one.
    closed.iLastMonth = 3;
    pay(u"001"_s, u"张三"_s, u"01"_s, 0.3);
    dept(u"01"_s, u"办公室"_s, 1);
    auto list = compute({}, closed);
    EXPECT_EQ(list->rsM(), kAll);
}

TEST_P(CashStoreTest, SaveChoiceWritesTheThirteenFlags)
{
    QList<bool> choice(13, false);
    // Index i stands for iMoney i + 1, so these are denominations 1, 4 and 13.
    choice[0] = choice[3] = choice[12] = true;
    ASSERT_TRUE(store.saveChoice(u"001"_s, choice).ok());
    EXPECT_EQ(savedFlags(), (QList<int>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

WJ_INSTANTIATE_DB_TEST(CashStoreTest);

} // namespace
} // namespace wj::payout::test
