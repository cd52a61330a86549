/*
 * Checks that the demo account holds the rows payroll needs and that creating it is all or
 * nothing. The one test creates the account in the fixture's database, counts the rows table by
 * table, then creates it again and expects an error without new rows, so the order of its steps
 * matters.
 */
#include "platform/suite/demodata.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class DemoAccountTest : public wj::test::DbTest
{
};

TEST_P(DemoAccountTest, HoldsWhatPayrollStartsFromAndIsWrittenWhole)
{
    ASSERT_OK(wj::suite::createDemoAccount(db(), 2026));
    EXPECT_EQ(
        db().scalar(u"SELECT cValue FROM AccInformation WHERE cSysID = 'WA' AND cName = 'dWAStartDate'"_s)
            .valueOr()
            .toString(),
        u"2026-01-01"_s);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM GL_mend"_s).valueOr().toInt(), 12);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Department WHERE iDepGrade = 2"_s).valueOr().toInt(), 4);
    // 36 people here and 36 again in the join below: an inner join would drop a person whose
    // department code does not exist.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM person"_s).valueOr().toInt(), 36);
    // Every employee stands in a department of the lowest level.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM person p JOIN Department d ON d.cDepCode = p.cDepCode "
                          "WHERE d.bDepEnd <> 0"_s)
                  .valueOr()
                  .toInt(),
              36);
    EXPECT_EQ(
        db().scalar(u"SELECT cexch_name FROM foreigncurrency WHERE iotherused = -1"_s).valueOr().toString(),
        u"人民币"_s);

    // Subjects of each kind the allocation meets.
    const QString kinds[] = {
        u"bend = 0"_s,                       // a parent
        u"bend <> 0 AND iotherused <> 0"_s, // controlled by another system
        u"bend <> 0 AND bdept <> 0"_s,      u"bend <> 0 AND bperson <> 0"_s, u"bend <> 0 AND bcus <> 0"_s,
        u"bend <> 0 AND bsup <> 0"_s,       u"bend <> 0 AND bitem <> 0"_s,
        u"bend <> 0 AND iotherused = 0 AND bdept = 0 AND bperson = 0 AND bcus = 0 AND bsup = 0 AND bitem = 0"_s,
    };
    // Each fragment becomes the WHERE clause of its own count, and a failure prints it to tell
    // which kind is absent.
    for (const QString& kind : kinds)
        EXPECT_GT(db().scalar(u"SELECT count(*) FROM Code WHERE "_s + kind).valueOr().toInt(), 0)
            << kind.toStdString();

    // A second run fails on the existing rows and adds nothing.
    const wj::Status again = wj::suite::createDemoAccount(db(), 2026);
    ASSERT_FALSE(again.ok());
    EXPECT_FALSE(again.error().detail.isEmpty());
    // A failed run that left part of its rows behind would show here as a higher count.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM person"_s).valueOr().toInt(), 36);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM AccInformation"_s).valueOr().toInt(), 2);
}

// A TEST_P body runs only for the parameters it is instantiated with.
WJ_INSTANTIATE_DB_TEST(DemoAccountTest);

} // namespace
