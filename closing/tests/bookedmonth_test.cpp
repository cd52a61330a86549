// A month whose figures change after its voucher was made is shown and
// refused as changed until the voucher is made again; a month nobody is paid
// in is booked and closed as the empty month it is.

#include "allocation/bookedallocation.h"
#include "allocation/tests/voucherchangefixture.h"
#include "closing/monthend.h"
#include "closing/monthreversal.h"
#include "payroll/monthgate.h"
#include "personnel/personstore.h"
#include "platform/suite/suiteschema.h"
#include "shell/session.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::closing::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using allocation::AllocationGridModel;
using allocation::VoucherMaking;
using allocation::test::saveAll;
using money::Decimal;

const QString kRemake = u"分摊类型[工资分摊]制单后本月工资数据已改变，请先删除（或冲销）原凭证，再重新制单。"_s;

struct Calendar2024 : shell::PeriodCalendar
{
    int periodOfDate(const QDate& d) const override { return d.year() == 2024 ? d.month() : 0; }
    QString periodText(int p) const override { return u"2024.%1"_s.arg(p, 2, 10, QChar(u'0')); }
};

// The fixture's March 2024 open in the category: 办公室 张三 5000.00 and 李四
// 3000.00, 生产部 王五 1000.00 of 基本工资, calculated and summed; type 1
// "工资分摊" 100 % by department.
class BookedMonthTest : public allocation::test::VoucherChangeTest
{
protected:
    void SetUp() override
    {
        VoucherChangeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        threePersons(u"660201"_s);
        allocation::registerBookedCheck();
        ASSERT_OK(suite::ensureVoucherStaging(db()));
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"GL_mend"_s)
                ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
        for (int p = 1; p <= 12; ++p)
            exec(u"INSERT INTO GL_mend (iperiod, bflag, bflag_CA, bflag_FA, bflag_WA) VALUES (?, 0, 0, 0, ?)"_s,
                 {p, p <= 2 ? 1 : 0});
        here = std::make_unique<allocation::test::ChangeWindowElsewhere>(scratch());
        elsewhere = std::make_unique<allocation::test::ChangeWindowElsewhere>(scratch());
        here->calculateAndSum();
        login.moveBusinessDate(QDate(2024, 3, 15), 3, 2024);
        const std::optional<shell::AccountRow> row = shell::readAccountRow(db(), u"001"_s);
        ASSERT_TRUE(row);
        login.gGrade = row->grade;
        login.gGrade.cWjGradeNum = u"001"_s;
        login.gbGradeOpen = true;
        login.gbOnlyGrade = true;
        login.gcLocalCurName = u"人民币"_s;
    }

    void TearDown() override
    {
        here.reset();
        elsewhere.reset();
        VoucherChangeTest::TearDown();
    }

    MonthEndOutcome monthEnd() { return MonthEnd(db(), login, login, calendar, nullptr).run({}); }
    int lastClosed() { return count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s); }

    // 工资分摊 by department, as the detail window reads it.
    void allocate(AllocationGridModel& model) { compute(model, 1, "100", 0); }
    VoucherMaking::Outcome makeAndSave(AllocationGridModel& model)
    {
        notifier.told.clear();
        return make(handOver(model, 1, u"工资分摊"_s, "100", 0), saveAll);
    }
    QString booked()
    {
        return Decimal::fromVariant(
                   db().scalar(u"SELECT sum(yJT_money) FROM WA_WjFT WHERE cRedFlag IS NULL"_s).valueOr())
            .value_or(Decimal())
            .toString(2);
    }

    // The person card's 调出 of each of the three, saved on this workstation.
    void transferEveryone()
    {
        personnel::PersonStore persons(db());
        for (const auto& [number, name] : {std::pair{u"0001"_s, u"张三"_s}, std::pair{u"0002"_s, u"李四"_s},
                                           std::pair{u"0003"_s, u"王五"_s}}) {
            Result<personnel::PersonRecord> p = persons.read(u"001"_s, 3, number, name);
            ASSERT_OK(p);
            personnel::PersonSave s;
            s.category = u"001"_s;
            s.month = 3;
            s.accYear = 2024;
            s.period = 3;
            s.storedNumber = number;
            s.storedName = name;
            s.person = p.value();
            s.person.transferred = true;
            const personnel::SaveOutcome saved = persons.save(s);
            ASSERT_EQ(saved.kind, personnel::SaveOutcome::Kind::Saved) << saved.failure.text().toStdString();
        }
    }

    void changedAfterItsVoucher(bool reversed);
    void everyoneLeaves(bool calculated);

    std::unique_ptr<allocation::test::ChangeWindowElsewhere> here;
    std::unique_ptr<allocation::test::ChangeWindowElsewhere> elsewhere;
    shell::LoginContext login;
    Calendar2024 calendar;
};

// The voucher books 办公室 8,000.00 and 生产部 1,000.00; then 张三's 基本工资
// is saved as 6,000.00, calculated and summed on another workstation.
void BookedMonthTest::changedAfterItsVoucher(bool reversed)
{
    AllocationGridModel model;
    allocate(model);
    ASSERT_EQ(makeAndSave(model), VoucherMaking::Outcome::Shown) << toldTexts().join(u'|').toStdString();
    const QString link = db().scalar(u"SELECT MIN(cPZid) FROM WA_WjFT"_s).valueOr().toString();
    ASSERT_FALSE(link.isEmpty());
    elsewhere->raise(u"0001"_s, u"基本工资"_s, u"6000"_s);

    // 工资分摊 shows 办公室 changed, the voucher's amount beside the month's.
    AllocationGridModel changed;
    allocate(changed);
    EXPECT_EQ(shown(changed.grid()), (QStringList{u"办公室|管理人员|9000.00（8000.00）|660201|221101"_s,
                                                  u"生产部|管理人员|1000.00|660201|221101"_s}));
    const auto colour = [&](int row) { return changed.data(changed.index(row, 2), Qt::BackgroundRole).value<QColor>(); };
    EXPECT_EQ(colour(0), AllocationGridModel::kChangedColor);
    EXPECT_EQ(colour(1), AllocationGridModel::kMadeColor);

    // 制单 and the month-end name the type and say what to do.
    const qint64 links = counter();
    EXPECT_EQ(makeAndSave(changed), VoucherMaking::Outcome::Refused);
    EXPECT_EQ(toldTexts(), QStringList{kRemake});
    EXPECT_EQ(counter(), links);
    const MonthEndOutcome refused = monthEnd();
    EXPECT_EQ(refused.kind, MonthEndOutcome::Kind::Refused);
    EXPECT_EQ(refused.message.text, kRemake);
    EXPECT_EQ(lastClosed(), 2);

    // 删除 (or 冲销) of the voucher: 制单 books the month as it stands, which then closes.
    if (reversed) {
        // Only a voucher posted in the ledger is reversed.
        exec(u"UPDATE GL_accvouch SET cbook = '记账员', ibook = 1 WHERE coutno_id = ?"_s, {link});
        ASSERT_EQ(reverse(link, saveAll), allocation::VoucherReversal::Outcome::Reversed)
            << toldTexts().join(u'|').toStdString();
    } else {
        ASSERT_EQ(remove(link), allocation::VoucherDeletion::Outcome::Deleted) << toldTexts().join(u'|').toStdString();
    }
    AllocationGridModel again;
    allocate(again);
    ASSERT_EQ(makeAndSave(again), VoucherMaking::Outcome::Shown) << toldTexts().join(u'|').toStdString();
    EXPECT_EQ(booked(), u"10000.00"_s);
    EXPECT_EQ(monthEnd().kind, MonthEndOutcome::Kind::Closed);
    EXPECT_EQ(lastClosed(), 3);
}

TEST_P(BookedMonthTest, AMonthChangedAfterItsVoucherIsToldAndClosedOnlyOnTheVoucherDeletedAndMadeAgain)
{
    changedAfterItsVoucher(false);
}

TEST_P(BookedMonthTest, AMonthChangedAfterItsVoucherIsToldAndClosedOnlyOnTheVoucherReversedAndMadeAgain)
{
    changedAfterItsVoucher(true);
}

// Every person 调出 after March was summed: the old summary is no longer the
// month's. 汇总 (after 计算 or without it) empties it, and the month is
// booked and closed as the empty month it is.
void BookedMonthTest::everyoneLeaves(bool calculated)
{
    const shell::MonthScope march{u"001"_s, 3, 2024};
    transferEveryone();
    AllocationGridModel old;
    allocate(old);
    EXPECT_FALSE(payroll::monthVouched(db(), march, notifier));
    EXPECT_EQ(toldTexts(), QStringList{u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s});
    const qint64 links = counter();
    EXPECT_EQ(makeAndSave(old), VoucherMaking::Outcome::Refused);
    expectNothingWritten(links);

    if (calculated) {
        const payroll::CalcResult calc =
            payroll::CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
        ASSERT_TRUE(calc.ok) << (calc.message ? calc.message->text.toStdString() : std::string());
        EXPECT_EQ(monthEnd().kind, MonthEndOutcome::Kind::Refused) << "not summed since";
    }
    here->calculateAndSum();
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjHZB WHERE iMonth = 3"_s), 0) << "the summary reports show nothing";
    notifier.told.clear();
    EXPECT_TRUE(payroll::monthVouched(db(), march, notifier)) << toldTexts().join(u'|').toStdString();
    AllocationGridModel empty;
    allocate(empty);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(monthEnd().kind, MonthEndOutcome::Kind::Closed);
    EXPECT_EQ(lastClosed(), 3);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT"_s), 0);
}

TEST_P(BookedMonthTest, AMonthWhoseEveryPersonLeftIsSummedEmptyAndClosed)
{
    everyoneLeaves(false);
}

TEST_P(BookedMonthTest, AMonthWhoseEveryPersonLeftIsCalculatedThenSummedEmptyAndClosed)
{
    everyoneLeaves(true);
}

// What the reversal asks and tells on the other workstation: yes to every question.
struct Agreeing : ClosingPrompts
{
    bool ask(const QString&) override { return true; }
    void tell(const Message& m) override { told << m.text; }
    QStringList told;
};

// 工资分摊 of March read, then February's month-end reversed on another
// workstation: March's rows are gone, its marks untouched. 制单 of the grid
// read before would book a month that is no longer there; it is refused and
// nothing is written.
TEST_P(BookedMonthTest, AGridReadBeforeTheMonthWasReopenedMakesNoVoucher)
{
    AllocationGridModel model;
    allocate(model);
    ASSERT_EQ(model.rowCount(), 2);
    shell::LoginContext there = login;
    Agreeing prompts;
    ASSERT_EQ(MonthReversal(elsewhere->db(), there, there, calendar, nullptr).confirm(u"001"_s, prompts),
              MonthReversal::Outcome::Reversed)
        << prompts.told.join(u'|').toStdString();
    ASSERT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 3"_s), 0);
    const qint64 links = counter();
    EXPECT_EQ(makeAndSave(model), VoucherMaking::Outcome::Refused);
    EXPECT_EQ(toldTexts(), QStringList{u"本月工资数据已改变，请重新进行工资分摊。"_s});
    expectNothingWritten(links);
}

// A grid of February handed to March's 制单, February's generation equal to
// March's by chance: refused with the month it shows, nothing written.
TEST_P(BookedMonthTest, AGridOfAnotherMonthIsRefusedNamingItsMonth)
{
    AllocationGridModel model;
    allocate(model);
    allocation::AllocationGrid february = model.grid();
    exec(u"UPDATE WA_State SET iGeneration = (SELECT s.iGeneration FROM WA_State s WHERE s.cWjGradeNum = '001'"
         " AND s.iMonth = 3) WHERE cWjGradeNum = '001' AND iMonth = 2"_s);
    const Result<payroll::MonthStamp> read = payroll::monthStamp(db(), {u"001"_s, 2, 2024});
    ASSERT_OK(read);
    ASSERT_EQ(read->generation, model.grid().stamp().generation);
    february.setStamp(*read);
    model.setGrid(std::move(february));
    const qint64 links = counter();
    EXPECT_EQ(makeAndSave(model), VoucherMaking::Outcome::Refused);
    EXPECT_EQ(toldTexts(), QStringList{u"所显示的是2月的工资数据，不是本月（3月）的数据，请重新打开后再试。"_s});
    expectNothingWritten(links);
}

WJ_INSTANTIATE_DB_TEST(BookedMonthTest);

} // namespace
} // namespace wj::closing::test
