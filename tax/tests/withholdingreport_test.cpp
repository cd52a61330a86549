/*
 * Runs withholding reports against a real database and checks the rows shown, the rows stored and
 * the messages. The first calc of a month builds and stores the report, later ones show the stored
 * rows, narrowed by filters and department rights, and recompute builds it again. Tests that want
 * a new build therefore delete WA_SDS first. The later tests cover rows read page by page,
 * locating persons in the grid, and the handling of typed rates and dates.
 */
#include "tax/tests/withholdingfixture.h"

#include "platform/db/statement.h"

#include <QHash>

#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

using money::Decimal;

// Gives exact expected amounts; the text must parse, since the result is dereferenced directly.
Decimal dec(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

class WithholdingReportTest : public WithholdingTest
{
protected:
    // Takes the way a grid cell takes: find the field's column, pick the value at the same index
    // and format it. A field without a column gives "?", which matches no expected text and so
    // fails the comparison.
    QString shown(const WithholdingReport& r, ReportField field, const WithholdingRow& w)
    {
        const QList<ReportColumn> cols = r.columns({});
        for (qsizetype i = 0; i < cols.size(); ++i)
            if (cols[i].field == field)
                return r.format(field, r.values(w, cols)[i]);
        return u"?"_s;
    }
};

// One person's build in a local category, shown and stored alike.
struct LocalCase
{
    const char* name;
    int itemId;
    bool withholds;
    bool smallChange;
    const char* net;   // item 3
    // Left empty, items 4 to 6 are not written.
    QVariantList f456; // items 4, 5, 6
    // Null leaves item 1 untouched.
    const char* item1; // item 1, for a taxable item other than 3
    const char* income;
    const char* taxable;
    const char* tax;
};

TEST_P(WithholdingReportTest, LocalBuildTakesTheIncomeByTheTaxableItemAndSwitches)
{
    // The first case adds item 6 and the difference of items 4 and 5 to net pay: 3000 + 100 + 0.4
    // - 0.7 = 3099.7. Less 2000 that is 1099.7, and × 10 % - 25 gives 84.97. With item 1 as the
    // taxable item both switches are on but add nothing: 5000 - 2000 = 3000, × 15 % - 125 = 325.
    // With the switches off, items 4 to 6 do not count, so 4000 stays 4000.
    const LocalCase cases[] = {
        {"net+tax+this-last small change",
         3,
         true,
         true,
         "3000",
         {0.4, 0.7, 100},
         nullptr,
         "3099.7",
         "1099.7",
         "84.97"},
        {"another item alone", 1, true, true, "3000", {0.4, 0.7, 100}, "5000", "5000", "3000", "325"},
        {"income equal to the deduction", 3, false, false, "2000", {}, nullptr, "2000", "0", "0"},
        {"net pay only", 3, false, false, "4000", {0.4, 0.7, 100}, nullptr, "4000", "2000", "175"},
    };
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored report would be shown again instead of being built for the new case, and
        // persons of the last case would add rows.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS"_s));
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_psn"_s));
        person(u"0001"_s, u"张三"_s, u"01"_s, QString::fromLatin1(c.net), c.f456);
        // Needs no condition, since the case has a single person.
        if (c.item1)
            ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_1 = ?"_s, {QString::fromLatin1(c.item1)}));
        ReportContext ctx = context();
        ctx.withholds = c.withholds;
        ctx.smallChange = c.smallChange;
        // params belongs to the fixture and keeps its value over the loop, so each case sets the
        // item.
        params.miItemId = c.itemId;
        WithholdingReport& r = report(ctx);
        const CalcResult result = r.calc(params, {});
        ASSERT_FALSE(result.message) << result.message->text.toStdString();
        EXPECT_TRUE(result.built);
        EXPECT_FALSE(result.result);
        ASSERT_EQ(result.rows.size(), 1);
        const WithholdingRow& w = result.rows[0];
        EXPECT_EQ(w.income, dec(c.income));
        EXPECT_EQ(w.taxable, dec(c.taxable));
        EXPECT_EQ(w.tax, dec(c.tax));
        EXPECT_EQ(shown(r, ReportField::Outlay, w), u"2,000.00"_s);
        // Income equal to the deduction leaves nothing taxable, yet the person keeps a row, with
        // rate 0.00 and tax 0.
        if (w.taxable.signum() == 0)
            EXPECT_EQ(shown(r, ReportField::Rate, w), u"0.00"_s);
        EXPECT_EQ(storedCount(), 1);
        // Read from the table and not from the result, so the stored and the shown amounts are
        // both checked.
        EXPECT_EQ(Decimal::fromVariant(value(u"SELECT yTax FROM WA_SDS"_s)), dec(c.tax));
        EXPECT_EQ(Decimal::fromVariant(value(u"SELECT yIncom_sum FROM WA_SDS"_s)), dec(c.income));
        // The income text is stored with its trailing blank.
        EXPECT_EQ(value(u"SELECT cSD_article FROM WA_SDS"_s).toString(), u"工资 "_s);
    }
}

// Taxable is 13099.70 - 2000 = 11099.70, in the 20 % bracket: 2219.94 - 375 = 1844.94. Amounts in
// the local window have thousands separators and two decimals, the month is a bare number.
TEST_P(WithholdingReportTest, ShowsTheCellsInTheirFormats)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"13099.7"_s);
    WithholdingReport& r = report(context());
    const CalcResult result = r.calc(params, {});
    ASSERT_EQ(result.rows.size(), 1);
    const WithholdingRow& w = result.rows[0];
    EXPECT_EQ(shown(r, ReportField::Income, w), u"13,099.70"_s);
    EXPECT_EQ(shown(r, ReportField::Taxable, w), u"11,099.70"_s);
    EXPECT_EQ(shown(r, ReportField::Rate, w), u"20.00"_s);
    EXPECT_EQ(shown(r, ReportField::Quick, w), u"375.00"_s);
    EXPECT_EQ(shown(r, ReportField::Tax, w), u"1,844.94"_s);
    EXPECT_EQ(shown(r, ReportField::Month, w), u"5"_s);
}

TEST_P(WithholdingReportTest, ANegativeTaxLeavesThePersonOut)
{
    // A first bracket whose quick deduction exceeds what it taxes.
    ASSERT_TRUE(db().execute(u"UPDATE WA_SDS_SL SET ySSKCS = 100 WHERE iSL_id = 1"_s));
    // 100 taxable × 5 % - 100 = -95, so this person is neither shown nor stored. The other one
    // falls in the second bracket, which was not changed, and the build goes on for him.
    person(u"0001"_s, u"张三"_s, u"01"_s, u"2100"_s);
    person(u"0002"_s, u"李四"_s, u"01"_s, u"4000"_s);
    WithholdingReport& r = report(context());
    const CalcResult result = r.calc(params, {});
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0].person, u"0002"_s);
    EXPECT_EQ(storedCount(), 1);
}

// A person entered twice in the person file is one person: one row, stored
// once, taxed as a foreigner because one of his taxed entries says so (as the
// calculation takes him); the others are stored beside him.
TEST_P(WithholdingReportTest, APersonEnteredTwiceIsOneRow)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"6000"_s);
    person(u"0002"_s, u"李四"_s, u"01"_s, u"4000"_s);
    // The second entry differs in bForeign = 1. Joining the month's rows with the person file
    // without merging would give two rows for 0001, and the table takes one per person and month.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, bTaxBz, "
                             "bForeign, i_id) VALUES ('001', '0001', '张三', '01', 1, 1, 1, 0)"_s));
    WithholdingReport& r = report(context());
    const CalcResult result = r.calc(params, {});
    ASSERT_FALSE(result.message) << result.message->text.toStdString();
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.rows[0].person, u"0001"_s);
    // As a foreigner he has 4800 deducted: 1200 × 10 % - 25 = 95. Under the local deduction it
    // would be 4000 × 15 % - 125 = 475.
    EXPECT_EQ(result.rows[0].tax, dec("95"));
    EXPECT_EQ(result.rows[1].tax, dec("175"));
    EXPECT_EQ(storedCount(), 2);
}

TEST_P(WithholdingReportTest, TheOverflowOfWithheldTaxStopsAndStoresNothing)
{
    // Sets the width of the withheld tax item to 6 with 2 decimals. Written out, 1234.56 takes
    // seven characters and 1234.5 takes six, which is where the two cases part.
    ASSERT_TRUE(
        db().execute(u"UPDATE WA_WjtblSet SET iSetWjItemLenth = 6, iDecimal = 2 WHERE cSetWjItemName = ?"_s,
                     {u"代扣税"_s}));
    struct Case
    {
        const char* net;
        bool stops;
    } cases[] = {{"10047.80", true}, {"10047.50", false}}; // taxes 1234.56 and 1234.5
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net);
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS"_s));
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_psn"_s));
        // This person's tax, 1000 × 10 % - 25 = 75, fits. In the stopping case he must not remain
        // stored either, so the expected count of 0 shows that a build is kept whole or not at
        // all.
        person(u"0001"_s, u"张三"_s, u"01"_s, u"3000"_s);
        person(u"0002"_s, u"李四"_s, u"01"_s, QString::fromLatin1(c.net));
        const CalcResult result = report(context()).calc(params, {});
        if (c.stops) {
            ASSERT_TRUE(result.message);
            EXPECT_EQ(result.message->text, kOverflowText);
            EXPECT_EQ(result.message->title, u"所得税"_s);
            EXPECT_EQ(result.message->icon, ReportMessage::Icon::Error);
            // The grid is emptied as well, so that no rows stand there for a report that was not
            // stored.
            EXPECT_EQ(result.grid, CalcResult::Grid::Reset);
            EXPECT_EQ(storedCount(), 0);
        } else {
            ASSERT_FALSE(result.message);
            EXPECT_EQ(storedCount(), 2);
        }
        EXPECT_FALSE(result.result);
    }
}

TEST_P(WithholdingReportTest, WithoutBracketsNothingIsComputedOrStored)
{
    // Persons and pay are present, so the missing brackets alone cause the refusal.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS_SL"_s));
    person(u"0001"_s, u"张三"_s, u"01"_s, u"3000"_s);
    const CalcResult result = report(context()).calc(params, {});
    ASSERT_TRUE(result.message);
    EXPECT_EQ(result.message->text, kNoBracketsText);
    EXPECT_EQ(storedCount(), 0);
}

TEST_P(WithholdingReportTest, NoPayrollRowDisablesLocateInTheLocalWindowOnly)
{
    // No person is added. The foreign round has no rate either, yet the message is about the
    // missing payroll, so that check comes before the one for the rate.
    for (const bool foreign : {false, true}) {
        const CalcResult result = report(context(foreign)).calc(params, {});
        ASSERT_TRUE(result.message);
        EXPECT_EQ(result.message->text, kNoPayrollText);
        EXPECT_EQ(result.message->title, kReportTitle);
        EXPECT_EQ(result.disableLocate, !foreign);
        EXPECT_FALSE(result.result);
    }
}

TEST_P(WithholdingReportTest, ForeignBuildConvertsAtTheMonthsRate)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"500"_s);
    int asked = 0;
    CalcRequest request;
    // Stands in for the rate dialog: calc calls it when the month has no rate and then reads the
    // table again, so the rate stored here already counts in the same run.
    request.askRate = [&] {
        ++asked;
        ASSERT_TRUE(db().execute(
            u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2024.05', 8)"_s));
    };
    WithholdingReport& r = report(context(true));
    const CalcResult result = r.calc(params, request);
    ASSERT_FALSE(result.message) << result.message->text.toStdString();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(result.rows.size(), 1);
    // 500 × 8 = 4000 in local money with a tax of 175, and 175 / 8 = 21.875 shown as 21.88. Fields
    // ending in WB hold the foreign amounts, the others the local ones. Unlike in the local
    // window, amounts have no thousands separators here.
    const WithholdingRow& w = result.rows[0];
    EXPECT_EQ(shown(r, ReportField::Income, w), u"4000.00"_s);
    EXPECT_EQ(shown(r, ReportField::Tax, w), u"175.00"_s);
    EXPECT_EQ(shown(r, ReportField::TaxWB, w), u"21.88"_s);
    EXPECT_EQ(shown(r, ReportField::IncomeWB, w), u"500.00"_s);
    EXPECT_EQ(shown(r, ReportField::RateWB, w), u"8"_s);
    EXPECT_EQ(shown(r, ReportField::MoneyName, w), u"美元 USD"_s);
    // The income text goes in without the extra blank here.
    EXPECT_EQ(value(u"SELECT cSD_article FROM WA_SDS"_s).toString(), u"工资"_s);
    EXPECT_EQ(Decimal::fromVariant(value(u"SELECT yTax_WB FROM WA_SDS"_s)), dec("21.88"));
    // The filter dialog open: no rate dialog.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS"_s));
    request.filterOpen = true;
    r.calc(params, request);
    EXPECT_EQ(asked, 1);
}

TEST_P(WithholdingReportTest, AForeignMonthWithoutARateRefusesAndStoresNothing)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"500"_s);
    // The first round has no rate row at all, the second one a stored 0. Both must end in the same
    // refusal after the dialog returned without storing a rate.
    for (const char* stored : {"", "0"}) {
        SCOPED_TRACE(stored);
        if (*stored)
            ASSERT_TRUE(db().execute(
                u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2024.05', 0)"_s));
        CalcRequest request;
        request.askRate = [] {
        }; // a closed month: the dialog stores nothing
        const CalcResult result = report(context(true)).calc(params, request);
        ASSERT_TRUE(result.message);
        EXPECT_EQ(result.message->text, kNoRateText);
        EXPECT_EQ(storedCount(), 0);
    }
}

TEST_P(WithholdingReportTest, StoredRowsAreShownUnchangedUntilARecompute)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"4000"_s);
    WithholdingReport& r = report(context());
    ASSERT_EQ(r.calc(params, {}).rows.value(0).tax, dec("175"));
    // Both the pay and the rates change, so a hidden recomputation could not come out at 175
    // again.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = 5000"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_SDS_SL SET iSL = 50"_s));
    const CalcResult again = r.calc(params, {});
    EXPECT_FALSE(again.built);
    ASSERT_EQ(again.rows.size(), 1);
    EXPECT_EQ(again.rows[0].tax, dec("175"));
    EXPECT_EQ(storedCount(), 1);
    const CalcResult rebuilt = r.recompute(params, {});
    EXPECT_TRUE(rebuilt.built);
    ASSERT_EQ(rebuilt.rows.size(), 1);
    EXPECT_EQ(rebuilt.rows[0].tax, dec("1375")); // 3000 × 50 % − 125
    // The old row is replaced, not joined by a second one.
    EXPECT_EQ(storedCount(), 1);
}

TEST_P(WithholdingReportTest, FiltersNarrowTheStoredRows)
{
    // Taxable amounts are 2000, 400 and none, which gives three different rates to filter by. The
    // departments are chosen so that 0101 lies under 01 while 02 does not.
    person(u"0001"_s, u"张三"_s, u"01"_s, u"4000"_s);   // 10 %
    person(u"0002"_s, u"李四"_s, u"0101"_s, u"2400"_s); // 5 %
    person(u"0003"_s, u"王五"_s, u"02"_s, u"1500"_s);   // not taxable: rate 0
    WithholdingReport& r = report(context());
    // This call builds and stores the month; the calls after it only select from the stored rows.
    ASSERT_EQ(r.calc(params, {}).rows.size(), 3);

    const auto persons = [](const CalcResult& c) {
        QStringList out;
        for (const WithholdingRow& w : c.rows)
            out << w.person;
        return out;
    };
    CalcRequest byDept;
    // The department is matched as a prefix, so 01 brings 0101 along; the name shown is that of
    // the department entered.
    byDept.dept = u"01"_s;
    const CalcResult dept = r.calc(params, byDept);
    EXPECT_EQ(persons(dept), (QStringList{u"0001"_s, u"0002"_s}));
    EXPECT_EQ(dept.deptName, u"办公室"_s);
    EXPECT_FALSE(dept.result);

    CalcRequest byRate;
    // The entry 0 selects persons who pay no tax, a rate that no bracket has.
    byRate.rate = rateOfEntry(u"0"_s);
    EXPECT_EQ(persons(r.calc(params, byRate)), QStringList{u"0003"_s});
    byRate.rate = rateOfEntry(u"5 %"_s);
    EXPECT_EQ(persons(r.calc(params, byRate)), QStringList{u"0002"_s});

    CalcRequest check;
    // Leaves out persons with nothing taxable, here 0003.
    check.checkOnly = true;
    EXPECT_EQ(persons(r.calc(params, check)), (QStringList{u"0001"_s, u"0002"_s}));

    // Neither a wildcard nor an unknown prefix matches: the grid stays as it was.
    for (const QString& prefix : {u"0%"_s, u"03"_s}) {
        CalcRequest none;
        none.dept = prefix;
        const CalcResult nothing = r.calc(params, none);
        // A filter that finds nothing sets result, unlike a refused build, and Grid::Keep leaves
        // the rows shown before in place.
        EXPECT_TRUE(nothing.result);
        EXPECT_EQ(nothing.grid, CalcResult::Grid::Keep);
        ASSERT_TRUE(nothing.message);
        EXPECT_EQ(nothing.message->text, kNoMatchText);
        EXPECT_EQ(nothing.message->title, kNoMatchTitle);
    }
}

TEST_P(WithholdingReportTest, TakingOnlyTaxablePersonsWithNoneResetsTheGrid)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"1500"_s);
    WithholdingReport& r = report(context());
    ASSERT_EQ(r.calc(params, {}).rows.size(), 1);
    CalcRequest check;
    // The month has a stored row, but 1500 lies under the deduction of 2000, so this switch leaves
    // none. The grid is reset here, where a department filter without a match keeps it.
    check.checkOnly = true;
    const CalcResult result = r.calc(params, check);
    EXPECT_TRUE(result.result);
    EXPECT_EQ(result.grid, CalcResult::Grid::Reset);
    EXPECT_EQ(result.message->text, kNoMatchText);
}

TEST_P(WithholdingReportTest, OneRowsTotalsEqualIt)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"13099.7"_s);
    WithholdingReport& r = report(context());
    const CalcResult result = r.calc(params, {});
    // totals and values follow the column list passed in, so one list serves both and index i
    // means the same column in each.
    const QList<ReportColumn> cols = r.columns(u"012"_s);
    const QStringList totals = r.totals(result.rows, cols);
    ASSERT_EQ(totals.size(), cols.size());
    const QVariantList values = r.values(result.rows[0], cols);
    for (qsizetype i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].header.toStdString());
        switch (cols[i].field) {
        case ReportField::Person:
        case ReportField::Rate:
        case ReportField::Quick:
        case ReportField::EndTaxNum:
        case ReportField::DateTax:
        case ReportField::Remark:
            EXPECT_EQ(totals[i], QString());
            break;
        case ReportField::Name:
            EXPECT_EQ(totals[i], u"合计"_s);
            break;
        // Summed columns go through the same formatting as a cell, so for a single row the total
        // must read like the cell itself.
        default:
            EXPECT_EQ(totals[i], r.format(cols[i].field, values[i]));
        }
    }
}

TEST_P(WithholdingReportTest, AnOperatorSeesOnlyTheirDepartmentsWhileTheReportHoldsEveryone)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"4000"_s);
    person(u"0002"_s, u"李四"_s, u"02"_s, u"3000"_s);
    ReportContext limited = context();
    // Rights limit what is shown, not what is computed. If the build were limited too, the next
    // person to open the month would find a stored report with people missing.
    limited.rights = shell::AuthList::departments({u"01"_s});
    // The limited operator opens the month first: the build still stores everyone.
    const CalcResult mine = report(limited).calc(params, {});
    ASSERT_EQ(mine.rows.size(), 1);
    EXPECT_EQ(mine.rows[0].person, u"0001"_s);
    EXPECT_EQ(storedCount(), 2);
    const QList<ReportColumn> cols = m_report->columns({});
    // Totals cover the visible rows only: 175, and not the 250 that the tax of 75 of the other
    // person would make.
    EXPECT_EQ(m_report->totals(mine.rows, cols)[9], u"175.00"_s);
    EXPECT_EQ(m_report->monthRows().size(), 1);
    // A manager sees both, without a second build.
    const CalcResult all = report(context()).calc(params, {});
    EXPECT_FALSE(all.built);
    EXPECT_EQ(all.rows.size(), 2);
    EXPECT_EQ(m_report->monthRows().size(), 2);
    // An operator without any of the month's departments sees an empty report, built once.
    ReportContext other = context();
    // Both persons are in 01 and 02, so nothing is visible. The empty view must not be mistaken
    // for a month without a report, which would lead to another build.
    other.rights = shell::AuthList::departments({u"0101"_s});
    const CalcResult none = report(other).calc(params, {});
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_FALSE(none.built);
    EXPECT_EQ(storedCount(), 2);
}

// More persons than fit a page: each row read when asked for, in any order of
// asking, is the stored row at its place in either report's order; the totals
// are the rows' sums; a row removed after opening shows its person only; a
// value typed into a row stays with every copy.
TEST_P(WithholdingReportTest, AMonthOfSeveralPagesReadsEachRowAtItsPlace)
{
    // Two full pages and a third with 50 rows, so that a first, a middle and an incomplete page
    // are all read.
    const int n = 2 * static_cast<int>(ReportRows::kPage) + 50;
    builder->persons(n); // departments 01, 0101, 02 by number modulo 3
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET bTaxBz = 1"_s));
    // Gives each person a different income, so that a row read at the wrong place shows a wrong
    // amount. Number 69 gets 2004.39, the first income above the deduction, so rows without tax
    // are among them.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = 1500 + CAST(cPsn_Num AS INTEGER) * 7.31"_s));
    WithholdingReport& r = report(context());
    const CalcResult built = r.calc(params, {});
    ASSERT_TRUE(built.built);
    ASSERT_EQ(built.rows.size(), n);
    // The index kPage is the first row of the second page, which calc has not fetched; asking for
    // a row is what loads its page.
    EXPECT_FALSE(built.rows.isRead(ReportRows::kPage));

    QHash<QString, std::pair<Decimal, Decimal>> stored; // income and tax by person
    Decimal income;
    Decimal tax;
    {
        db::RowReader reader(db(), u"SELECT cPsn_Num, yIncom_sum, yTax FROM WA_SDS"_s);
        // Reads the table apart from the report and sums with Decimal, so the totals can be
        // compared exactly. The block ends the reader before other statements run.
        while (reader.next()) {
            const Decimal i = *Decimal::fromVariant(reader.value(1));
            const Decimal t = *Decimal::fromVariant(reader.value(2));
            stored.insert(reader.value(0).toString(), {i, t});
            income += i;
            tax += t;
        }
    }
    // The hash would merge a person stored twice, so a size of n means n different persons.
    ASSERT_EQ(stored.size(), n);
    EXPECT_EQ(built.rows.totals().income, income);
    EXPECT_EQ(built.rows.totals().tax, tax);
    // Going backwards asks for pages in an order no sequential reader could serve. The persons are
    // numbered from 1 with six digits, so index i holds number i + 1.
    for (int i = n - 1; i >= 0; --i) { // the last page first
        const QString number = QString::number(i + 1).rightJustified(6, u'0');
        const WithholdingRow& w = built.rows[i];
        ASSERT_EQ(w.person, number);
        EXPECT_EQ(w.name, u"员工"_s + QString::number(i + 1));
        EXPECT_EQ(w.income, stored.value(number).first) << number.toStdString();
        EXPECT_EQ(w.tax, stored.value(number).second) << number.toStdString();
    }

    // The foreign order: department, then number.
    StoredRowsQuery q;
    q.grade = u"001"_s;
    q.month = Month;
    q.foreign = true;
    // The persons and their order are fixed when the rows are opened; the amounts follow page by
    // page.
    const ReportRows byDept = store->storedRows(q).valueOr();
    QStringList expected;
    // The remainder stands for the department: 0 for 01, 1 for 0101 and 2 for 02. Department 01
    // thus comes first with 000003, 000006 and so on.
    for (int dept = 0; dept < 3; ++dept)
        for (int i = 1; i <= n; ++i)
            if (i % 3 == dept)
                expected << QString::number(i).rightJustified(6, u'0');
    ASSERT_EQ(byDept.numbers(), expected);
    // The second row of the second page, deleted before that page is read. The rows behind it must
    // keep their places and not move up into the gap.
    const qsizetype removed = ReportRows::kPage + 1;
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS WHERE cPsn_Num = ?"_s, {expected[removed]}));
    for (qsizetype i = 0; i < byDept.size(); ++i) {
        const WithholdingRow& w = byDept.at(i);
        ASSERT_EQ(w.person, expected[i]);
        // The deleted row has a zero tax; the others still have their own, which shows that
        // amounts are matched by person and not by their position in the page.
        EXPECT_EQ(w.tax, i == removed ? Decimal() : stored.value(expected[i]).second) << i;
    }
    EXPECT_EQ(byDept.at(removed).name, byDept.names()[removed]);

    // The copy shares its rows with the original, so an edit through one is seen through the
    // other. Code that needs an independent set cannot get it by copying.
    ReportRows copy = built.rows;
    copy.edit(n - 1).remark = u"已缴"_s;
    EXPECT_EQ(built.rows.at(n - 1).remark, u"已缴"_s);
}

TEST_P(WithholdingReportTest, LocateFindsPersonsOfTheGridOnly)
{
    person(u"0001"_s, u"张三"_s, u"01"_s, u"4000"_s);
    person(u"0002"_s, u"张三"_s, u"01"_s, u"4000"_s);
    person(u"0003"_s, u"张三"_s, u"02"_s, u"4000"_s);
    person(u"0004"_s, u"李四"_s, u"02"_s, u"4000"_s);
    // Has no active pay this month, so his number is answered as unknown, while 0004 exists and is
    // only missing from the grid.
    builder->stopped(u"0009"_s, u"赵六"_s, u"01"_s, 1);
    WithholdingReport& r = report(context());
    // Person 0004 is filtered out of the grid shown.
    const QStringList numbers{u"0001"_s, u"0002"_s, u"0003"_s};
    const QStringList names{u"张三"_s, u"张三"_s, u"张三"_s};

    // Rows are counted from 1: the second number in the list gives 2, not the index 1.
    EXPECT_EQ(r.locateByNumber(u"0002"_s, numbers).rows, QList<int>{2});
    EXPECT_EQ(r.locateByName(u"张三"_s, numbers, names).rows, (QList<int>{1, 2, 3}));
    struct Case
    {
        QString number;
        QString message;
    } cases[] = {
        {u"0009"_s, u"没有编号为 0009 的人"_s},
        {u"0004"_s, u"所得税申报表中未找到编号为 0004 的人"_s},
        {u""_s, u"人员编号不能为空！"_s},
        {u"12345678901"_s, u"人员编号超过了10位！"_s},
    };
    for (const Case& c : cases) {
        const LocateOutcome o = r.locateByNumber(c.number, numbers);
        EXPECT_TRUE(o.rows.isEmpty());
        ASSERT_TRUE(o.message);
        EXPECT_EQ(o.message->text, c.message);
        EXPECT_EQ(o.message->title, kReportTitle);
    }
    EXPECT_EQ(r.locateByName(u"李四"_s, numbers, names).message->text,
              u"所得税申报表中未找到姓名为 李四 的人"_s);
}

// A plain TEST, because these functions work on text alone and need no database.
TEST(WithholdingTexts, RateEntriesAndTypedDates)
{
    // The entry 0 is put before the rates given, and a fraction is kept, as in 17.5 %. rateOfEntry
    // is the way back from such an entry to the number.
    EXPECT_EQ(rateEntries({*Decimal::fromText(u"5"), *Decimal::fromText(u"17.5")}),
              (QStringList{u"0"_s, u"5 %"_s, u"17.5 %"_s}));
    EXPECT_EQ(rateOfEntry(u"20 %"_s), Decimal::fromInt(20));
    EXPECT_EQ(titleStrOf({2, 0}), u"02"_s);
    const QDate fallback(2024, 5, 31);
    const auto parse = [](const QString& t) {
        return QDate::fromString(t, u"yyyy/M/d"_s);
    };
    EXPECT_EQ(WithholdingReport::typedDate(u"2024/3/5"_s, fallback, parse), QDate(2024, 3, 5));
    // Blank text means the fallback date, while text that does not parse gives no date at all, so
    // a caller can tell an empty field from a mistyped one.
    EXPECT_EQ(WithholdingReport::typedDate(u" "_s, fallback, parse), fallback);
    EXPECT_EQ(WithholdingReport::typedDate(u"3/5"_s, fallback, parse), std::nullopt);
}

WJ_INSTANTIATE_DB_TEST(WithholdingReportTest);

} // namespace
} // namespace wj::tax::test
