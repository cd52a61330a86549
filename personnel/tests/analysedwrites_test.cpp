#include "personnel/batchadd.h"
#include "personnel/personfilestore.h"
#include "personnel/psncopy.h"
#include "personnel/psncopystore.h"
#include "personnel/tests/personnelfixture.h"
#include "testsupport/tablestatistics.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::personnel::test {

// The personnel writes that add persons to the month: the calculation that
// follows is planned on the rows they wrote, which PostgreSQL knows of as soon
// as the write is done, not when its own upkeep comes round (reckoning the
// month at the rows it held before, it joined the new ones row by row).
class AnalysedWritesTest : public PersonnelTest
{
protected:
    // Whether the planner reckons WA_psn and WA_WjData at the rows they hold.
    void expectAnalysed()
    {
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
    run(u"INSERT INTO person (cPersonCode, cPersonName, cDepCode) VALUES ('E0101', '周一', '01'),"
        " ('E0102', '郑二', '01')"_s);
    BatchStore store(db());
    BatchContext c;
    c.category = u"001"_s;
    c.accYear = 2025;
    c.month = 3;
    c.psnLen = 4;
    BatchAdd batch(store, c);
    const BatchAdd::Outcome out = batch.addChosen(batch.employees(u"办公室"_s).valueOr(), {});
    ASSERT_EQ(out.kind, BatchAdd::Outcome::Kind::Added) << out.reason.toStdString();
    ASSERT_EQ(out.added, 2);
    expectAnalysed();
}

TEST_P(AnalysedWritesTest, CopyFromAnotherCategory)
{
    auto& b = builder();
    b.category(u"002"_s, u"临时工"_s).lastClosed(2025, 2).month(2025, 3);
    b.department(u"01"_s, u"办公室"_s);
    b.person(u"0011"_s, u"冯一"_s, u"01"_s, 1).person(u"0012"_s, u"陈二"_s, u"01"_s, 1);
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    run(u"UPDATE WA_account SET iPsn_len = 4"_s);
    PsnCopyStore store(db());
    PsnCopy copy(store, CopyContext{u"001"_s, 3, shell::AuthList::all(), shell::AuthList::all(), 2025});
    const PsnCopy::Outcome out = copy.run(
        copyCondition(u"002 临时工"_s, {}, {}, {{u"办公室"_s, u"01"_s}}, {{u"工人"_s, 1}}), false,
        [](const CopyQuestion&) { return CopyFormat::Skip; }, [](const QString&) {});
    ASSERT_EQ(out.kind, PsnCopy::Outcome::Kind::Copied) << out.reason.toStdString();
    ASSERT_EQ(out.copied, 2);
    expectAnalysed();
}

TEST_P(AnalysedWritesTest, Import)
{
    QList<FileWrite> lines;
    for (const auto& [number, name] : {std::pair{u"0021"_s, u"褚一"_s}, std::pair{u"0022"_s, u"卫二"_s}}) {
        FileWrite w;
        w.add = true;
        w.number = number;
        w.name = name;
        w.deptCode = u"01"_s;
        w.gradeId = 1;
        lines << w;
    }
    const Result<shell::MonthWritten> written = PersonFileStore(db()).write(FileScope{u"001"_s, 2025, 3, 3, {}}, lines);
    ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
    ASSERT_FALSE(written->monthClosed);
    expectAnalysed();
}

WJ_INSTANTIATE_POSTGRES_TEST(AnalysedWritesTest);

} // namespace wj::personnel::test
