/*
 * Checks that a setting changed behind a calculated month reaches a voucher only after the month
 * is calculated and summed again. SetUp() loads the scenario, adds the composition, calculates and
 * sums. The test then applies one change after another and asks the gate and the voucher making at
 * three stages: after the change, after calculating and after summing. The voucher's debit is
 * compared with rowsTotal(), worked out from the stored rows, and with the debit before the
 * change. The steps pass their results on through the database.
 */
#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "allocation/vouchermaking.h"
#include "allocation/voucherscenario.h"
#include "items/itemset.h"
#include "payroll/calcengine.h"
#include "payroll/calcscenario.h"
#include "payroll/monthgate.h"
#include "platform/db/suitedatabase.h"
#include "setup/personcategorystore.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"
#include "tax/calcrule.h"
#include "tax/monthrate.h"
#include "tax/ratetable.h"
#include "tax/taxmonth.h"
#include "testsupport/accountregistries.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::allocation::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

// Both warnings are compared whole, blanks and line breaks included, and are expected alike from
// the gate and from the voucher making.
const QString kNotCalculated =
    u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s;
const QString kNotSummed = u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s;

// March 2024 of category 001, paid in 美元 at 2 (local = foreign × rate), tax
// withheld on 应发合计 (deduction 1000; 10 % to 1000, then 20 % less 100):
// 办公室 张三 5000 and 李四 3000 (干部), 生产部 王五 1000 (工人); 奖金 =
// 基本工资*0.2, 扣款合计 = 代扣税 + 100 for a 经理 (a category nobody is in).
// Type 1 allocates 实发合计 of both departments to 660201 against 221101.
const char* const kScenario = R"json({
 "category": "001", "year": 2024, "month": 3,
 "departments": [{"code": "01", "name": "办公室"}, {"code": "02", "name": "生产部"}],
 "personCategories": [{"id": 1, "name": "干部"}, {"id": 2, "name": "工人"}, {"id": 3, "name": "经理"}],
 "taxWithheld": true, "smallChange": false,
 "currency": {"local": false, "rateMultiply": true, "rate": 2},
 "items": [{"id": 7, "name": "基本工资", "type": "number", "length": 10, "decimals": 2, "prop": 0},
           {"id": 8, "name": "奖金", "type": "number", "length": 10, "decimals": 2, "prop": 0}],
 "formulas": [{"item": 8, "text": "基本工资*0.2"}, {"item": 1, "text": "基本工资+奖金"},
              {"item": 2, "text": "代扣税+iff(人员类别=\"经理\",100,0)"}, {"item": 3, "text": "应发合计-扣款合计"}],
 "tax": {"baseItem": 1, "deduction": 1000, "extraDeduction": 0,
         "brackets": [[0, 1000, 10, 0], [1000, 99999999, 20, 100]]},
 "persons": [{"number": "0001", "name": "张三", "dept": "01", "category": 1, "values": {"基本工资": 5000}},
             {"number": "0002", "name": "李四", "dept": "01", "category": 1, "values": {"基本工资": 3000}},
             {"number": "0003", "name": "王五", "dept": "02", "category": 2, "values": {"基本工资": 1000}}],
 "subjects": [{"code": "660201", "name": "工资", "detail": true, "controlled": false},
              {"code": "221101", "name": "应付工资", "detail": true, "controlled": false}],
 "types": [{"id": 1, "name": "工资分摊", "ratio": 100}],
 "choice": {"types": [1], "departments": ["01", "02"], "style": "departments", "detail": true}
})json";

class Told : public shell::Notifier
{
public:
    void notify(const QString& text, Icon, const QString&) override { texts << text; }
    QStringList texts;
};

// Each setting the month's calculation reads, changed by a path of its own,
// leaves the month uncalculated: 工资分摊's gate and 制单 refuse it until it is
// calculated and summed again, and the voucher then books the new figures.
class VouchedMonthTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp() does not end this one, so it is asked for before the database
        // is used.
        if (IsSkipped())
            return;
        tax::registerCalculationRule();
        QString error;
        const std::optional<VoucherScenario> s = VoucherScenario::fromJson(QByteArray(kScenario), &error);
        ASSERT_TRUE(s) << error.toStdString();
        scenario = *s;
        const shell::ModuleRegistries registries = wj::test::accountRegistries();
        const Status loaded = loadVoucherScenario(db(), registries, scenario);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text().toStdString();
        // Department 01 is paired with person category 1 and 02 with category 2, which is where
        // the scenario's three people sit. The two rows so cover everyone, and rowsTotal() can sum
        // item 3 over the whole month without a filter. A person added outside these pairs would
        // break that equality.
        for (const char* dept : {"01", "02"})
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, "
                                     "iWjItem_id, cDebit, cCreditSide) VALUES ('001', 1, ?, ?, 3, '660201', '221101')"_s,
                                     {QString::fromLatin1(dept), QString::fromLatin1(dept) == u"01"_s ? 1 : 2}));
        ASSERT_TRUE(calculate());
        ASSERT_TRUE(sum());
    }

    shell::MonthScope march() const { return {u"001"_s, 3, 2024}; }

    bool calculate()
    {
        payroll::CalcEngine::Settings settings;
        settings.category = u"001"_s;
        settings.month = 3;
        settings.today = QDate(2024, 3, 20);
        // Fetched anew for each calculation, not kept from SetUp(), so that a case which changed
        // the tax table or its parameters is calculated with the rule as it stands now.
        settings.taxRule = payroll::taxRuleFor(db(), {u"001"_s, 3});
        const payroll::CalcResult r = payroll::CalcEngine(db(), settings).CalculateByFormulas();
        EXPECT_TRUE(r.ok) << (r.message ? r.message->text.toStdString() : std::string());
        return r.ok;
    }
    bool sum()
    {
        const Status summed = payroll::sumScenario(db(), scenario.calc);
        EXPECT_TRUE(summed.ok()) << summed.error().text().toStdString();
        return summed.ok();
    }

    // 工资分摊's gate, as the menu command asks it before the window opens.
    bool gate(QStringList* told)
    {
        // A fresh notifier for each call, so told holds only what this call said and no earlier
        // refusal.
        Told notifier;
        const bool vouched = payroll::monthVouched(db(), march(), notifier);
        *told = notifier.texts;
        return vouched;
    }

    // 制单 of type 1 by department, as the detail window computes and makes it;
    // the dialog saves nothing. The voucher's debit, or nothing when refused.
    std::optional<Decimal> makeVoucher(QStringList* told)
    {
        AllocationStore store(db());
        RunContext context;
        context.grade = u"001"_s;
        context.year = 2024;
        context.businessMonth = 3;
        context.money = u"美元"_s;
        context.localCurrency = u"人民币"_s;
        AllocationRequest request;
        request.typeId = 1;
        request.month = 3;
        request.style = 0;
        request.ratio = Decimal::fromInt(100);
        AllocationGridModel model;
        AllocationRun run(store, context);
        // Expected to be Done even while the month is refused: the allocation itself computes
        // either way, and the refusal has to come from make() below.
        EXPECT_EQ(run.run(request, model), AllocationRun::Outcome::Done) << run.error().text().toStdString();
        VoucherHandOver h;
        // Only the address is handed over, so model has to outlive make().
        h.grid = &model;
        h.typeId = 1;
        h.typeName = u"工资分摊"_s;
        h.ratio = Decimal::fromInt(100);
        h.month = 3;
        h.context = context;
        MakingContext making;
        making.grade = u"001"_s;
        making.accYear = 2024;
        making.businessMonth = making.period = making.datePeriod = 3;
        making.lastMonth = 2;
        making.businessDate = QDate(2024, 3, 15);
        making.operatorName = u"张会计"_s;
        making.money = u"美元"_s;
        making.localCurrency = u"人民币"_s;
        making.mainCaption = u"工资管理"_s;
        VoucherRunState runState;
        runState.self = {u"A"_s, u"甲"_s, 4242, QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
        runState.isLive = [](const QString&) { return true; };
        std::optional<Decimal> debit;
        VoucherMaking::Hooks hooks;
        // The total is taken inside the hook, from the service that make() passes in. When the
        // month is refused the hook is not reached and debit stays empty, which the callers read
        // as the refusal.
        hooks.showVouchers = [&](voucher::VoucherService& service) {
            Decimal total;
            for (int i = 0; i < service.count(); ++i)
                total = total + service.head(i).debit;
            debit = total;
        };
        Told notifier;
        const VoucherMaking::Outcome out = VoucherMaking(store, making, runState, notifier, hooks).make(h);
        *told = notifier.texts;
        EXPECT_EQ(out == VoucherMaking::Outcome::Shown, debit.has_value());
        return debit;
    }

    // What the month's rows pay, in local currency: 实发合计 at the month's
    // rate, multiplied or divided as 美元 converts.
    Decimal rowsTotal()
    {
        // A net of 6000 at rate 2 gives 12000 when bcal is set and 3000 when it is 0. Net, rate
        // and bcal are read again on each call, so the result follows the changes the test makes.
        const Decimal net = Decimal::fromVariant(db().scalar(u"SELECT sum(F_3) FROM WA_WjData WHERE cWjGradeNum = "
                                                             "'001' AND iMonth = 3"_s)
                                                     .valueOr())
                                .value_or(Decimal());
        const Decimal rate = Decimal::fromVariant(db().scalar(u"SELECT iFlat FROM WA_currency WHERE cWjGradeNum = "
                                                              "'001'"_s)
                                                      .valueOr())
                                 .value_or(Decimal());
        const bool multiplies =
            db().scalar(u"SELECT bcal FROM foreigncurrency WHERE cexch_name = '美元'"_s).valueOr().toInt() != 0;
        return (multiplies ? net * rate : net / rate).round(2);
    }

    // 项目设置 of the item list (no category open, the decimals) or of the
    // category (its formulas).
    void itemSetup(bool categoryOpen, const std::function<void(items::ItemSet&)>& edit)
    {
        shell::Grade grade;
        shell::LoginContext login;
        // The flag and the category number go together: with a category open the number is filled
        // in as well, otherwise it keeps its default. The edit has to run between load() and
        // confirm(), which stores it.
        login.gbGradeOpen = categoryOpen;
        if (categoryOpen)
            grade.cWjGradeNum = u"001"_s;
        items::ItemSet set(db(), grade, login);
        ASSERT_TRUE(set.load().ok());
        edit(set);
        const items::ConfirmResult r = set.confirm();
        ASSERT_EQ(r.status, items::ConfirmResult::Status::Saved) << r.error.toStdString();
    }
    void bonusDecimals(int decimals)
    {
        itemSetup(false, [&](items::ItemSet& set) {
            set.editRows([&](QList<items::ItemRow>& rows) {
                for (items::ItemRow& r : rows)
                    if (r.name == u"奖金"_s)
                        r.decimals = decimals;
            });
        });
    }

    VoucherScenario scenario;
};

TEST_P(VouchedMonthTest, ASettingChangedByAnyPathIsBookedOnlyOnceTheMonthIsCalculatedAndSummedAgain)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The changes pile up: nothing is restored between cases, so each starts from the month as the
    // previous one left it. Their order matters, above all for the decimals, which need the
    // fractions that the formula case brings.
    const Case cases[] = {
        {"the tax table (税率表定义)",
         [&] {
             tax::RateTableStore store(db());
             tax::RateTable table = store.load(u"001"_s);
             ASSERT_EQ(table.rows.size(), 2);
             // Only the second bracket's rate moves, from 20 to 25; the deduction of 1000 and the
             // extra one of zero are saved back as the scenario set them.
             table.rows[1].rate = u"25.00"_s;
             ASSERT_EQ(store.save(u"001"_s, table.rows, Decimal::fromInt(1000), Decimal()), QString());
         }},
        {"the tax base item (栏目选择)",
         [&] {
             tax::TaxMonthStore store(db());
             // Item 7 is 基本工资, in place of item 1, 应发合计, so 奖金 leaves the tax base: 张三's falls
             // from 6000 to 5000 before the deduction.
             ASSERT_EQ(store.storeParameters(u"001"_s, u"工资"_s, 7), QString());
         }},
        {"the month's exchange rate (汇率)",
         [&] {
             tax::RateStore store(db());
             const tax::RateMonth month{u"001"_s, u"美元"_s, 2024, 3, 2, u"人民币"_s};
             ASSERT_EQ(tax::MonthRateLogic::confirm(store, month, u"4"_s).kind,
                       tax::MonthRateLogic::Confirmed::Kind::Saved);
         }},
        {"a person category renamed under a formula that names 人员类别 (人员类别设置)",
         [&] {
             setup::PersonCategoryStore store(db());
             // Category 3 gives up the name 经理 first, so that category 1 can take it without two
             // bearing it. The formula still says 经理, and 张三 and 李四, both in category 1, now have
             // the 100 deducted that applied to nobody before.
             ASSERT_TRUE(store.rename(3, u"主管"_s).ok());
             ASSERT_TRUE(store.rename(1, u"经理"_s).ok());
         }},
        {"the deduction by a plain UPDATE of WA_SDS_p",
         [&] { ASSERT_TRUE(db().execute(u"UPDATE WA_SDS_p SET yOutlay = 1500 WHERE cWjGradeNum = '001'"_s)); }},
        {"how 美元 converts, by a plain UPDATE of foreigncurrency",
         [&] { ASSERT_TRUE(db().execute(u"UPDATE foreigncurrency SET bcal = 0 WHERE cexch_name = '美元'"_s)); }},
        {"美元 the local currency, by a plain UPDATE of foreigncurrency",
         [&] {
             // The CASE writes every row of the table, so 美元 alone is marked and any currency
             // marked before loses it.
             ASSERT_TRUE(db().execute(u"UPDATE foreigncurrency SET iotherused = CASE WHEN cexch_name = '美元' THEN -1 "
                                      "ELSE 0 END"_s));
         }},
        {"a formula (项目设置)",
         [&] {
             // The factor gives 奖金 fractions: 5000 * 0.2501 is 1250.50, 3000 gives 750.30 and 1000
             // gives 250.10. The next case, with no decimals, has those to round off; a factor of
             // 0.2 would leave whole numbers and an unchanged total.
             itemSetup(true, [](items::ItemSet& set) {
                 set.editFormulas([](QList<items::FormulaRow>& formulas) {
                     for (items::FormulaRow& f : formulas)
                         if (f.name == u"奖金"_s)
                             f.formula = u"基本工资*0.2501"_s;
                 });
             });
         }},
        {"fewer decimals of 奖金 (项目设置, no category open)", [&] { bonusDecimals(0); }},
        {"more decimals of 奖金 (项目设置, no category open)", [&] { bonusDecimals(4); }},
        {"small change in tens (选项)",
         [&] { ASSERT_TRUE(db().execute(u"UPDATE WA_account SET bInteger = 1, iInteger_DW = 1 WHERE cWjGradeNum = '001'"_s)); }},
    };
    QStringList told;
    ASSERT_TRUE(gate(&told));
    std::optional<Decimal> before = makeVoucher(&told);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->toString(2), rowsTotal().toString(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // An ASSERT inside a change returns only from that lambda or helper, so a failed change is
        // caught here, before the gate is judged on it.
        ASSERT_FALSE(HasFatalFailure());

        // The month was calculated and summed until now, so the change alone closes the gate, and
        // the warning is the one for calculating, not for summing.
        EXPECT_FALSE(gate(&told));
        EXPECT_EQ(told, QStringList{kNotCalculated});
        EXPECT_FALSE(makeVoucher(&told));
        EXPECT_EQ(told, QStringList{kNotCalculated});

        // Calculating alone does not open the gate: the earlier sum no longer counts, and the
        // warning moves on to the summing.
        ASSERT_TRUE(calculate());
        EXPECT_FALSE(gate(&told));
        EXPECT_EQ(told, QStringList{kNotSummed});
        EXPECT_FALSE(makeVoucher(&told));
        EXPECT_EQ(told, QStringList{kNotSummed});

        ASSERT_TRUE(sum());
        EXPECT_TRUE(gate(&told));
        const std::optional<Decimal> after = makeVoucher(&told);
        ASSERT_TRUE(after) << told.join(u'|').toStdString();
        EXPECT_EQ(after->toString(2), rowsTotal().toString(2)) << "the voucher books the month as calculated now";
        EXPECT_NE(after->toString(2), before->toString(2)) << "the setting changed the month's figures";
        // The next case is compared with this voucher, not with the first one, so a later change
        // may bring back an earlier total without failing.
        before = after;
    }
    const Result<db::Rows> written = db().rows(u"SELECT count(*) FROM WA_WjFT"_s);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->first().value(0).toInt(), 0) << "no voucher was saved, no refused one left rows";
}

WJ_INSTANTIATE_DB_TEST(VouchedMonthTest);

} // namespace
} // namespace wj::allocation::test
