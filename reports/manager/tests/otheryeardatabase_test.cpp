/*
 * Checks opening another year's database by account and year. The fixture fills a second scratch
 * database with one row and supplies a stub for parameter 10 that turns an account-year key into a
 * connection string. Each test passes that stub to OtherYearDatabase, calls open, and reads back
 * its state. The stub also records the keys it was asked for, so the key format can be checked.
 */
#include "reports/manager/otheryeardatabase.h"
#include "testsupport/dbfixture.h"

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The current year's database is db(); account 001's year 2004 is a second
// database that parameter 10 names.
class OtherYearDatabaseTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested again
        // here.
        if (IsSkipped())
            return;
        lastYear = std::make_unique<wj::test::ScratchDatabase>(GetParam());
        ASSERT_TRUE(lastYear->unavailable().isEmpty()) << lastYear->unavailable().toStdString();
        db::SuiteDatabase setup;
        ASSERT_TRUE(lastYear->open(setup));
        ASSERT_TRUE(setup.execute(u"CREATE TABLE WA_WjHZB (cWjGradeNum VARCHAR(3), iMonth INTEGER)"_s));
        ASSERT_TRUE(setup.execute(u"INSERT INTO WA_WjHZB VALUES ('001', 12)"_s));
        // The argument works both ways: it arrives as account plus year, "001" and 2004 giving
        // "0012004", and leaves as the connection string. False means there is no such account
        // year.
        parameter10 = [this](QString& text) {
            asked << text;
            if (text == u"0012004"_s) {
                text = lastYear->connection();
                return true;
            }
            // The lookup succeeds but the path cannot be opened, which separates a database error
            // from a refusal.
            if (text == u"0012003"_s) {
                text = u"sqlite:/no/such/folder/db.sqlite"_s;
                return true;
            }
            return false;
        };
    }

    std::unique_ptr<wj::test::ScratchDatabase> lastYear;
    AccountParameter parameter10;
    QStringList asked;
};

TEST_P(OtherYearDatabaseTest, OpensTheYearOnAConnectionOfItsOwnAndReleasesIt)
{
    OtherYearDatabase other(parameter10);
    ASSERT_OK(other.open(u"0 01"_s, 2004));
    EXPECT_EQ(asked, QStringList{u"0012004"_s}) << "account and year without blanks";
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(other.year(), 2004);
    EXPECT_EQ(other.database().scalar(u"SELECT iMonth FROM WA_WjHZB"_s).valueOr().toInt(), 12);
    // The table was created only in lastYear, so this query has to fail outright, not just find no
    // row.
    EXPECT_FALSE(db().exists(u"SELECT 1 FROM WA_WjHZB"_s).ok()) << "this year's connection is untouched";

    other.release();
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(other.year(), 0);
}

TEST_P(OtherYearDatabaseTest, AYearThatCannotBeReachedLeavesNothingOpen)
{
    OtherYearDatabase other(parameter10);
    ASSERT_OK(other.open(u"001"_s, 2004));

    // No such account year: refused, and the year opened before is released.
    EXPECT_TRUE(other.open(u"001"_s, 2002).is(ErrorKind::Refused));
    // The stub returned false for "0012002"; the 2004 connection must not survive that.
    EXPECT_FALSE(other.isOpen());
    EXPECT_TRUE(other.account().isEmpty());

    // The portal names a database that does not open: its reason.
    const Status failed = other.open(u"001"_s, 2003);
    EXPECT_TRUE(failed.is(ErrorKind::Database));
    EXPECT_FALSE(other.isOpen());

    EXPECT_TRUE(OtherYearDatabase({}).open(u"001"_s, 2004).is(ErrorKind::Refused)) << "no portal login";
}

WJ_INSTANTIATE_DB_TEST(OtherYearDatabaseTest);

} // namespace
} // namespace wj::reports::test
