/*
 * Checks which fixed items a new category receives and in what order, depending on whether it
 * withholds tax and carries small change. Each case seeds its own category number, so the cases
 * share one database without meeting.
 */
#include "items/categoryseed.h"
#include "platform/db/suiterecordset.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class CategorySeedTest : public wj::test::DbTest
{
};

TEST_P(CategorySeedTest, FixedItemsOfANewCategoryFollowItsTaxAndSmallChange)
{
    struct Case
    {
        const char* what;
        QString grade;
        bool tax;
        bool smallChange;
        QList<QPair<int, int>> items; // id, order
    } cases[] = {
        {"totals only", u"001"_s, false, false, {{1, 1}, {2, 2}, {3, 3}}},
        {"with small change", u"002"_s, false, true, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"tax after small change", u"003"_s, true, true, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
        {"tax without small change takes order 4", u"004"_s, true, false, {{1, 1}, {2, 2}, {3, 3}, {6, 4}}},
    };
    for (const Case& c : cases) {
        QString error;
        ASSERT_OK(wj::items::seedCategoryItems(db(), c.grade, {c.tax, c.smallChange}));
        // The second call must add nothing and fail on nothing: the list compared below would show
        // a doubled or moved item.
        ASSERT_OK(wj::items::seedCategoryItems(db(), c.grade, {c.tax, c.smallChange}));
        // Sorting by id after iOrder keeps the result definite even if two items were given the
        // same order by mistake.
        const wj::db::SuiteRecordset rs = db().openRecordset(
            u"SELECT iWjItem_id, iOrder FROM WA_WjItem WHERE cWjGradeNum = ? ORDER BY iOrder, iWjItem_id"_s,
            {c.grade});
        QList<QPair<int, int>> got;
        for (const QVariantList& r : rs.rows())
            got.append({r[0].toInt(), r[1].toInt()});
        EXPECT_EQ(got, c.items) << c.what;
    }
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjtblSet WHERE iWjItem_id <= 6"_s).valueOr().toInt(), 6)
        << "the item tables were made with the fixed items";
}

// Parameterised tests run only for a suite that is instantiated.
WJ_INSTANTIATE_DB_TEST(CategorySeedTest);

} // namespace
