#include "personnel/batchadd.h"
#include "personnel/personfilestore.h"
#include "personnel/psncopystore.h"
#include "personnel/psnreplacestore.h"
#include "personnel/tests/personnelfixture.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::personnel::test {

// Every personnel write that changes the month's rows, their departments,
// categories or pay flags: March is calculated and summed before it.
class MonthMarksTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 2);
    }

    // The card's save of 0001 张三 as read, changed by edit.
    Status card(const std::function<void(PersonRecord&)>& edit)
    {
        PersonStore store(db());
        Result<PersonRecord> p = store.read(u"001"_s, 3, u"0001"_s, u"张三"_s);
        if (!p.ok())
            return p.error();
        PersonSave s;
        s.category = u"001"_s;
        s.month = 3;
        s.accYear = 2025;
        s.period = 3;
        s.storedNumber = u"0001"_s;
        s.storedName = u"张三"_s;
        s.person = p.value();
        edit(s.person);
        const SaveOutcome out = store.save(s);
        if (out.kind != SaveOutcome::Kind::Saved)
            return Error::database(out.reason);
        return {};
    }

    // Whether 0001 张三's March row has the flag set.
    int flagOf0001(const QString& column)
    {
        return count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = '0001'"
                     " AND COALESCE("_s
                     + column + u", 0) <> 0"_s);
    }
    int marchRowsOf(const QString& number)
    {
        return count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = ?"_s,
                     {number});
    }
};

TEST_P(MonthMarksTest, EveryWriteOfTheMonthsRowsClearsItsMarksWithTheWrite)
{
    struct Case
    {
        const char* writer;
        std::function<Status()> write;
        std::function<bool()> kept; // the write is there
        bool clears;
    };
    const Case cases[] = {
        {"card: new person",
         [&] {
             PersonSave s;
             s.add = true;
             s.category = u"001"_s;
             s.month = 3;
             s.accYear = 2025;
             s.period = 3;
             s.person.number = u"0005"_s;
             s.person.name = u"孙五"_s;
             s.person.deptCode = u"02"_s;
             s.person.gradeId = 2;
             const SaveOutcome out = PersonStore(db()).save(s);
             return out.kind == SaveOutcome::Kind::Saved ? Status() : Status(Error::database(out.reason));
         },
         [&] { return marchRowsOf(u"0005"_s) == 1; }, true},
        {"card: pay stopped", [&] { return card([](PersonRecord& p) { p.stopped = true; }); },
         [&] { return flagOf0001(u"bTFBZ"_s) == 1; }, true},
        {"card: transferred out", [&] { return card([](PersonRecord& p) { p.transferred = true; }); },
         [&] { return flagOf0001(u"bDCBZ"_s) == 1; }, true},
        {"card: department", [&] { return card([](PersonRecord& p) { p.deptCode = u"02"_s; }); },
         [&] {
             return count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = '0001' AND cDept_Num = '02'"_s)
                 == 1;
         },
         true},
        // The memo is no part of the month's figures: the month stays vouched for.
        {"card: memo only", [&] { return card([](PersonRecord& p) { p.memo = u"新备注"_s; }); },
         [&] { return count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0001' AND cMemo = '新备注'"_s) == 1; },
         false},
        {"batch addition",
         [&] {
             BatchContext c;
             c.category = u"001"_s;
             c.accYear = 2025;
             c.month = 3;
             c.psnLen = 4;
             BatchRow row;
             row.code = u"0006"_s;
             row.name = u"周一"_s;
             row.deptCode = u"01"_s;
             return BatchStore(db()).insert(c, row, 1, {});
         },
         [&] { return marchRowsOf(u"0006"_s) == 1; }, true},
        {"import: new person",
         [&] {
             FileWrite w;
             w.add = true;
             w.number = u"0007"_s;
             w.name = u"吴七"_s;
             w.deptCode = u"01"_s;
             w.gradeId = 1;
             return PersonFileStore(db()).write(FileScope{u"001"_s, 2025, 3, 3, {}}, {w});
         },
         [&] { return marchRowsOf(u"0007"_s) == 1; }, true},
        {"copy from another category",
         [&] {
             CopyPerson p;
             p.psnColumns = {u"cWjGradeNum"_s, u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_num"_s, u"iPsnGrd_id"_s};
             p.psn = {u"002"_s, u"0008"_s, u"郑八"_s, u"01"_s, 1};
             p.month = {u"0008"_s, u"郑八"_s, u"01"_s, 1, 2025, 3, 3, 0, 0, u"01"_s};
             return PsnCopyStore(db()).write(u"001"_s, p, false, false);
         },
         [&] { return marchRowsOf(u"0008"_s) == 1; }, true},
        {"replace: pay stopped",
         [&] { return PsnReplaceStore(db()).write(ListQuery{u"001"_s, 3}, ReplaceTarget::Stopped, 0, 1); },
         [&] { return flagOf0001(u"bTFBZ"_s) == 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
        const Status written = c.write();
        ASSERT_TRUE(written.ok()) << written.error().text().toStdString();
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), c.clears ? u"0 0"_s : u"1 1"_s);
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 2), u"1 1"_s) << "another month is left alone";
    }
}

// The marks go with the write: marks that cannot be cleared keep the write out.
TEST_P(MonthMarksTest, ACardSaveWhoseMarksCannotBeClearedWritesNothing)
{
    refuse(u"UPDATE"_s, u"WA_State"_s);
    EXPECT_FALSE(card([](PersonRecord& p) { p.stopped = true; }).ok());
    EXPECT_EQ(flagOf0001(u"bTFBZ"_s), 0);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s);
}

WJ_INSTANTIATE_DB_TEST(MonthMarksTest);

} // namespace wj::personnel::test
