#include "items/historyconnection.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/itemaccount.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::items::HistoryConnection;
using wj::items::HistoryOnDemand;
using wj::items::historyOpener;
using wj::formula::ErrorKind;
using wj::Status;

namespace {

class HistoryConnectionTest : public wj::test::PortalTest
{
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
    {
        auto setup = loginAt(u"SETUP"_s, u"sup"_s, u"2024"_s);
        wj::db::SuiteDatabase accountDb;
        ASSERT_TRUE(accountDb.open(setup->ConnectString())) << accountDb.lastError().toStdString();
        wj::test::ItemAccount a(accountDb);
        const int basic = a.number(u"基本工资"_s);
        a.category(u"002"_s, {1, 2, 3, basic});
        for (int month : {1, 2, 3, 5})
            a.data(u"002"_s, u"0001"_s, month, {{basic, 100 * month}});
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
        setup->ExitLogin();
    }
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

WJ_INSTANTIATE_DB_TEST(HistoryConnectionTest);

} // namespace
