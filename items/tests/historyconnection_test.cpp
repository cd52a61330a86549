#include "items/historyconnection.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::items::HistoryConnection;

namespace {

class HistoryConnectionTest : public wj::test::PortalTest
{
};

TEST_P(HistoryConnectionTest, OpensAnotherYearUnderTheOperatorsOwnLogin)
{
    auto sup = loginAt(u"PC-A"_s, u"sup"_s, u"2025"_s);
    HistoryConnection history(*sup);
    QString reason;
    ASSERT_TRUE(history.open(u"001"_s, 2024, &reason)) << reason.toStdString();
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
    ASSERT_TRUE(history.open(u"001"_s, 2024));
    QString reason;
    EXPECT_FALSE(history.open(u"002"_s, 2024, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(history.isOpen());
    EXPECT_FALSE(history.open(u"001"_s, 2030, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

WJ_INSTANTIATE_DB_TEST(HistoryConnectionTest);

} // namespace
