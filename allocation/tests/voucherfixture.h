#pragma once

#include "allocation/tests/allocationfixture.h"
#include "allocation/vouchermaking.h"
#include "allocation/voucherstore.h"
#include "payroll/calcengine.h"
#include "payroll/cellwriter.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthsummary.h"
#include "platform/voucher/voucherservice.h"
#include "shell/notifier.h"
#include "testsupport/ledgerbuilder.h"
#include "testsupport/monthmarks.h"

#include <functional>

namespace wj::allocation::test {

// What the operator was told.
struct Told
{
    QString text;
    shell::Notifier::Icon icon = shell::Notifier::Icon::Information;
    QString title;
};

class TellingNotifier : public shell::Notifier
{
public:
    void notify(const QString& text, Icon icon, const QString& title) override { told.append({text, icon, title}); }
    QList<Told> told;
};

// 工资变动 of March 2024 on a workstation of its own: a connection of its own
// to the test's database, and the window's own steps over it.
class ChangeWindowElsewhere
{
public:
    explicit ChangeWindowElsewhere(const wj::test::ScratchDatabase& scratch)
    {
        EXPECT_TRUE(scratch.open(m_db)) << m_db.lastError().toStdString();
        m_month.category = u"001"_s;
        m_month.month = 3;
        m_month.accYear = 2024;
        m_month.lastMonth = 2;
        m_month.lastYear = 2024;
    }

    db::SuiteDatabase& db() { return m_db; }

    // A cell saved as the window saves it.
    void save(const QString& person, const QString& item, const QString& value)
    {
        payroll::ChangeWindowData data(m_db, m_month);
        ASSERT_OK(data.OpenWindowData());
        const payroll::CellWriter::Result saved = payroll::CellWriter(data).SaveNumberValue(item, value, person);
        ASSERT_TRUE(saved.saved()) << saved.message.toStdString();
    }
    // 计算, then 汇总.
    void calculateAndSum()
    {
        const payroll::CalcResult calc =
            payroll::CalcEngine(m_db, {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
        ASSERT_TRUE(calc.ok) << (calc.message ? calc.message->text.toStdString() : std::string());
        payroll::ChangeWindowData data(m_db, m_month);
        ASSERT_OK(data.OpenWindowData());
        payroll::MonthSummary sum(m_db, m_month, nullptr);
        const payroll::MonthSummary::Outcome summed = sum.DoSum(data.items());
        ASSERT_TRUE(summed == payroll::MonthSummary::Outcome::Summed || summed == payroll::MonthSummary::Outcome::NoRows)
            << sum.error().toStdString();
    }
    // The save, 计算 and 汇总 that change what the month pays.
    void raise(const QString& person, const QString& item, const QString& value)
    {
        save(person, item, value);
        calculateAndSum();
    }

private:
    db::SuiteDatabase m_db;
    payroll::ChangeWindowContext m_month;
};

// Voucher making over the fixture's category: business date 2024-03-15 in
// period 3, the demo subjects with their auxiliary accounting (660201 and
// 510101... by department, 510102 without any, 221101 by person), run "A" on
// workstation "甲".
class VoucherTest : public AllocationTest
{
protected:
    void SetUp() override
    {
        AllocationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Code (ccode, ccode_name, bend, bperson, bcus, bsup, bitem, bdept) VALUES "
             "('660201', '管理费用-工资', 1, 0, 0, 0, 0, 1), ('510101', '制造费用-工资', 1, 0, 0, 0, 0, 0), "
             "('500101', '直接人工', 1, 0, 0, 0, 1, 0), ('221101', '应付工资', 1, 1, 0, 0, 0, 0), "
             "('221102', '应付福利费', 1, 0, 0, 0, 0, 0)"_s);
        run.self = {u"A"_s, u"甲"_s, 4242, QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
        run.isLive = [this](const QString& id) { return liveRuns.contains(id) || unknownRuns.contains(id); };
        // Calculated and summed before any grid is read of it.
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    }

    // The three persons of the fixture: 01 办公室 张三 5000.00 and
    // 李四 3000.00, 02 生产部 王五 1000.00, category 1, 基本工资; type 1
    // "工资分摊" 100 % composed with the debit given and credit 221101.
    void threePersons(const QString& debit)
    {
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 5000}})
            .person(u"0002"_s, u"李四"_s, u"01"_s, 1, {{u"基本工资"_s, 3000}})
            .person(u"0003"_s, u"王五"_s, u"02"_s, 1, {{u"基本工资"_s, 1000}});
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        type(1, u"工资分摊"_s, "100");
        compose(1, u"01"_s, 1, 7, debit, u"221101"_s);
        compose(1, u"02"_s, 1, 7, debit, u"221101"_s);
        remember(u"BM01"_s);
        remember(u"BM02"_s);
    }

    MakingContext making() const
    {
        MakingContext c;
        c.grade = u"001"_s;
        c.accYear = 2024;
        c.businessMonth = 3;
        c.lastMonth = 2;
        c.period = 3;
        c.datePeriod = 3;
        c.businessDate = QDate(2024, 3, 15);
        c.operatorName = u"张会计"_s;
        c.money = money;
        c.localCurrency = u"人民币"_s;
        c.mainCaption = u"工资管理系统"_s;
        return c;
    }

    // The type's grid as the detail window computes it.
    void compute(AllocationGridModel& model, int typeId, const char* ratio, int style = 1, bool detail = true)
    {
        AllocationRun allocation(store, context());
        ASSERT_EQ(allocation.run(request(typeId, ratio, style, detail), model), AllocationRun::Outcome::Done)
            << allocation.error().text().toStdString();
    }

    VoucherHandOver handOver(AllocationGridModel& model, int typeId, const QString& name, const char* ratio,
                             int style = 1, bool merge = false)
    {
        VoucherHandOver h;
        h.grid = &model;
        h.typeId = typeId;
        h.typeName = name;
        h.ratio = dec(ratio);
        h.month = 3;
        h.style = style;
        h.detail = true;
        h.merge = merge;
        h.context = context();
        return h;
    }

    // Makes the vouchers; in the dialog the staged lines are read, then
    // inDialog acts (saves some, say).
    // The month is calculated and summed as its rows and settings stand: these
    // tests make vouchers, the month's gate has tests of its own. Marks that
    // stand so already stay, with the generation the grid was read at.
    VoucherMaking::Outcome make(const VoucherHandOver& h,
                                const std::function<void(voucher::VoucherService&)>& inDialog = {})
    {
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        staged.clear();
        dialogs = 0;
        VoucherMaking::Hooks hooks;
        hooks.loadRate = loadRate;
        hooks.showVouchers = [&](voucher::VoucherService& service) {
            ++dialogs;
            staged = stagedLines();
            if (inDialog)
                inDialog(service);
        };
        VoucherMaking making(store, this->making(), run, notifier, hooks);
        const VoucherMaking::Outcome out = h.batch ? making.batch(h) : making.make(h);
        lastWritten = making.lastWritten();
        return out;
    }

    // A grid of type 1 built here rather than read from the month, taken as
    // read from the month and the type's composition as they stand now.
    AllocationGrid stamped(AllocationGrid grid)
    {
        grid.setStamp(payroll::monthStamp(db(), {u"001"_s, 3, 2024}).valueOr({}));
        grid.setComposition(store.typeComposition(u"001"_s, 1).valueOr({}));
        return grid;
    }

    // "inid side amount department person digest" per staged line, by voucher.
    QStringList stagedLines()
    {
        QStringList out;
        const Result<db::Rows> rows =
            db().rows(u"SELECT coutno_id, inid, md, mc, cDept_ID, cPerson_ID, cdigest FROM VoucherStaging "
                      "WHERE coutsysname = 'WA' ORDER BY length(coutno_id), coutno_id, inid"_s);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        for (const auto& r : rows.valueOr()) {
            const bool debit = !r[2].isNull();
            const Decimal amount = Decimal::fromVariant(debit ? r[2] : r[3]).value_or(Decimal());
            out << u"%1 %2 %3 %4 %5 %6"_s.arg(r[1].toString(), debit ? u"D"_s : u"C"_s, amount.toString(2),
                                               r[4].isNull() ? u"-"_s : r[4].toString(),
                                               r[5].isNull() ? u"-"_s : r[5].toString(), r[6].toString());
        }
        return out;
    }

    // The database refuses every deletion from the table, with the reason.
    // Test texts only: a trigger body takes no bound values.
    void refuseDeleting(const QString& table, const QString& reason)
    {
        if (isSqlite()) {
            exec(u"CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, '%2'); END"_s.arg(table,
                                                                                                           reason));
            return;
        }
        exec(u"CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%1'; END $$ "
             "LANGUAGE plpgsql"_s.arg(reason));
        exec(u"CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_delete()"_s.arg(
            table));
    }

    int count(const QString& sql, const QVariantList& params = {})
    {
        const Result<QVariant> n = db().scalar(sql, params);
        EXPECT_TRUE(n.ok()) << sql.toStdString() << ": " << n.error().text().toStdString();
        return n.valueOr(-1).toInt();
    }
    qint64 counter() { return db().scalar(u"SELECT iLast FROM WA_FTLinkSeq"_s).valueOr(-1).toLongLong(); }
    // Nothing of a voucher run stays: no rows, no pending link, no staged line.
    void expectNothingWritten(qint64 counterBefore)
    {
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT"_s), 0);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
        EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging"_s), 0);
        EXPECT_EQ(counter(), counterBefore);
        EXPECT_EQ(dialogs, 0);
    }
    QStringList toldTexts() const
    {
        QStringList out;
        for (const Told& t : notifier.told)
            out << t.text;
        return out;
    }

    AllocationStore store{db()};
    VoucherStore vouchers{db()};
    VoucherRunState run;
    QSet<QString> liveRuns;
    // Runs the system database cannot tell of: the portal answers them live.
    QSet<QString> unknownRuns;
    TellingNotifier notifier;
    std::function<Decimal()> loadRate;
    QString money = u"人民币 RMB"_s;
    QStringList staged;
    int dialogs = 0;
    std::optional<int> lastWritten;
};

// Saves every voucher of the dialog.
inline void saveAll(voucher::VoucherService& service)
{
    for (int i = 0; i < service.count(); ++i)
        service.save(i);
}

} // namespace wj::allocation::test
