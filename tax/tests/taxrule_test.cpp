/*
 * Checks the tax rule from its loading to the computed amounts, and the tables it is read from. A
 * test changes the seeded rows, loads the rule through a fresh store and compares either the
 * refusal or the outcome of compute. The expected numbers come from one formula: income less
 * deduction, times the bracket's rate, less its quick deduction, rounded once at the end. Foreign
 * currency wraps a conversion around that formula, in before it and out after it.
 */
#include "tax/taxrule.h"
#include "testsupport/logcapture.h"
#include "testsupport/resultassert.h"
#include "tax/tests/taxfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::money::Decimal;
using namespace wj::tax;

namespace {

// The text must parse, because the result is dereferenced directly. Amounts are passed as text so
// that values such as 2500.01 are exact and not the nearest double.
Decimal dec(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

class TaxRuleTest : public test::TaxDbTest
{
protected:
    // Reads the rule anew on each call, so changes made to the tables between two calls show. The
    // store ends with this function while the rule is still used by the tests, so a loaded rule
    // has to carry its own values.
    TaxRule::Loaded load(const QString& currency = u"人民币 RMB"_s, bool multiply = true)
    {
        TaxStore store(db());
        return TaxRule::load(store, {u"001"_s, Month, currency, u"人民币"_s, multiply});
    }
};

TEST_P(TaxRuleTest, LocalCategoryFollowsTheBracketsWithOneRoundingHalfAwayFromZero)
{
    const TaxRule::Loaded loaded = load();
    ASSERT_TRUE(loaded.rule) << loaded.refusal.toStdString();
    struct Case
    {
        const char* amount;
        bool foreign;
        const char* tax;
        const char* rate;
    };
    // A bracket includes its upper limit: 2500 leaves 500 taxable at 5 %, giving 25, while 2500.01
    // leaves 500.01 at 10 % less 25, giving 25.001 and so 25. At 4000 the taxable 2000 still takes
    // 10 %: 200 - 25 = 175. 150000 gives 148000 × 45 % - 15375 = 51225. A foreigner has 2000 +
    // 2800 deducted, so 5000 leaves 200 and a tax of 10. Income at or below the deduction gives
    // tax 0 and rate 0.
    const Case cases[] = {
        {"2000", false, "0", "0"},         {"2500", false, "25", "5"},
        {"2500.01", false, "25", "10"},    {"4000", false, "175", "10"},
        {"150000", false, "51225", "45"},  {"2000.30", false, "0.02", "5"},
        {"4000", true, "0", "0"},          {"5000", true, "10", "5"},
        {"-100", false, "0", "0"},
    };
    for (const Case& c : cases) {
        const TaxOutcome out = loaded.rule->compute(dec(c.amount), c.foreign);
        EXPECT_EQ(out.tax, dec(c.tax)) << c.amount << " -> " << out.tax.toString().toStdString();
        EXPECT_EQ(out.rate, dec(c.rate)) << c.amount;
    }
    // What the report stores beside the tax.
    const TaxOutcome out = loaded.rule->compute(dec("4000"), false);
    EXPECT_EQ(out.income, dec("4000"));
    EXPECT_EQ(out.deduction, dec("2000"));
    EXPECT_EQ(out.taxable, dec("2000"));
    EXPECT_EQ(out.quickDeduction, dec("25"));
    EXPECT_EQ(out.localTax, dec("175"));
    // localTax keeps the unrounded 0.30 × 5 % = 0.015, while tax for the same income is 0.02 in
    // the table above. Rounding it here as well would round twice.
    EXPECT_EQ(loaded.rule->compute(dec("2000.30"), false).localTax, dec("0.015"));
}

TEST_P(TaxRuleTest, WithholdingDecimalsAndBracketsThatDoNotFit)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjtblSet SET iDecimal = 0 WHERE cSetWjItemName = '代扣税'"_s));
    // Brackets starting above every amount: the last one is taken and the tax may be negative.
    ASSERT_TRUE(db().execute(u"UPDATE WA_SDS_SL SET yMin_level = yMin_level + 1000 WHERE iSL_id = 1"_s));
    // Levels 1 and 9 remain, and level 1 now starts at 1000. Income 2100 leaves 100 taxable, which
    // fits neither, so level 9 is taken: 100 × 45 % - 15375 = -15330.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS_SL WHERE iSL_id > 1 AND iSL_id < 9"_s));
    const TaxRule::Loaded loaded = load();
    ASSERT_TRUE(loaded.rule);
    EXPECT_EQ(loaded.rule->compute(dec("2100"), false).tax, dec("-15330"));

    // Built directly from a bracket list, two zero deductions and zero decimals, so that only the
    // rounding is at work: 510 × 5 % = 25.5 becomes 26.
    const QList<Bracket> one = {{dec("0"), dec("0"), dec("5"), dec("0")}};
    const TaxRule zero(one, dec("0"), dec("0"), 0);
    EXPECT_EQ(zero.compute(dec("510"), false).tax, dec("26"));   // 25.5
    // With a quick deduction of 51 the same income gives 25.5 - 51 = -25.5. It goes to -26, away
    // from zero, where rounding half up would give -25.
    const TaxRule negative({{dec("0"), dec("0"), dec("5"), dec("51")}}, dec("0"), dec("0"), 0);
    EXPECT_EQ(negative.compute(dec("510"), false).tax, dec("-26")); // -25.5
}

TEST_P(TaxRuleTest, RefusesWithoutBracketsOrParameters)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS_SL"_s));
    EXPECT_FALSE(load().rule);
    EXPECT_EQ(load().refusal, kNoBracketsText);
    // The seeding comes before the parameters are deleted; in the other order it would put them
    // back.
    ASSERT_OK(seedCategoryTax(db(), u"001"_s, {}));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS_p"_s));
    EXPECT_EQ(load().refusal, kNoBracketsText);
}

// A rule the database cannot read is refused with the same words as a rule
// not set, and the tax subsystem's log says what it was reading and why.
TEST_P(TaxRuleTest, AnUnreadableRuleIsRefusedAndLoggedWithTheReason)
{
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_SDS_SL"_s));
    // The capture has to exist before load() runs, since the refusal itself carries only the
    // general text and the reason is found in the log alone.
    wj::test::LogCapture log;
    const TaxRule::Loaded loaded = load();
    EXPECT_FALSE(loaded.rule);
    EXPECT_EQ(loaded.refusal, kNoBracketsText);
    EXPECT_TRUE(log.contains(u"wj.tax"_s, u"tax brackets"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.tax"_s, u"WA_SDS_SL"_s)) << log.dump();
}

TEST_P(TaxRuleTest, ForeignCurrencyConvertsWithTheMonthsRate)
{
    // No rate row exists yet, so this is the missing rate; the next step stores a 0 and expects
    // the same refusal.
    EXPECT_EQ(load(u"美元 USD"_s).refusal, kNoRateText);
    setRate(0);
    EXPECT_EQ(load(u"美元 USD"_s).refusal, kNoRateText) << "a stored 0 is no rate";
    ASSERT_TRUE(db().execute(u"UPDATE WA_currency SET iFlat = 8"_s));
    const TaxRule::Loaded multiplying = load(u"美元 USD"_s, true);
    ASSERT_TRUE(multiplying.rule);
    // 500 × 8 = 4000 in local money, taxed with 175; back in the foreign currency that is 175 / 8
    // = 21.875, rounded to 21.88. Income and localTax stay in local money, tax is in the foreign
    // currency.
    const TaxOutcome out = multiplying.rule->compute(dec("500"), false);
    EXPECT_EQ(out.localTax, dec("175"));
    EXPECT_EQ(out.income, dec("4000"));
    EXPECT_EQ(out.tax, dec("21.88"));
    // With a dividing rate 500 / 8 = 62.5, far below the deduction of 2000, so no tax arises.
    EXPECT_EQ(load(u"美元 USD"_s, false).rule->compute(dec("500"), false).tax, dec("0"));
    EXPECT_TRUE(load(u"人民币 RMB"_s).rule) << "a local category needs no rate";
}

// A dividing rate converts the income in and the tax back out: an exact half
// cent of the result rounds up however the quotient ends.
TEST_P(TaxRuleTest, ADividingRateRoundsAnExactHalfCentAwayFromZero)
{
    struct Case
    {
        const char* rate;
        const char* amount;
        const char* tax;
    };
    // 16000.70 / 7 does not end as a decimal: 2285.8142..., less 2000, times 5 % is 14.2907...,
    // and times 7 exactly 100.035. A quotient cut off too low would land just under the half and
    // give 100.03. The third case does the same in the 35 % bracket. In the last one 24000 / 8 =
    // 3000 gives 75, and 75 × 8 = 600.
    const Case cases[] = {
        {"7", "16000.70", "100.04"},        // exactly 100.035
        {"7", "16002.10", "100.11"},        // exactly 100.105
        {"0.1385", "10000.35", "2520.24"},  // exactly 2520.235
        {"7", "16000.63", "100.03"},        // 100.0315
        {"8", "24000", "600"},              // a whole quotient as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // setRate only inserts, so the previous case's rate has to go first.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_currency"_s));
        setRate(QString::fromLatin1(c.rate));
        const TaxRule::Loaded dividing = load(u"美元 USD"_s, false);
        ASSERT_TRUE(dividing.rule) << dividing.refusal.toStdString();
        const TaxOutcome out = dividing.rule->compute(dec(c.amount), false);
        EXPECT_EQ(out.tax, dec(c.tax)) << c.amount << " -> " << out.tax.toString().toStdString();
    }
    // The local name is recognised as a part of the currency text, whatever its position and
    // letter case.
    EXPECT_TRUE(TaxRule::isLocalCurrency(u"RMB 人民币"_s, u"rmb"_s));
}

TEST_P(TaxRuleTest, ForeignFlagComesFromTheActiveRowOfTheMonth)
{
    addPerson(u"001"_s, true);
    addPerson(u"002"_s, false);
    addPerson(u"003"_s, true, true);
    addPerson(u"004"_s, false, false, QVariant(QMetaType::fromType<int>()));
    TaxStore store(db());
    // Each fallback of valueOr is the opposite of the expected flag, so a read that fails cannot
    // pass as the right answer.
    EXPECT_TRUE(store.foreignFlag(u"001"_s, Month, u"001"_s).valueOr(false));
    EXPECT_FALSE(store.foreignFlag(u"001"_s, Month, u"002"_s).valueOr(true));
    EXPECT_FALSE(store.foreignFlag(u"001"_s, Month, u"003"_s).valueOr(true)) << "pay stopped: no active row";
    EXPECT_FALSE(store.foreignFlag(u"001"_s, Month, u"004"_s).valueOr(true)) << "Null";
    // Person 001 is foreign in May but has no row for June, and the flag then reads as false.
    EXPECT_FALSE(store.foreignFlag(u"001"_s, Month + 1, u"001"_s).valueOr(true));
    // Empty stopped and transferred flags are clear: his row is the month's active row.
    addPerson(u"005"_s, true);
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = NULL, bDCBZ = NULL WHERE cPsn_Num = '005'"_s));
    EXPECT_TRUE(store.foreignFlag(u"001"_s, Month, u"005"_s).valueOr(false));
}

WJ_INSTANTIATE_DB_TEST(TaxRuleTest);

} // namespace

namespace {

// Uses the seeded fixture, so the nine brackets of category '001' are already stored when a test
// starts.
class TaxTablesTest : public wj::tax::test::TaxDbTest
{};

TEST_P(TaxTablesTest, OneBracketPerLevelAndOneReportRowPerPersonAndMonth)
{
    // Level 1 of category '001' was seeded in SetUp, so a second row for it has to be refused
    // whatever its other values are.
    EXPECT_FALSE(db().execute(u"INSERT INTO WA_SDS_SL (cWjGradeNum, iSL_id, yMin_level, yMax_level, iSL, ySSKCS) "
                              "VALUES ('001', 1, 0, 0, 0, 0)"_s));
    const QString insert = u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iSD_month, yTax, iRate_WB, dDate_tax) "
                           "VALUES ('001', '0001', 5, 12.34565, 8.1234567, ?)"_s;
    ASSERT_TRUE(db().execute(insert, {QDate(2024, 5, 31)}));
    // The same category, person and month a second time is refused, which keeps a report from
    // holding a person twice.
    EXPECT_FALSE(db().execute(insert, {QDate(2024, 5, 31)}));
    // The columns round what they store: yTax to four decimals, 12.34565 to 12.3457, and iRate_WB
    // to six, 8.1234567 to 8.123457.
    EXPECT_EQ(db().scalar(u"SELECT yTax FROM WA_SDS"_s).valueOr().toDouble(), 12.3457);
    EXPECT_EQ(db().scalar(u"SELECT iRate_WB FROM WA_SDS"_s).valueOr().toDouble(), 8.123457);
}

WJ_INSTANTIATE_DB_TEST(TaxTablesTest);

} // namespace
