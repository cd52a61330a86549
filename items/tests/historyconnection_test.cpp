#include "items/historyconnection.h"
#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "testsupport/itemaccount.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using wj::items::HistoryConnection;
using wj::items::HistoryOnDemand;
using wj::items::historyOpener;
using wj::formula::ErrorKind;
using wj::Status;

namespace {

class HistoryConnectionTest : public wj::test::PortalTest
{
protected:
    // Builds in the account year 001/2024 as its master, who then logs out again.
    void buildYear2024(const std::function<void(wj::db::SuiteDatabase&, wj::test::ItemAccount&)>& build)
    {
        auto setup = loginAt(u"SETUP"_s, u"sup"_s, u"2024"_s);
        wj::db::SuiteDatabase accountDb;
        ASSERT_TRUE(accountDb.open(setup->ConnectString())) << accountDb.lastError().toStdString();
        wj::test::ItemAccount a(accountDb);
        build(accountDb, a);
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
        setup->ExitLogin();
    }
};

TEST_P(HistoryConnectionTest, OpensAnotherYearUnderTheOperatorsOwnLogin)
{
    auto sup = loginAt(u"PC-A"_s, u"sup"_s, u"2025"_s);
    HistoryConnection history(*sup);
    ASSERT_OK(history.open(u"001"_s, 2024));
    EXPECT_TRUE(history.isOpen());
    EXPECT_EQ(history.account(), u"001"_s);
    EXPECT_EQ(history.year(), 2024);
    // The connection is the one a login to that year gives.
    auto direct = loginAt(u"PC-B"_s, u"sup"_s, u"2024"_s);
    EXPECT_EQ(history.database().connection(), direct->ConnectString());
    EXPECT_TRUE(history.source() != nullptr);
    // The operator's own login goes on as it was.
    EXPECT_TRUE(sup->isLoggedIn());
    EXPECT_EQ(sup->AccYear(), u"2025"_s);
    history.release();
    EXPECT_FALSE(history.isOpen());
    EXPECT_EQ(history.source(), nullptr);
}

TEST_P(HistoryConnectionTest, AYearHeMayNotEnterIsRefusedWithThePortalsReason)
{
    auto clerk = loginAt(u"PC-A"_s);
    HistoryConnection history(*clerk);
    ASSERT_OK(history.open(u"001"_s, 2024));
    const Status otherAccount = history.open(u"002"_s, 2024);
    EXPECT_FALSE(otherAccount.ok());
    EXPECT_FALSE(otherAccount.error().text().isEmpty());
    EXPECT_FALSE(history.isOpen());
    const Status noPeriods = history.open(u"001"_s, 2030);
    EXPECT_FALSE(noPeriods.ok());
    EXPECT_FALSE(noPeriods.error().text().isEmpty());
}

// What the data replace reads LSSJ through: the year opened under the operator's
// login at the first call, its data limited to his rights there.
TEST_P(HistoryConnectionTest, TheOpenerReadsTheYearWithinTheOperatorsRightsThere)
{
    buildYear2024([](wj::db::SuiteDatabase&, wj::test::ItemAccount& a) {
        const int basic = a.number(u"基本工资"_s);
        a.category(u"002"_s, {1, 2, 3, basic});
        for (int month : {1, 2, 3, 5})
            a.data(u"002"_s, u"0001"_s, month, {{basic, 100 * month}});
    });
    ASSERT_FALSE(HasFatalFailure());
    wj::formula::HistoryQuery q{u"001"_s, u"2024"_s, u"002"_s, 1, 3, u"基本工资"_s};
    wj::formula::PayrollRow row;
    row.personNumber = u"0001"_s;
    row.personName = u"某0001"_s;
    wj::formula::FormulaError error;

    // The account master sees everything.
    auto sup = loginAt(u"PC-A"_s, u"sup"_s, u"2025"_s);
    HistoryOnDemand master(historyOpener(*sup));
    const auto total = master.sum(q, row, &error);
    ASSERT_TRUE(total) << error.describe().toStdString();
    EXPECT_EQ(total->toString(2), u"600.00"_s);
    EXPECT_TRUE(master.failure().isEmpty());

    // clerk may enter 001/2024 but holds no data rights in its category 002.
    auto clerk = loginAt(u"PC-B"_s);
    HistoryOnDemand clerks(historyOpener(*clerk));
    EXPECT_FALSE(clerks.sum(q, row, &error));
    EXPECT_EQ(error.kind, ErrorKind::UnknownName);
    EXPECT_TRUE(clerks.failure().isEmpty());

    // A year he may not enter: the portal's reason, and every call fails.
    HistoryOnDemand refused(historyOpener(*clerk));
    q.account = u"002"_s;
    EXPECT_FALSE(refused.sum(q, row, &error));
    EXPECT_EQ(error.kind, ErrorKind::NotAvailable);
    EXPECT_FALSE(refused.failure().isEmpty());
    EXPECT_FALSE(refused.sum(q, row, &error));
}

// One evaluation may name several categories of the year: each call is answered under
// the rights the operator holds in the category it names, not in the first one named.
TEST_P(HistoryConnectionTest, EachCategoryIsReadUnderItsOwnRights)
{
    buildYear2024([](wj::db::SuiteDatabase& accountDb, wj::test::ItemAccount& a) {
        const int basic = a.number(u"基本工资"_s);
        for (const QString& category : {u"002"_s, u"003"_s}) {
            a.category(category, {1, 2, 3, basic});
            a.data(category, u"0001"_s, 1, {{basic, category == u"002"_s ? 200 : 300}});
        }
        ASSERT_OK(wj::setup::createSetupTables(accountDb));
        // clerk administers 003 and holds no rights in 002.
        ASSERT_TRUE(accountDb.execute(
            u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('003', 'clerk', 1)"_s))
            << accountDb.lastError().toStdString();
    });
    ASSERT_FALSE(HasFatalFailure());
    wj::formula::PayrollRow row;
    row.personNumber = u"0001"_s;
    row.personName = u"某0001"_s;
    const auto query = [](const QString& category) {
        return wj::formula::HistoryQuery{u"001"_s, u"2024"_s, category, 1, 1, u"基本工资"_s};
    };
    auto clerk = loginAt(u"PC-B"_s);

    wj::formula::FormulaError alone;
    HistoryOnDemand first(historyOpener(*clerk));
    ASSERT_FALSE(first.sum(query(u"002"_s), row, &alone));
    ASSERT_EQ(alone.kind, ErrorKind::UnknownName);

    HistoryOnDemand evaluation(historyOpener(*clerk));
    wj::formula::FormulaError error;
    const auto administered = evaluation.sum(query(u"003"_s), row, &error);
    ASSERT_TRUE(administered) << error.describe().toStdString();
    EXPECT_EQ(administered->toString(2), u"300.00"_s);
    error = {};
    EXPECT_FALSE(evaluation.sum(query(u"002"_s), row, &error)) << "002 is read under 002's rights";
    EXPECT_EQ(error.kind, alone.kind);
    // And back: 003 is still answered under its own.
    EXPECT_TRUE(evaluation.sum(query(u"003"_s), row, &error));
}

WJ_INSTANTIATE_DB_TEST(HistoryConnectionTest);

} // namespace
