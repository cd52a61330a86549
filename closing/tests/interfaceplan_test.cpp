// 数据传递 over a month as the product leaves it.

#include "closing/interfacestore.h"
#include "closing/interfacetransfer.h"
#include "closing/schema.h"
#include "platform/db/suitedatabase.h"
#include "shell/authlist.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/planmonths.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The transfer matches the interface's stored rows to the month (the
// operator's departments tested row by row against it) and writes them over
// the month through a stage. However little the statistics know of the
// month and whoever runs the step, each row must find its person by a lookup,
// never by reading the month, the stored rows or the stage again for every
// row.
class InterfacePlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(InterfacePlanTest, EachRowFindsItsPersonByKeyWhateverTheStatistics)
{
    InterfaceDef d;
    const QList<wj::test::PlanStep> steps{
        {"数据传递's totals and its write",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase& c) {
             InterfaceStore store(db);
             // Both departments: every row is the operator's, and each is tested.
             InterfaceTransfer transfer(store, u"001"_s, 3, 2024, {},
                                        shell::AuthList::departments({u"01"_s, u"02"_s}));
             const InterfaceTransfer::Run dry = transfer.dryRun(d, {});
             ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
             const InterfaceTransfer::Run done =
                 transfer.write(d, {}, dry.plan, QDateTime(QDate(2024, 3, 21), QTime(10, 0)));
             ASSERT_EQ(done.outcome, InterfaceTransfer::Outcome::Ready) << done.error.text().toStdString();
             EXPECT_EQ(done.written, c.persons);
         }},
    };
    wj::test::PlanCheck check;
    check.prefixes << u"UPDATE"_s;
    check.tables = {u"wa_wjdata"_s, u"wa_jkdata*"_s, u"wj_*"_s};
    check.statements = 3;
    // An interface keyed by the person's number over 项目1 and 项目2, its
    // rows stored as an import leaves them: one a person, and one of nobody
    // in the month.
    const auto stored = [&](wj::test::PayrollMonthBuilder& b, const wj::test::PlanMonthCase& c) -> QString {
        db::SuiteDatabase& db = b.database();
        if (const Status made = ensureInterfaceTables(db); !made.ok())
            return made.error().text();
        InterfaceStore store(db);
        d = InterfaceDef();
        d.grade = u"001"_s;
        d.name = u"传递"_s;
        d.kind = SourceKind::Delimited;
        d.fileName = u"/tmp/t.csv"_s;
        d.format = {false, false, false, 0, false, 0, true, 0, true, 0};
        d.operatorName = u"demo"_s;
        const QStringList names{u"人员编号"_s, u"项目1"_s, u"项目2"_s};
        for (int i = 0; i < names.size(); ++i) {
            InterfaceColumn column;
            column.number = i + 1;
            column.itemName = names[i];
            column.itemId = i == 0 ? 0 : b.itemId(names[i]);
            column.strNum = i + 1;
            d.columns << column;
        }
        d.keyName = names.first();
        const Result<QString> id = store.save(d);
        if (!id.ok())
            return id.error().text();
        d = store.find(*id).valueOr();
        const QList<DataColumn> columns = store.dataColumns(d).valueOr();
        QList<DataRow> rows;
        for (int p = 1; p <= c.persons + 1; ++p)
            rows << DataRow{QVariant(QString::number(p).rightJustified(6, u'0')),
                            QVariant(u"员工"_s + QString::number(p)), QVariant(QString::number(p % 1000)),
                            QVariant(u"1.5"_s)};
        Status s = store.makeWorkingTable(columns);
        if (s.ok())
            s = store.insertWorking(columns, rows);
        if (s.ok())
            s = store.storeWorking(d.id, columns);
        return s.ok() ? QString() : s.error().text();
    };
    wj::test::expectStepsFindRowsByKey(GetParam(), steps, check, {}, stored);
}

WJ_INSTANTIATE_DB_TEST(InterfacePlanTest);

} // namespace
} // namespace wj::closing::test
