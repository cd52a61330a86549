/*
 * Checks the model behind the denomination dialog: load() fills the boxes from the saved flags and
 * the rounding unit, confirm() saves them, and cancel() leaves. The month and the confirmation
 * counter live in the shared CashState, so they outlast one choice object. Boxes count from 0, so
 * box i is denomination i + 1.
 */
#include "payout/denominationchoice.h"
#include "payout/tests/cashfixture.h"
#include "shell/grade.h"

namespace wj::payout::test {
namespace {

class Calendar2005 : public shell::PeriodCalendar
{
public:
    int periodOfDate(const QDate& date) const override { return date.month(); }
    QString periodText(int period) const override
    {
        // Month 3 gives 2005.03, with the leading zero that tells this text apart from a bare
        // month number.
        return u"2005."_s + QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
    }
};

using DenominationChoiceTest = CashTest;

DenominationContext dialogContext(int unit, int lastMonth = 2)
{
    // The month is 3, so the default last closed month 2 leaves it open.
    return {u"001"_s, 3, lastMonth, unit};
}

TEST_P(DenominationChoiceTest, TheRoundingUnitFixesItsBoxesAndKeepsTheOthersChoice)
{
    choose({1, 3, 8});
    DenominationChoice choice(store, state, dialogContext(1));
    ASSERT_TRUE(choice.load()) << choice.lastError().toStdString();
    // Unit 1 ticks and locks box 3 and clears everything after it, so the chosen 8 is lost; 1 and
    // 3 stay as chosen.
    EXPECT_EQ(choice.checked, (QList<bool>{true, false, true, true, false, false, false, false, false, false, false,
                                           false, false}));
    EXPECT_EQ(choice.enabled, (QList<bool>{true, true, true, false, false, false, false, false, false, false, false,
                                           false, false}));
    EXPECT_EQ(state.g_Month, 3);
    EXPECT_EQ(choice.monthText(), u" 3"_s);

    DenominationChoice none(store, state, dialogContext(0));
    ASSERT_TRUE(none.load());
    // Unit 0 locks boxes 6, 9 and 12: one yuan, one jiao and one fen.
    for (int box = 0; box < 13; ++box)
        EXPECT_EQ(none.enabled[box], box != 6 && box != 9 && box != 12) << box;
}

TEST_P(DenominationChoiceTest, AClosedMonthTicksAndSavesAllThirteen)
{
    choose({1});
    // Last closed month 3 closes the month, which overrides the cut of unit 2.
    DenominationChoice choice(store, state, dialogContext(2, 3));
    ASSERT_TRUE(choice.load());
    EXPECT_EQ(choice.checked, QList<bool>(13, true));
    EXPECT_EQ(choice.enabled, QList<bool>(13, false));
    ASSERT_TRUE(choice.confirm()) << choice.lastError().toStdString();
    // Passing false reads the saved flags, so this shows that confirm() wrote over the single
    // choice.
    EXPECT_EQ(store.takingPart(u"001"_s, false).valueOr().size(), 13);
}

TEST_P(DenominationChoiceTest, TheMonthWrapsAndConfirmationsCount)
{
    DenominationChoice choice(store, state, dialogContext(0));
    ASSERT_TRUE(choice.load());
    state.g_Month = 1;
    choice.monthDown();
    EXPECT_EQ(state.g_Month, 12);
    choice.monthUp();
    EXPECT_EQ(state.g_Month, 1);
    choice.monthUp();
    EXPECT_EQ(choice.monthText(), u" 2"_s);

    EXPECT_EQ(state.iCY, -1);
    ASSERT_TRUE(choice.confirm());
    // The first confirmation goes from -1 to 2, each further one adds 1, and cancel() sets 1.
    EXPECT_EQ(state.iCY, 2);
    ASSERT_TRUE(choice.confirm());
    EXPECT_EQ(state.iCY, 3);
    choice.cancel();
    EXPECT_EQ(state.iCY, 1);
    // The month chosen before the cancel stays for the next computation.
    EXPECT_EQ(state.month(3), 2);
}

TEST_P(DenominationChoiceTest, TheDateLineTakesTheConfirmedOrTheRememberedMonth)
{
    Calendar2005 calendar;
    DenominationChoice choice(store, state, dialogContext(0));
    ASSERT_TRUE(choice.load());
    choice.cancel();
    EXPECT_EQ(choice.dateLine(calendar), u"2005年3月"_s);
    EXPECT_EQ(state.rememberedMonth, 3);
    ASSERT_TRUE(choice.confirm());
    // After a confirmation the month comes from the calendar's text, hence 03 and not 3.
    EXPECT_EQ(choice.dateLine(calendar), u"2005年03月"_s);
    // Moves the state's month to 2, yet after the cancel the line still shows the remembered 3.
    choice.monthDown();
    choice.cancel();
    EXPECT_EQ(choice.dateLine(calendar), u"2005年3月"_s);
}

WJ_INSTANTIATE_DB_TEST(DenominationChoiceTest);

} // namespace
} // namespace wj::payout::test
