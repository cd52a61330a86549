/*
 * Checks how the report list of an account is seeded: its folders, the consecutive ids of its
 * reports and the lookup of the signature sheet's id. The tests start from a new account, from a
 * list that already holds another system's ids, and from an older table without folders. Reports
 * are compared as offsets from a first id, so one expected list serves whatever base the seeding
 * picked.
 */
#include "platform/suite/suiteschema.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "shell/lookups.h"
#include "shell/moduleregistries.h"
#include "testsupport/dbfixture.h"

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class ReportTreeSeedTest : public wj::test::DbTest
{
protected:
    // Goes through the registered "reports" migrator, so the tests cover the registration as well
    // as the seeding.
    Status migrate()
    {
        shell::ModuleRegistries registries;
        registerSchema(registries);
        return registries.accountMigrator(u"reports"_s).migrate(db());
    }
    // "folder/name" of every WA report from the id given on, in id order.
    QStringList reportsFrom(qint64 first)
    {
        // Each entry starts with its distance from first: with first 40001, id 40003 reads "2
        // folder/name", so a gap in the ids breaks the comparison. The left join keeps a report
        // whose folder is missing, with an empty folder name.
        QStringList out;
        for (const QList<QVariant>& r :
             db().rows(u"SELECT g.ID, f.Name, g.Name FROM Rpt_GlbDEF g LEFT JOIN Rpt_FldDEF f ON f.ID = g.FolderID "
                       "WHERE g.SystemID = 'WA' AND g.ID >= ? ORDER BY g.ID"_s,
                       {first})
                 .valueOr())
            out << QString::number(r[0].toLongLong() - first) + u' ' + r[1].toString() + u'/' + r[2].toString();
        return out;
    }
    QStringList expectedReports()
    {
        QStringList out;
        // One offset runs on through both lists, because the analysis reports take the ids
        // directly after the fixed tables.
        int offset = 0;
        for (const WjbTable& t : fixedTables())
            out << QString::number(offset++) + u" 工资表/"_s + t.name;
        for (const QString& name : analysisNames())
            out << QString::number(offset++) + u" 工资分析表/"_s + name;
        return out;
    }
    QStringList folders()
    {
        QStringList out;
        for (const QList<QVariant>& r :
             db().rows(u"SELECT Name FROM Rpt_FldDEF WHERE SystemID = 'WA' ORDER BY ID"_s).valueOr())
            out << r[0].toString();
        return out;
    }
};

TEST_P(ReportTreeSeedTest, ANewAccountHasTheThreeFoldersAndNineteenConsecutiveReports)
{
    ASSERT_OK(suite::createAccountTables(db()));
    ASSERT_OK(migrate());
    EXPECT_EQ(folders(), (QStringList{u"工资表"_s, u"工资分析表"_s, u"自定义报表"_s}));
    EXPECT_EQ(reportsFrom(1), expectedReports());
    // The expected list comes from the same functions as the product code; these literals pin its
    // two ends, and offsets 0 to 18 make nineteen reports.
    EXPECT_EQ(reportsFrom(1).first(), u"0 工资表/工资发放签名表"_s);
    EXPECT_EQ(reportsFrom(1).last(), u"18 工资分析表/分类统计表（按月）"_s);
    EXPECT_EQ(shell::GetSignTableId(db()), 1);

    // Seeding again adds nothing.
    ASSERT_OK(suite::ensureReportDictionary(db()));
    ASSERT_OK(seedReportTree(db()));
    // The count has no system filter, so a second copy under any id would show.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_GlbDEF"_s).valueOr().toInt(), kModuleNodes);
    EXPECT_EQ(folders().size(), 3);
}

TEST_P(ReportTreeSeedTest, TheBaseFollowsTheListsHighestIdAnd64BitIdsHold)
{
    // 40000 is past the signed 16-bit range and 5,000,000,000 past 32 bits. The row belongs to
    // "GL", so the base must follow the highest id of the whole list: 40000 puts the first report
    // at 40001.
    for (const qint64 highest : {qint64(40000), qint64(5'000'000'000)}) {
        SCOPED_TRACE(highest);
        ASSERT_OK(suite::ensureReportDictionary(db()));
        // Emptying the table first keeps the ids of the previous round from setting the base.
        ASSERT_TRUE(db().execute(u"DELETE FROM Rpt_GlbDEF"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name, FolderID) VALUES (?, 'GL', '总账', 0)"_s,
                                 {highest}));
        ASSERT_OK(seedReportTree(db()));
        EXPECT_EQ(reportsFrom(highest + 1), expectedReports());
        EXPECT_EQ(shell::GetSignTableId(db()), highest + 1);
    }
    // Without a signature sheet of "WA" the base is 0.
    ASSERT_TRUE(db().execute(u"DELETE FROM Rpt_GlbDEF WHERE Name = '工资发放签名表'"_s));
    // The other reports and the "GL" row are still there, so the 0 comes from the missing name
    // alone.
    EXPECT_EQ(shell::GetSignTableId(db()), 0);
}

TEST_P(ReportTreeSeedTest, AnOlderListGainsFoldersAndWideIdsAndKeepsItsReports)
{
    // The older shape: no FolderID column, and an id column that is 32 bits wide where the
    // database's integer is.
    ASSERT_TRUE(db().execute(u"CREATE TABLE Rpt_GlbDEF (ID integer NOT NULL PRIMARY KEY, SystemID varchar(10), "
                             "Name varchar(60))"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name) VALUES (7, 'WA', '工资发放签名表')"_s));
    ASSERT_OK(migrate());
    EXPECT_TRUE(db().columnExists(u"Rpt_GlbDEF"_s, u"FolderID"_s));
    EXPECT_EQ(folders(), (QStringList{u"工资表"_s, u"工资分析表"_s, u"自定义报表"_s}));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_GlbDEF"_s).valueOr().toInt(), 1) << "its reports are kept";
    // This id does not fit 32 bits, so the insert relies on the id column holding 64-bit values
    // after the migration.
    ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name) VALUES (6000000000, 'WA', '大号')"_s));
    EXPECT_EQ(db().scalar(u"SELECT max(ID) FROM Rpt_GlbDEF"_s).valueOr().toLongLong(), 6'000'000'000);
    // The sheet is found at its old id 7; the larger id just added under another name does not
    // affect it.
    EXPECT_EQ(shell::GetSignTableId(db()), 7);
}

WJ_INSTANTIATE_DB_TEST(ReportTreeSeedTest);

} // namespace
} // namespace wj::reports::test
