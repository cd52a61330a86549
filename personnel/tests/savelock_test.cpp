/*
 * Saves the same new person from one login while a second login holds or has released the
 * SYSLOCK11 task. The fixture seeds a category, a department and a person category, and saveOn
 * runs a fresh card through open and save under the given login's lock. After every attempt the
 * test counts the lock rows in the database, so a lock left behind shows up at once.
 */
#include "personnel/personcard.h"
#include "personnel/schema.h"
#include "platform/portal/portallogin.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"

namespace wj::personnel::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Two workstations of the portal; the account's payroll tables beside its system tables.
class SaveLockTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // seeding would otherwise carry on.
        if (IsSkipped() || HasFatalFailure())
            return;
        wj::test::PayrollMonthBuilder b(db());
        b.category(u"001"_s).lastClosed(2024, 2).month(2024, 3);
        b.department(u"01"_s, u"办公室"_s).personCategory(1, u"工人"_s);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
    }

    int locks() { return count(u"SELECT count(*) FROM UA_TaskLog WHERE cFunction_Id = 'SYSLOCK11'"_s); }
    int persons() { return db().scalar(u"SELECT count(*) FROM WA_psn"_s).valueOr().toInt(); }

    // The entry is the same on every call, so once number 0001 has been saved a further call is
    // the duplicate case.
    PersonCard::SaveResult saveOn(portal::PortalLogin& login)
    {
        CardContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2024;
        c.period = 3;
        c.bizDate = QDate(2024, 3, 15);
        c.psnLen = 4;
        PersonStore store(db());
        PersonCard card(store, c, CardMode::Add);
        EXPECT_TRUE(card.open().ok());
        CardEntry e;
        e.number = u"0001"_s;
        e.name = u"张三"_s;
        e.deptCode = u"01"_s;
        e.gradeId = 1;
        PortalSaveLock lock(login);
        return card.save(e, lock);
    }
};

TEST_P(SaveLockTest, LockHeldByAnotherRunRefusesAndLeavesNothing)
{
    auto here = loginAt(u"PC-A"_s, u"clerk"_s);
    auto there = loginAt(u"PC-B"_s, u"boss"_s);
    ASSERT_TRUE(there->Task(portal::PortalLogin::TaskBegin, u"SYSLOCK11"_s));

    const PersonCard::SaveResult refused = saveOn(*here);
    EXPECT_FALSE(refused.saved);
    ASSERT_TRUE(refused.message);
    EXPECT_EQ(refused.message->text, u"数据存盘失败，请稍后再试。  "_s);
    EXPECT_EQ(refused.message->title, u"工资管理"_s);
    EXPECT_EQ(persons(), 0);
    EXPECT_EQ(locks(), 1); // the other run's, nothing of this one

    ASSERT_TRUE(there->Task(portal::PortalLogin::TaskEnd, u"SYSLOCK11"_s));
    ASSERT_TRUE(saveOn(*here).saved);
    EXPECT_EQ(persons(), 1);
    EXPECT_EQ(locks(), 0);

    // A failed save releases the lock too.
    const PersonCard::SaveResult duplicate = saveOn(*here);
    EXPECT_FALSE(duplicate.saved);
    EXPECT_EQ(locks(), 0);
    // Counts by station and not by function, so a leftover row of PC-A under another function
    // would fail here too.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_TaskLog WHERE cStation = 'PC-A'"_s), 0);
}

WJ_INSTANTIATE_DB_TEST(SaveLockTest);

} // namespace
} // namespace wj::personnel::test
