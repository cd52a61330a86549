#include "personnel/batchadd.h"
#include "personnel/personfile.h"
#include "personnel/personfilestore.h"
#include "personnel/psncopy.h"
#include "personnel/psncopystore.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/planmonths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace wj::personnel::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using wj::test::PlanMonthCase;

// The writes of the person file, each reading its category's whole month
// joined to the file and matching its persons against both: 人员信息复制
// (the source's persons, the open category's, the copied and overwritten
// ones), the person import (the month's persons, the overwritten ones) and
// 批增. They run right after persons were entered in bulk, before the
// server's upkeep came, or as a role that may not gather statistics: each
// row must find its person by a lookup whatever the statistics hold.
class PersonWritePlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(PersonWritePlanTest, EachRowFindsItsPersonByKeyWhateverTheStatistics)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<wj::test::PlanStep> steps{
        {"人员信息复制 into a category that holds a tenth of the persons",
         [&](db::SuiteDatabase& db, const PlanMonthCase& c) {
             PsnCopyStore store(db);
             const PsnCopy::Outcome out =
                 PsnCopy(store,
                         CopyContext{u"002"_s, 3, shell::AuthList::all(), shell::AuthList::all(), 2024})
                     .run(
                         CopyCondition{u"001"_s, {}, false}, true,
                         [](const CopyQuestion&) { return CopyFormat::All; }, [](const QString&) {});
             EXPECT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
             EXPECT_EQ(out.copied, c.persons);
         }},
        {"the person file exported and imported again",
         [&](db::SuiteDatabase& db, const PlanMonthCase& c) {
             FileContext context;
             context.category = u"001"_s;
             context.accYear = 2024;
             context.month = 3;
             context.period = 3;
             context.bizDate = QDate(2024, 3, 20);
             context.psnLen = 6;
             context.periodOfDate = [](const QDate& d) {
                 return d.month();
             };
             PersonFileStore store(db);
             const QString path = dir.filePath(u"persons.txt"_s);
             const ExportOutcome exported = PersonFile(store, context).exportTo(path);
             ASSERT_EQ(exported.kind, ExportOutcome::Kind::Written) << exported.error.toStdString();
             // The file then tells every person's note anew.
             ASSERT_TRUE(db.execute(u"UPDATE WA_psn SET cMemo = '旧' WHERE cWjGradeNum = '001'"_s));
             const ImportOutcome in =
                 PersonFile(store, context).importFile(path, [](const QString&) { return true; });
             EXPECT_EQ(in.kind, ImportOutcome::Kind::Done) << in.text.toStdString();
             EXPECT_EQ(in.updated, c.persons);
         }},
        {"批增",
         [&](db::SuiteDatabase& db, const PlanMonthCase&) {
             BatchStore store(db);
             QList<BatchRow> rows;
             for (const QString& code : {u"900001"_s, u"900002"_s})
                 rows << BatchRow{true, u"办公室"_s, code, u"新员工"_s + code, u"工人"_s, u"01"_s, {}};
             const BatchAdd::Outcome out =
                 BatchAdd(store, BatchContext{u"001"_s, 2024, 3, 6, shell::AuthList::all()})
                     .addChosen(rows, {});
             EXPECT_EQ(out.kind, BatchAdd::Outcome::Kind::Added) << out.reason.toStdString();
             EXPECT_EQ(out.added, 2);
         }},
    };
    wj::test::PlanCheck check;
    check.prefixes = {u"SELECT"_s, u"UPDATE"_s, u"INSERT"_s, u"DELETE"_s};
    wj::test::expectStepsFindRowsByKey(
        GetParam(), steps, check,
        // The category copied into, with its departments.
        [](wj::test::PayrollMonthBuilder& b) {
            b.category(u"002"_s).month(2024, 3).lastClosed(2024, 2);
            b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s);
        },
        // A tenth of the persons copied into it before, as a first copy leaves them.
        [](wj::test::PayrollMonthBuilder& b, const PlanMonthCase& c) -> QString {
            db::SuiteDatabase& db = b.database();
            const QString tenth = QString::number(c.persons / 10).rightJustified(6, u'0');
            for (
                const QString& sql :
                {u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id)"
                 " SELECT '002', cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id FROM WA_psn"
                 " WHERE cWjGradeNum = '001' AND cPsn_Num <= ?"_s,
                 u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, "
                 u"iMonth,"
                 " iAccMonth, bTFBZ, bDCBZ) SELECT '002', cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, "
                 "iMonth,"
                 " iAccMonth, 0, 0 FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num <= ?"_s})
                if (!db.execute(sql, {tenth}))
                    return db.lastError();
            return c.statistics == wj::test::MonthStatistics::Never
                       ? wj::test::forgetTableStatistics(db, {u"WA_psn"_s, u"WA_WjData"_s})
                       : QString();
        });
}

WJ_INSTANTIATE_DB_TEST(PersonWritePlanTest);

} // namespace
} // namespace wj::personnel::test
