/*
 * Drives Options through load, edits to its public fields and save, then reads the account's
 * tables and the shared login, grade and menu state to see what a save wrote. SetUp seeds four
 * categories that are calculated and summed for March. open() or closeCategory() has to run before
 * an Options is built and loaded, because grade and login.gbGradeOpen decide whether one category
 * or many are saved. Saving passes through checks, an optional question and the writes, so the
 * tests look both at the outcome and at what stayed untouched. The month lists count from zero:
 * rates[2] is March.
 */
#include "items/optionitems.h"
#include "payroll/calcrecord.h"
#include "platform/db/identifiers.h"
#include "setup/options.h"
#include "setup/tests/settingsfixture.h"
#include "shell/moduleregistries.h"
#include "shell/stringtable.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;
using Save = Options::Save;

namespace {

// Categories '001' and '002' with the items 1 to 3 and 基本工资, '998' and '999'
// with the same; the login on 2005-03-15 with February closed.
class OptionsTest : public SettingsTest
{
protected:
    // A fatal assertion or a skip in the base SetUp returns from that function alone, so the state
    // is tested here before tables that may not exist are used.
    void SetUp() override
    {
        SettingsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        wj::items::registerOptionHooks(registries);
        // The registries are filled while env is given just a pointer to them, which is why they
        // are a member of the fixture and not a local of SetUp.
        registries.optionItems().calculationRecord = wj::payroll::calculationRecord;
        env.registries = &registries;
        exec(u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
             "iSetWjItemProp, iWjNum) VALUES ('基本工资', 0, 10, 2, 0, 7)"_s);
        // The database assigns the id of 基本工资, so it is read back. The column names below and the
        // expected item lists are built from this value and not from a fixed number.
        basic =
            db().scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = '基本工资'"_s).valueOr().toInt();
        // An item needs its own amount column in the payroll data and in the summary table. The
        // two tables name that column by different functions, so both are called with the same id
        // and the same 2 decimals.
        ASSERT_TRUE(
            db().addColumn(u"WA_WjData"_s, wj::db::ColumnDef::amount(wj::db::ident::itemColumn(basic), 2)));
        ASSERT_TRUE(db().addColumn(u"WA_WjHZB"_s,
                                   wj::db::ColumnDef::amount(wj::db::ident::itemGroupColumn(basic), 2)));
        for (const QString& n : {u"001"_s, u"002"_s, u"998"_s, u"999"_s}) {
            addAccountRow(n, u"类别"_s + n, 2, u"人民币 RMB"_s, false, false, 0, 4);
            // The order runs 1, 2, 3, 4 over the items 1, 2, 3 and basic. itemsOf() sorts by it,
            // so items added by a save show up behind these four.
            int order = 1;
            for (const int id : {1, 2, 3, basic})
                exec(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                     {n, id, order++});
            // March starts with both marks set. A save that takes them leaves 0 and 0, and one
            // that must not touch them leaves 1 and 1, so either result can be told apart.
            exec(u"INSERT INTO WA_State (cWjGradeNum, iMonth, bCalBZ, bSumBZ) VALUES (?, 3, 1, 1)"_s, {n});
        }
        login.giLastMonth = 2;
        login.giLastYear = 2005;
        login.gcLocalCurCode = u"RMB"_s;
        portal.currencies = [] {
            return QStringList{u"美元 USD"_s};
        };
        // The rate depends on the month so that a mixed-up index shows: January gives 7 + 1 / 10 =
        // 7.1 and December 7 + 12 / 10 = 8.2. It answers to the currency's name without the code;
        // another name gets 0.
        portal.exchangeRate = [](const QString& name, int month) {
            return name == u"美元"_s ? 7 + month / 10.0 : 0;
        };
    }
    wj::shell::ModuleRegistries registries;

    // Opens the category as the run does.
    void open(const QString& n)
    {
        // The row is read afresh and replaces the whole grade. A test that changes WA_account by
        // SQL therefore has to call open() again before it loads an Options, or grade keeps the
        // old values.
        const auto row = wj::shell::readAccountRow(db(), n);
        ASSERT_TRUE(row);
        grade = row->grade;
        grade.cWjGradeNum = n;
        login.gbGradeOpen = true;
    }
    void closeCategory()
    {
        // With no category open, grade holds the row '000', and gbGradeOpen is false. A save in
        // this state reaches several categories and asks first.
        const auto row = wj::shell::readAccountRow(db(), u"000"_s);
        ASSERT_TRUE(row);
        grade = row->grade;
        grade.cWjGradeNum = u"000"_s;
        login.gbGradeOpen = false;
    }
    QList<int> itemsOf(const QString& n)
    {
        return ints(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = '"_s + n + u"' ORDER BY iOrder"_s);
    }
    // An absent row and an empty formula both come back as an empty string, so isEmpty() on the
    // result covers the two cases alike.
    QString formula(const QString& n, int item)
    {
        return db()
            .scalar(u"SELECT cWjItemFormula FROM WA_Formula WHERE cWjGradeNum = ? AND iWjItem_id = ?"_s,
                    {n, item})
            .valueOr().toString();
    }
    // The settings of a WA_account row: small change, unit, tax, length, currency.
    QString flags(const QString& n)
    {
        // The parts are joined in the order of the SELECT, for example "1,2,1,4,人民币 RMB". The
        // first five characters are thus the small change, the unit and the tax, which is what
        // left(5) compares. A missing row gives an empty string.
        const QVariantList row =
            db().openRecordset(u"SELECT bInteger, iInteger_DW, bMinus_tax, iPsn_len, cMoney "
                               "FROM WA_account WHERE cWjGradeNum = ?"_s,
                               {n})
                .rows()
                .value(0);
        QStringList parts;
        for (const QVariant& v : row)
            parts << v.toString().trimmed();
        return parts.join(u',');
    }
    QStringList storedRates(const QString& n)
    {
        QStringList out;
        const wj::db::SuiteRecordset rs = db().openRecordset(u"SELECT cHLDate, iFlat FROM WA_currency WHERE "
                                                             "cWjGradeNum = ? ORDER BY cHLDate"_s,
                                                             {n});
        // Twelve significant digits keep large rates readable: 99999999 stays as it is, where the
        // default of six digits would give 1e+08 and hide a difference in the last places.
        for (const QVariantList& row : rs.rows())
            out << row.value(0).toString() + u'=' + QString::number(row.value(1).toDouble(), 'g', 12);
        return out;
    }
    // Accepts the question that save() puts when no category is open. The tests with an open
    // category pass nullptr in its place.
    static bool yes(const QString&, const QString&) { return true; }

    int basic = 0;
    // Tests that change the portal do so before they build the next Options, so that each one
    // starts from the settings meant for it.
    Options::Portal portal;
};

// The loop saves the same settings twice, from a formula that lacks 代扣税 and from one that already
// has it. Each round first undoes what the round before wrote: the formulas, the added items 4 to
// 6, the flags and the marks.
TEST_P(OptionsTest, AnOpenCategoryGetsItsItemsFormulasAndFlags)
{
    // Item 2's formula before: without and with the tax.
    for (const QString& before : {u""_s, u"代扣税"_s}) {
        SCOPED_TRACE(before.toStdString());
        exec(u"DELETE FROM WA_Formula"_s);
        exec(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = '001' AND iWjItem_id IN (4, 5, 6)"_s);
        exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
             "VALUES ('001', 1, '0', 1), ('001', 2, ?, 2)"_s,
             {before});
        exec(
            u"UPDATE WA_account SET bInteger = 0, iInteger_DW = 0, bMinus_tax = 0 WHERE cWjGradeNum = '001'"_s);
        exec(u"UPDATE WA_State SET bCalBZ = 1, bSumBZ = 1"_s);
        // Opened after the resets, because grade is a copy of the row and would otherwise still
        // carry the flags of the previous round.
        open(u"001"_s);
        Options options(env, portal);
        options.load();
        EXPECT_TRUE(options.lengthEnabled());
        options.withholdTax = true;
        options.setSmallChange(true);
        options.unit = 2;
        ASSERT_EQ(options.save(nullptr), Save::Saved) << options.notice().text.toStdString();
        EXPECT_EQ(flags(u"001"_s), u"1,2,1,4,人民币 RMB"_s);
        EXPECT_EQ(itemsOf(u"001"_s), (QList<int>{1, 2, 3, basic, 4, 5, 6}));
        // The count is 1 in both rounds: the tax is put into the empty formula, and it is not put
        // a second time into the one that had it.
        EXPECT_EQ(formula(u"001"_s, 2).count(u"代扣税"_s), 1) << formula(u"001"_s, 2).toStdString();
        // The confirmation ran: the totals follow the items.
        EXPECT_EQ(formula(u"001"_s, 1), u"基本工资"_s);
        EXPECT_EQ(
            count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3 AND bCalBZ = 0 "
                  "AND bSumBZ = 0"_s),
            1);
        // The save belongs to the open category, so 002 keeps its mark, and further down its four
        // items.
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '002' AND bCalBZ = 1"_s), 1);
        // The grade in memory has to follow the database, since the rest of the program goes on
        // working with it until a category is opened again.
        EXPECT_TRUE(grade.bMinus_tax);
        EXPECT_EQ(grade.iInteger_DW, 2);
        EXPECT_EQ(itemsOf(u"002"_s), (QList<int>{1, 2, 3, basic}));
    }
}

// Declines the question first and accepts it in a second run. The categories are treated in three
// ways: 001 and 002 get flags, items and formulas, 998 gets the flags alone and loses its marks,
// and 999 is left out entirely.
TEST_P(OptionsTest, WithNoCategoryOpenEveryCategoryButTheDemonstrationIsUnified)
{
    addPerson(u"002"_s, u"0001"_s);
    closeCategory();
    {
        Options options(env, portal);
        options.load();
        EXPECT_FALSE(options.lengthEnabled()) << "category 002 has a person";
        options.withholdTax = true;
        // Returning false stands for the user's no. The outcome is Declined and the flags stay at
        // 0,0,0, although withholdTax was already set on the object.
        EXPECT_EQ(options.save([](const QString& text, const QString& title) {
            EXPECT_EQ(text, u"系统将统一各工资类别的参数为当前状态。 \r\n是否继续？"_s);
            EXPECT_EQ(title, u"工资管理"_s);
            return false;
        }),
                  Save::Declined);
        EXPECT_EQ(flags(u"001"_s), u"0,0,0,4,人民币 RMB"_s);
    }
    Options options(env, portal);
    options.load();
    options.withholdTax = true;
    // No unit is chosen here, yet the rows end with unit 2: switching small change on is enough to
    // have that unit stored.
    options.setSmallChange(true);
    // The length is locked by the person in 002, but the field can still be assigned. The save has
    // to ignore the 8, which the DISTINCT query below proves by finding 4 as the one length in all
    // rows.
    options.psnLen = u"8"_s;
    // Has to exist before the save, as it hears what is announced from then on.
    wj::test::MarksTakenHeard heard(db());
    ASSERT_EQ(options.save(yes), Save::Saved) << options.notice().text.toStdString();
    for (const QString& n : {u"000"_s, u"001"_s, u"002"_s, u"998"_s})
        EXPECT_EQ(flags(n).left(5), u"1,2,1"_s) << n.toStdString();
    // Each category unified calculates otherwise now: its open month is no longer vouched for.
    for (const QString& n : {u"001"_s, u"002"_s, u"998"_s})
        EXPECT_EQ(wj::test::monthMarks(db(), n, 3), u"0 0"_s) << n.toStdString();
    EXPECT_EQ(wj::test::monthMarks(db(), u"999"_s, 3), u"1 1"_s);
    EXPECT_GT(heard.take(), 0) << "the session is told";
    EXPECT_EQ(flags(u"999"_s).left(5), u"0,0,0"_s);
    EXPECT_EQ(ints(u"SELECT DISTINCT iPsn_len FROM WA_account"_s), QList<int>{4});
    for (const QString& n : {u"001"_s, u"002"_s}) {
        EXPECT_EQ(itemsOf(n), (QList<int>{1, 2, 3, basic, 4, 5, 6})) << n.toStdString();
        EXPECT_EQ(formula(n, 1), u"基本工资"_s);
    }
    // 998 received the flags above but neither the items 4 to 6 nor the formula of item 1, unlike
    // 001 and 002.
    EXPECT_EQ(itemsOf(u"998"_s), (QList<int>{1, 2, 3, basic}));
    EXPECT_EQ(itemsOf(u"999"_s), (QList<int>{1, 2, 3, basic}));
    EXPECT_TRUE(formula(u"998"_s, 1).isEmpty());
}

// 确定 takes the open months' marks only when what they calculate with
// changed: with nothing changed, or only the person-number length or the
// single/multiple switch, the marks stay and nobody is told.
TEST_P(OptionsTest, OnlyAChangeTheCalculationReadsTakesTheMarks)
{
    // Single category is offered with the rows '000' and '001' alone.
    exec(u"DELETE FROM WA_account WHERE cWjGradeNum IN ('002', '998', '999')"_s);
    open(u"001"_s);
    {
        // This category lacks what the new-category wizard seeds (the totals'
        // formulas): a save that changes nothing writes none of it.
        ASSERT_TRUE(formula(u"001"_s, 1).isEmpty());
        // Saves once without a change, to show that a save by itself fills no gaps in the
        // category's formulas or rates.
        Options settle(env, portal);
        settle.load();
        ASSERT_EQ(settle.save(nullptr), Save::Saved) << settle.notice().text.toStdString();
        EXPECT_TRUE(formula(u"001"_s, 1).isEmpty());
    }
    // Nor a rate: a category without rates keeps none.
    EXPECT_TRUE(storedRates(u"001"_s).isEmpty());
    struct Case
    {
        const char* what;
        std::function<void(Options&)> change;
        // The expected calculated and summed marks of March, in that order, as monthMarks()
        // returns them.
        QString marks;
    };
    // The cases build on each other and must keep their order. "The same rate again" needs the 7.5
    // stored two cases... by an earlier case and shows that 7.50 is compared as a number; "cleared
    // again" needs the rate already cleared. March is the open month with marks, so rates[2] takes
    // them and rates[3], for April, does not.
    const Case cases[] = {
        {"nothing changed", [](Options&) {}, u"1 1"_s},
        {"the person-number length", [](Options& o) { o.psnLen = u"6"_s; }, u"1 1"_s},
        {"single or multiple categories", [](Options& o) { o.single = !o.single; }, u"1 1"_s},
        {"tax withheld", [](Options& o) { o.withholdTax = !o.withholdTax; }, u"0 0"_s},
        {"small change", [](Options& o) { o.setSmallChange(!o.smallChange); }, u"0 0"_s},
        {"the month's rate", [](Options& o) { o.rates[2].rate = u"7.5"_s; }, u"0 0"_s},
        {"the same rate again", [](Options& o) { o.rates[2].rate = u"7.50"_s; }, u"1 1"_s},
        {"another month's rate", [](Options& o) { o.rates[3].rate = u"6"_s; }, u"1 1"_s},
        {"the month's rate cleared", [](Options& o) { o.rates[2].rate.clear(); }, u"0 0"_s},
        {"cleared again", [](Options& o) { o.rates[2].rate.clear(); }, u"1 1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened anew for each case, because a save that switches to multiple categories closes
        // the open one.
        open(u"001"_s);
        // An earlier case may have taken the marks. The wrapper ends the test if the helper fails,
        // since a fatal assertion inside it would return from the helper alone.
        ASSERT_NO_FATAL_FAILURE(wj::test::markCalculatedAndSummed(db(), u"001"_s, 3));
        Options options(env, portal);
        options.load();
        ASSERT_TRUE(options.lengthEnabled());
        c.change(options);
        wj::test::MarksTakenHeard heard(db());
        ASSERT_EQ(options.save(nullptr), Save::Saved) << options.notice().text.toStdString();
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), c.marks);
        // Both directions are checked: a word is sent when the marks fall, and none is sent when
        // they stay.
        EXPECT_EQ(heard.take() > 0, c.marks == u"0 0"_s) << "the status bar's word";
    }
}

TEST_P(OptionsTest, RatesAreCheckedBeforeAnythingIsWritten)
{
    open(u"001"_s);
    exec(u"UPDATE WA_account SET cMoney = '美元 USD' WHERE cWjGradeNum = '001'"_s);
    // The second open() brings the new currency into grade, which the first one read before the
    // UPDATE.
    open(u"001"_s);
    struct Case
    {
        QString rate;
        bool saved;
    };
    // The two values sit on either side of the limit: 99999999 is taken and 100000000 refused. The
    // refused case must come first, because it expects the tax flag at 0 and the accepted case
    // stores it as 1.
    for (const Case& c : {Case{u"100000000"_s, false}, Case{u"99999999"_s, true}}) {
        SCOPED_TRACE(c.rate.toStdString());
        exec(u"DELETE FROM WA_currency"_s);
        // All twelve months get a row, with the month padded to two digits: 7 becomes 2005.07.
        // Sorted by that text, July is entry 6, the same index as in options.rates.
        for (int m = 1; m <= 12; ++m)
            exec(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', ?, 7)"_s,
                 {u"2005.%1"_s.arg(m, 2, 10, QChar(u'0'))});
        const QStringList before = storedRates(u"001"_s);
        Options options(env, portal);
        options.load();
        // Gives the save something to write besides the rate, so that unchanged flags prove the
        // check came before the writes.
        options.withholdTax = true;
        options.rates[6].rate = c.rate;
        const Save outcome = options.save(nullptr);
        if (c.saved) {
            EXPECT_EQ(outcome, Save::Saved);
            EXPECT_EQ(storedRates(u"001"_s).at(6), u"2005.07=99999999"_s);
            continue;
        }
        EXPECT_EQ(outcome, Save::Refused);
        EXPECT_EQ(options.notice().text, u" 输入的汇率超界，请重新输入。 "_s);
        EXPECT_EQ(options.notice().title, u"参数修改"_s);
        // A rate out of range is replaced by 1 on save. Leaving the tab with the same rate,
        // further down, empties the cell instead.
        EXPECT_EQ(options.rates.at(6).rate, u"1"_s);
        EXPECT_EQ(options.refusedTab(), Options::RatesTab);
        EXPECT_EQ(storedRates(u"001"_s), before);
        EXPECT_EQ(flags(u"001"_s), u"0,0,0,4,美元 USD"_s);
        // Leaving the tab with it empties the cell and comes back.
        options.rates[6].rate = c.rate;
        // The return value is the tab to show. Getting RatesTab back means that the change was
        // turned down.
        EXPECT_EQ(options.changeTab(Options::RatesTab, Options::TaxTab), Options::RatesTab);
        EXPECT_TRUE(options.rates.at(6).rate.isEmpty());
    }
}

// A rate is a number above 0, thousands commas allowed; anything else is refused naming
// the month, and nothing at all is written.
TEST_P(OptionsTest, ARateThatIsNoPositiveNumberIsRefusedNamingItsMonth)
{
    exec(u"UPDATE WA_account SET cMoney = '美元 USD' WHERE cWjGradeNum = '001'"_s);
    open(u"001"_s);
    const QString refused = u"月份 2005.07 的汇率必须是大于零的数值，请重新输入。"_s;
    // Commas count only as separators of three digits: 1,234.5 is read as 1234.5, while 7,1 and
    // 1,2345.5 are refused. Blanks around the number are dropped. An empty text is accepted and
    // sets the existing July row to 0.
    const struct
    {
        QString typed;
        QString stored; // the July row; empty when refused
    } cases[] = {
        {u"abc"_s, {}},          {u"-5"_s, {}},         {u"0"_s, {}},
        {u"7,1"_s, {}},          {u"1,2345.5"_s, {}},   {u"1,234.5"_s, u"2005.07=1234.5"_s},
        {u" 7.25 "_s, u"2005.07=7.25"_s}, {u"1,234,567.5"_s, u"2005.07=1234567.5"_s},
        {u""_s, u"2005.07=0"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        exec(u"DELETE FROM WA_currency"_s);
        exec(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2005.07', 7)"_s);
        // Taken anew for each case, as every accepted case before has flipped the tax flag in the
        // table.
        const QString flagsBefore = flags(u"001"_s);
        Options options(env, portal);
        options.load();
        options.withholdTax = !options.withholdTax;
        options.rates[6].rate = c.typed;
        const Save outcome = options.save(nullptr);
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(outcome, Save::Saved);
            // The other months had no row and get none.
            EXPECT_EQ(storedRates(u"001"_s), QStringList{c.stored});
            continue;
        }
        EXPECT_EQ(outcome, Save::Refused);
        EXPECT_EQ(options.notice().text, refused);
        EXPECT_EQ(options.notice().icon, wj::shell::Notifier::Icon::Critical);
        EXPECT_EQ(options.notice().title, u"参数修改"_s);
        EXPECT_EQ(options.refusedTab(), Options::RatesTab);
        EXPECT_EQ(options.rates.at(6).rate, c.typed) << "the text stays to be corrected";
        EXPECT_EQ(storedRates(u"001"_s), QStringList{u"2005.07=7"_s});
        EXPECT_EQ(flags(u"001"_s), flagsBefore);
    }
}

// Goes through three sources of a rate: the stored rows, the portal's list at loading, and a
// reference asked for a single month. The later two objects are not saved, so the table stays
// empty between them.
TEST_P(OptionsTest, RatesAreShownAsStoredOrFromThePortal)
{
    open(u"001"_s);
    {
        Options options(env, portal);
        options.load();
        options.rates[0].rate = u""_s;
        options.rates[1].rate = u"0.5"_s;
        ASSERT_EQ(options.save(nullptr), Save::Saved);
        // Only the rate typed is written: an empty month reads as none without a row.
        EXPECT_EQ(storedRates(u"001"_s), (QStringList{u"2005.02=0.5"_s}));
    }
    Options reloaded(env, portal);
    reloaded.load();
    EXPECT_EQ(reloaded.rates.at(0).rate, u""_s);
    EXPECT_EQ(reloaded.rates.at(1).rate, u"0.5"_s);

    // Nothing stored and rates from the portal: the portal's twelve.
    exec(u"DELETE FROM WA_currency"_s);
    exec(u"UPDATE WA_account SET cMoney = '美元 USD' WHERE cWjGradeNum = '001'"_s);
    open(u"001"_s);
    portal.rateFromPortal = true;
    Options fromPortal(env, portal);
    fromPortal.load();
    EXPECT_EQ(fromPortal.currency, u"美元 USD"_s);
    EXPECT_EQ(fromPortal.currencies(), (QStringList{u"人民币 RMB"_s, u"美元 USD"_s}));
    ASSERT_EQ(fromPortal.rates.size(), 12);
    EXPECT_EQ(fromPortal.rates.at(0).month, u"2005.01"_s);
    EXPECT_EQ(fromPortal.rates.at(0).rate, u"7.1"_s);
    EXPECT_EQ(fromPortal.rates.at(11).rate, u"8.2"_s);
    // The cell must hold something for the question to come up. After a yes, March gets the
    // portal's 7 + 3 / 10 = 7.3, and the reference callback can be left empty.
    fromPortal.rates[2].rate = u"1"_s;
    QString asked;
    EXPECT_TRUE(fromPortal.referenceRate(2,
                                         [&](const QString& text, const QString&) {
                                             asked = text;
                                             return true;
                                         },
                                         {}));
    EXPECT_EQ(asked, u"是否覆盖当前汇率？   "_s);
    EXPECT_EQ(fromPortal.rates.at(2).rate, u"7.3"_s);

    // Without: the portal's reference for the month and currency.
    portal.rateFromPortal = false;
    Options byReference(env, portal);
    byReference.load();
    EXPECT_TRUE(byReference.rates.at(0).rate.isEmpty());
    // The cell for May is empty, so nothing is overwritten and no question function is needed. The
    // callback gets the month as text and the currency's name without its code.
    EXPECT_TRUE(byReference.referenceRate(4, {}, [](const QString& month, const QString& currency) {
        EXPECT_EQ(month, u"2005.05"_s);
        EXPECT_EQ(currency, u"美元"_s);
        return std::optional<QString>(u"7.77"_s);
    }));
    EXPECT_EQ(byReference.rates.at(4).rate, u"7.77"_s);
}

// One person is enough to lock the length, the currency and the rates of a category in local
// currency. Without persons the same currency still stored a typed rate in the test before.
TEST_P(OptionsTest, ALocalCurrencyCategoryWithPersonsHasNoRatesTab)
{
    addPerson(u"001"_s, u"0001"_s);
    open(u"001"_s);
    Options options(env, portal);
    options.load();
    EXPECT_FALSE(options.lengthEnabled());
    EXPECT_FALSE(options.ratesEditable());
    // Getting ParamsTab back means that the switch to the rates was turned down.
    EXPECT_EQ(options.changeTab(Options::ParamsTab, Options::RatesTab), Options::ParamsTab);
    EXPECT_EQ(options.notice().text, u"该工资类别不是外币工资类别！"_s);
    EXPECT_FALSE(options.currencyEnabled());
}

TEST_P(OptionsTest, TheModeSwitchWritesTheAccountRowAndTheMenus)
{
    // Single is offered only with exactly the rows '000' and '001'.
    closeCategory();
    {
        Options options(env, portal);
        options.load();
        EXPECT_FALSE(options.modeEnabled());
    }
    exec(u"DELETE FROM WA_account WHERE cWjGradeNum IN ('002', '998', '999')"_s);
    open(u"001"_s);
    // Login and menu are put in the opposite state first, so that the checks after the save cannot
    // pass on values that were there before.
    login.gbOnlyGrade = false;
    model.setVisible(u"mnuNew"_s, true);
    Options toSingle(env, portal);
    toSingle.load();
    EXPECT_TRUE(toSingle.modeEnabled());
    toSingle.single = true;
    ASSERT_EQ(toSingle.save(nullptr), Save::Saved);
    // count() returns the first value of the query, here the stored switch itself and not a number
    // of rows.
    EXPECT_EQ(count(u"SELECT bOnlyWjGrade FROM WA_account WHERE cWjGradeNum = '000'"_s), 1);
    EXPECT_TRUE(login.gbOnlyGrade);
    EXPECT_FALSE(model.isVisible(u"mnuNew"_s));
    EXPECT_EQ(mirror.last(u"WA01011"_s), false);
    EXPECT_FALSE(model.isEnabled(u"mnuPsnCopy"_s));
    EXPECT_EQ(model.text(u"mnuDeptSel"_s), wj::shell::resString(86));
    EXPECT_EQ(caption, u"工资"_s);
    EXPECT_EQ(login.gcAccName, u"演示账套"_s);

    Options toMulti(env, portal);
    toMulti.load();
    EXPECT_TRUE(toMulti.modeEnabled()) << "the account has departments";
    toMulti.single = false;
    login.gbHasGrade = false;
    ASSERT_EQ(toMulti.save(nullptr), Save::Saved);
    EXPECT_EQ(count(u"SELECT bOnlyWjGrade FROM WA_account WHERE cWjGradeNum = '000'"_s), 0);
    EXPECT_FALSE(login.gbOnlyGrade);
    // Switching to multiple categories also closes the category that was open, so a later step has
    // to open one again.
    EXPECT_FALSE(login.gbGradeOpen);
    EXPECT_TRUE(model.isVisible(u"mnuNew"_s));
    // mnuPsnCopy is enabled for a moment and the state without a category follows, so the final
    // state would not show it. The recorded calls are counted for that reason.
    EXPECT_EQ(mirror.calls.count({u"WA0107"_s, true}), 1)
        << "mnuPsnCopy enabled before the no-category state";
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_EQ(mirror.last(u"WA01"_s), true);
}

// The flags and items are written before the rate fails, so finding them unchanged shows that the
// whole save is undone. The grade in memory must not run ahead of the table either. May has no row
// yet, which is why refusing INSERT is enough to stop the save.
TEST_P(OptionsTest, AStatementFailingHalfWayWritesNothing)
{
    open(u"001"_s);
    refuse(u"WA_currency"_s, u"INSERT"_s);
    Options options(env, portal);
    options.load();
    options.withholdTax = true;
    options.setSmallChange(true);
    options.rates[4].rate = u"7"_s; // written after the flags
    EXPECT_EQ(options.save(nullptr), Save::Failed);
    EXPECT_TRUE(options.notice().text.startsWith(u"选项保存失败：\n"_s));
    EXPECT_TRUE(options.notice().text.contains(u"refused by test"_s));
    EXPECT_EQ(options.notice().title, u"参数修改"_s);
    EXPECT_EQ(flags(u"001"_s), u"0,0,0,4,人民币 RMB"_s);
    EXPECT_EQ(itemsOf(u"001"_s), (QList<int>{1, 2, 3, basic}));
    EXPECT_FALSE(grade.bMinus_tax);
}

// At 10 a step upwards changes nothing. A text that is empty or outside 1 to 10 makes
// lengthLeave() return false and puts 1 in the field, so the user is left with a valid length.
TEST_P(OptionsTest, TheLengthStaysWithinOneToTen)
{
    open(u"001"_s);
    Options options(env, portal);
    options.load();
    options.psnLen = u"10"_s;
    options.stepLength(1);
    EXPECT_EQ(options.psnLen, u"10"_s);
    for (const QString& bad : {u""_s, u"0"_s, u"11"_s, u"-1"_s}) {
        options.psnLen = bad;
        EXPECT_FALSE(options.lengthLeave());
        EXPECT_EQ(options.psnLen, u"1"_s);
        EXPECT_EQ(options.notice().text, u"人员长度不能为空、0、大于10或负数，请输入人员长度。"_s);
    }
    EXPECT_EQ(Options::helpContext(Options::RatesTab), 36150400);
}

// The TEST_P bodies are templates over a database parameter and run through this instantiation;
// without it none of them would be executed.
WJ_INSTANTIATE_DB_TEST(OptionsTest);

} // namespace
