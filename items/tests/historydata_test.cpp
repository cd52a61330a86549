/*
 * Runs LSSJ, the formula call that totals an item over a range of months, against rows built in a
 * test database. SetUp fills one account year; a test then wraps the database in a HistoryData
 * with an account, a year and optional rights, and eval runs a formula through it for one person.
 * The expected totals follow from the figures in SetUp, so changing one there shifts several
 * tests. The last test reads the same rows through HistoryStore.
 */
#include "items/historydata.h"
#include "items/itemset.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/evaluator.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;
using wj::formula::ErrorKind;
using wj::formula::Formula;
using wj::formula::FormulaContext;
using wj::formula::PayrollRow;
using wj::money::Currency;

namespace {

// Account 001, year 2005: category 002 with 基本工资 (2 decimals), 津贴 (0
// decimals) and the text item 备注 over three months; 0001 has a month with pay
// stopped and one transferred out, 0003 works in department 02.
class HistoryDataTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        // The base set-up can skip or fail and still return here, so its outcome is asked before
        // m_account is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ItemAccount& a = *m_account;
        basic = a.number(u"基本工资"_s);
        allowance = a.number(u"津贴"_s, 0);
        memo = a.text(u"备注"_s);
        a.category(u"002"_s, {1, 2, 3, basic, allowance, memo});
        // 0001 gets 1000.25, 2000.50 and 3000.75, 0002 a Null basic pay, and 0003 a flat 500 with
        // no allowance, so a total shows which rows went into it.
        for (int month = 1; month <= 3; ++month) {
            a.data(u"002"_s, u"0001"_s, month, {{basic, 1000.25 * month}, {allowance, 10.4}});
            a.data(u"002"_s, u"0002"_s, month, {{basic, QVariant()}, {allowance, 20.3}});
            a.data(u"002"_s, u"0003"_s, month, {{basic, 500}});
        }
        a.data(u"002"_s, u"0001"_s, 4, {{basic, 9999}});
        // Category 001 has the same person: never counted for 002.
        a.data(u"001"_s, u"0001"_s, 1, {{basic, 77}});
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
        // The updates name no category, so they rely on 0001 having its rows for months 2 and 4 in
        // category 002 alone.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0001' AND iMonth = 2"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE cPsn_Num = '0001' AND iMonth = 4"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cPsn_Num = '0003'"_s));
    }

    static PayrollRow person(const QString& num)
    {
        PayrollRow row;
        row.personNumber = num;
        row.personName = u"某"_s + num;
        return row;
    }

    // The formula is checked against an empty context and evaluated on a fixed date, so the
    // outcome rests on the row and the source. A null source stands for a run without history.
    wj::formula::Evaluation eval(const QString& text, const PayrollRow& row, wj::formula::HistorySource* source)
    {
        return wj::formula::evaluate(Formula::check(text, FormulaContext{}), row, QDate(2006, 1, 1), source);
    }

    int basic = 0;
    int allowance = 0;
    int memo = 0;
};

TEST_P(HistoryDataTest, SumsOverTheMonthsPerPerson)
{
    HistoryData source(db(), u"001"_s, 2005);
    struct Case
    {
        QString formula, person;
        QString value;
    };
    // With months 1 to 4 the transferred month lies inside the range and the total is still 4001,
    // so it is the flag that keeps 9999 out. The last case uses LSSJ as a term: 3 * 500 * 2 + 1 =
    // 3001.
    const Case cases[] = {
        // 1000.25 + 3000.75: month 2 stopped, month 4 transferred out and outside the range anyway.
        {u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, u"0001"_s, u"4001.0000"_s},
        {u"LSSJ(001,2005,002,1,4,\"基本工资\")"_s, u"0001"_s, u"4001.0000"_s},
        {u"LSSJ(001,2005,002,2,2,\"基本工资\")"_s, u"0001"_s, u"0.0000"_s},
        {u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, u"0002"_s, u"0.0000"_s},     // Null counts 0
        {u"LSSJ(001,2005,002,1,3,\"津贴\")"_s, u"0002"_s, u"60.0000"_s},       // 20.3 stored as 20
        {u"LSSJ(001,2005,002,1,3,\"津贴\")"_s, u"0001"_s, u"20.0000"_s},       // 10.4 stored as 10
        {u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, u"0009"_s, u"0.0000"_s},     // absent there
        {u"LSSJ(001,2005,002,1,3,\"基本工资\")*2+1"_s, u"0003"_s, u"3001.0000"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.toStdString() + " " + c.person.toStdString());
        const auto e = eval(c.formula, person(c.person), &source);
        ASSERT_TRUE(e) << e.error.describe().toStdString();
        EXPECT_EQ(e.value->number().toFixed(4), c.value);
    }
}

TEST_P(HistoryDataTest, CallsThatCannotBeAnsweredFail)
{
    HistoryRights rights;
    // An item he has no right to is answered like a name that does not exist, so the caller cannot
    // tell the two apart by the error kind.
    rights.item = [this](int id) { return id != allowance; };
    HistoryData source(db(), u"001"_s, 2005, rights);
    struct Case
    {
        QString formula;
        ErrorKind kind;
    };
    const Case cases[] = {
        {u"LSSJ(001,2005,002,1,3,\"备注\")"_s, ErrorKind::TypeMismatch},
        {u"LSSJ(001,2005,002,1,3,\"奖金\")"_s, ErrorKind::UnknownName},
        {u"LSSJ(001,2005,002,1,3,\"津贴\")"_s, ErrorKind::UnknownName}, // outside his rights
        {u"LSSJ(1,2005,002,1,3,\"基本工资\")"_s, ErrorKind::NotAvailable}, // "1" is not account "001"
        {u"LSSJ(001,2006,002,1,3,\"基本工资\")"_s, ErrorKind::NotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        const auto e = eval(c.formula, person(u"0001"_s), &source);
        EXPECT_FALSE(e);
        EXPECT_EQ(e.error.kind, c.kind);
        EXPECT_EQ(e.error.position, 0);
    }
    // Without a source LSSJ stays unavailable.
    const auto none = eval(u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, person(u"0001"_s), nullptr);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.error.kind, ErrorKind::NotAvailable);
}

TEST_P(HistoryDataTest, RowsOfDepartmentsOutsideHisRightsAreNotCounted)
{
    HistoryRights rights;
    // SetUp moved 0003 to department 02, so his three rows of 500 drop out and the call succeeds
    // with 0 instead of failing.
    rights.department = [](const QString& code) { return code != u"02"_s; };
    HistoryData source(db(), u"001"_s, 2005, rights);
    const auto e = eval(u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, person(u"0003"_s), &source);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e.value->number().isZero());
    const auto other = eval(u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, person(u"0001"_s), &source);
    ASSERT_TRUE(other);
    EXPECT_EQ(other.value->number().toFixed(2), u"4001.00"_s);
}

TEST_P(HistoryDataTest, OneQueryPerCallAnswersEveryPerson)
{
    HistoryData source(db(), u"001"_s, 2005);
    wj::formula::FormulaError error;
    wj::formula::HistoryQuery q{u"001"_s, u"2005"_s, u"002"_s, 1, 3, u"基本工资"_s};
    // This call asks for 0001 yet has to bring in the other persons' rows too: 0003 is asked for
    // only after the table is emptied, and his 3 * 500 = 1500 can come only from what was kept.
    ASSERT_TRUE(source.sum(q, person(u"0001"_s), &error));
    // The data changes after the first read: the run keeps answering what it read.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
    const auto again = source.sum(q, person(u"0003"_s), &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toString(2), u"1500.00"_s);
}

TEST_P(HistoryDataTest, TheItemSetUpRefusesFormulasNamingIt)
{
    SetUpMode s = SetUpMode::category(u"002"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    EXPECT_TRUE(set.checkFormula(u"基本工资*2"_s));
    // The item passes in a plain formula, so it is the LSSJ call that gets this one refused. In
    // the next formula LSSJ( stands between quotes and is not taken for a call.
    EXPECT_FALSE(set.checkFormula(u"基本工资+LSSJ(001,2005,002,1,3,\"基本工资\")"_s));
    EXPECT_TRUE(set.checkFormula(u"iff(备注=\"LSSJ(\",1,2)"_s));
}

WJ_INSTANTIATE_DB_TEST(HistoryDataTest);

} // namespace

namespace {

TEST_P(HistoryDataTest, TheListsOfTheWindow)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName) VALUES ('000', '账'), ('001', '一')"_s))
        << db().lastError().toStdString();
    HistoryStore store(db());
    EXPECT_EQ(store.categories(), (QStringList{u"001"_s, u"002"_s}));
    const QList<std::pair<int, QString>> items = store.numberItems(u"002"_s);
    QStringList names;
    for (const auto& [id, name] : items)
        names << name;
    // Number items only, in column order: the text item 备注 is left out.
    EXPECT_TRUE(names.contains(u"基本工资"_s));
    EXPECT_TRUE(names.contains(u"津贴"_s));
    EXPECT_FALSE(names.contains(u"备注"_s));
    EXPECT_LT(names.indexOf(u"基本工资"_s), names.indexOf(u"津贴"_s));
    // Three persons have rows in months 1 to 3, but each month is listed once. Month 4 appears
    // although its one row is marked as transferred out.
    EXPECT_EQ(store.months(u"002"_s), (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(store.months(u"009"_s).isEmpty());
}

} // namespace
