#include "personnel/batchadd.h"
#include "personnel/personfilestore.h"
#include "personnel/psncopy.h"
#include "personnel/psncopystore.h"
#include "personnel/tests/personnelfixture.h"
#include "platform/db/statistics.h"
#include "testsupport/tablestatistics.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::personnel::test {

// The personnel writes that add persons to the month (批增, the copy, the
// import) leave the tables with statistics of the rows they wrote where the
// tables had none: a month read before the server's upkeep comes is planned on
// its rows, not on nothing. Once they have statistics, a write of fewer rows
// than an analysis pays for leaves them to the server.
class AnalysedWritesTest : public PersonnelTest
{
protected:
    // Far fewer than a second analysis would pay for: the first is taken at any size.
    static constexpr int kPersons = 40;

    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The server's own upkeep would analyse the tables in its own time.
        for (const QString& table : {u"WA_psn"_s, u"WA_WjData"_s})
            run(u"ALTER TABLE "_s + table + u" SET (autovacuum_enabled = false)"_s);
    }

    // The write, on tables never analysed, leaves them with statistics of what they hold.
    void expectAnalysedByTheWrite(const std::function<void()>& write)
    {
        ASSERT_TRUE(wj::test::forgetStatistics(db(), {u"WA_psn"_s, u"WA_WjData"_s}));
        write();
        if (HasFatalFailure())
            return;
        for (const QString& table : {u"WA_psn"_s, u"WA_WjData"_s})
            EXPECT_EQ(wj::test::reckonedRows(db(), table), count(u"SELECT count(*) FROM "_s + table))
                << table.toStdString();
    }
};

TEST_P(AnalysedWritesTest, BatchAddition)
{
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"personmsg"_s || t.name == u"Department"_s)
            ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
    run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode) SELECT 'E' || g, '员工' || g, '01'"
        " FROM generate_series(1001, 1000 + ?) g"_s,
        {kPersons});
    BatchStore store(db());
    BatchContext c;
    c.category = u"001"_s;
    c.accYear = 2025;
    c.month = 3;
    c.psnLen = 5;
    BatchAdd batch(store, c);
    expectAnalysedByTheWrite([&] {
        const BatchAdd::Outcome out = batch.addChosen(batch.employees(u"办公室"_s).valueOr(), {});
        ASSERT_EQ(out.kind, BatchAdd::Outcome::Kind::Added) << out.reason.toStdString();
        ASSERT_EQ(out.added, kPersons);
    });
}

TEST_P(AnalysedWritesTest, CopyFromAnotherCategory)
{
    auto& b = builder();
    b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
    b.department(u"01"_s, u"办公室"_s);
    b.persons(kPersons);
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    run(u"UPDATE WA_account SET iPsn_len = 6"_s);
    PsnCopyStore store(db());
    PsnCopy copy(store, CopyContext{u"001"_s, 3, shell::AuthList::all(), shell::AuthList::all(), 2025});
    expectAnalysedByTheWrite([&] {
        const PsnCopy::Outcome out = copy.run(
            copyCondition(u"002 临时工"_s, {}, {}, {{u"办公室"_s, u"01"_s}}, {{u"工人"_s, 1}}), false,
            [](const CopyQuestion&) { return CopyFormat::Skip; }, [](const QString&) {});
        ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
        ASSERT_EQ(out.copied, kPersons);
    });
}

TEST_P(AnalysedWritesTest, Import)
{
    QList<FileWrite> lines;
    for (int i = 1; i <= kPersons; ++i) {
        FileWrite w;
        w.add = true;
        w.number = u"I"_s + QString::number(i).rightJustified(4, u'0');
        w.name = u"员工"_s + QString::number(i);
        w.deptCode = u"01"_s;
        w.gradeId = 1;
        lines << w;
    }
    expectAnalysedByTheWrite([&] {
        const Result<shell::MonthWritten> written =
            PersonFileStore(db()).write(FileScope{u"001"_s, 2025, 3, 3, {}}, lines);
        ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
        ASSERT_FALSE(written->monthClosed);
    });
}

WJ_INSTANTIATE_POSTGRES_TEST(AnalysedWritesTest);

} // namespace wj::personnel::test
