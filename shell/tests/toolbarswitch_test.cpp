/*
 * Runs the stored toolbar switch against a real table, through the states its row can be in:
 * missing, Null, written both ways, and holding -1. The steps build on one another within a single
 * test, so their order matters. Row '001' is there to show that neither reading nor writing
 * touches a row other than '000'.
 */
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/toolbarswitch.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

class ToolbarSwitchTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base set-up does not end this function by itself, and
        // db() must not be used after one.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().createTable(waAccountTable()));
    }
    void addRow(const QString& number, const QVariant& bBank)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES (?, ?)"_s, {number, bBank}));
    }
};

WJ_INSTANTIATE_DB_TEST(ToolbarSwitchTest);

TEST_P(ToolbarSwitchTest, TheSwitchLivesInBBankOfTheAccountRow)
{
    // Without the account row nothing is stored and nothing is read.
    EXPECT_EQ(readToolbarCaptions(db()), std::nullopt);
    EXPECT_FALSE(writeToolbarCaptions(db(), false));
    // The refused write must not have inserted a row either.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_account"_s).valueOr().toInt(), 0);

    // A category's bBank (its bank flag) is not the switch.
    addRow(u"001"_s, 1);
    EXPECT_EQ(readToolbarCaptions(db()), std::nullopt);

    addRow(u"000"_s, QVariant(QMetaType(QMetaType::Int)));
    EXPECT_EQ(readToolbarCaptions(db()), std::nullopt) << "a Null flag";

    // The first write replaces the Null, and the next two turn the switch each way.
    for (const bool captions : {false, true, false}) {
        EXPECT_TRUE(writeToolbarCaptions(db(), captions));
        EXPECT_EQ(readToolbarCaptions(db()), std::optional<bool>(captions));
    }
    EXPECT_EQ(db().scalar(u"SELECT bBank FROM WA_account WHERE cWjGradeNum = '001'"_s).valueOr().toInt(), 1);

    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET bBank = -1 WHERE cWjGradeNum = '000'"_s));
    EXPECT_EQ(readToolbarCaptions(db()), std::optional<bool>(true)) << "-1 stands for true";
}

} // namespace
