// Formulas per second through the checker + evaluator (the one-person paths),
// on a category of 60 formulas.
#include "platform/formula/evaluator.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::formula;

namespace {

constexpr int FormulaCount = 60;
// The generated items take the ids 100 to 159, clear of the fixed items 7 and 11.
constexpr int FirstItem = 100;

QString item(int k)
{
    return u"项目"_s + QString::number(k);
}

struct Category
{
    FormulaContext context;
    QStringList formulas;
    PayrollRow row;
};

// Shapes the payroll categories use: sums of items, rates, conditions on the person
// category and the department, rounding, a text item read as a number.
const Category& category()
{
    // Built once, on first use. Both benchmarks call categoryWorks before their loop, so this work
    // is never timed.
    static const Category c = [] {
        QList<ItemDef> items{{7, u"基本工资"_s}, {11, u"备注"_s, ItemKind::Text, 0}};
        for (int k = 0; k < FormulaCount; ++k)
            items.append({FirstItem + k, item(k)});
        Category out{FormulaContext(items, {{1, u"干部"_s}, {2, u"工人"_s}},
                                    {{u"0101"_s, u"销售一部"_s}, {u"0102"_s, u"销售二部"_s}}),
                     {},
                     {}};
        for (int k = 0; k < FormulaCount; ++k) {
            // Operands are earlier items, and the first few formulas fall back on 基本工资. For k = 4
            // they are 项目3, 项目2 and 项目2.
            const QString a = k > 0 ? item(k - 1) : u"基本工资"_s;
            const QString b = k > 1 ? item(k - 2) : u"基本工资"_s;
            const QString d = k > 2 ? item(k / 2) : u"基本工资"_s;
            QString f;
            // Six shapes in turn, ten formulas of each.
            switch (k % 6) {
            case 0:
                f = a + u"+"_s + b + u"*0.5-"_s + d;
                break;
            case 1:
                f = u"iff(人员类别=\"工人\",200,"_s + a + u"*0.1)"_s;
                break;
            // The comparison is strict: for k = 2, 项目0 is exactly 1000 and adds nothing, giving
            // 83; for k = 8, 项目6 is 1225 and adds 50 to 101.
            case 2:
                f = u"round("_s + a + u"*0.08,2)+iff(部门=\"销售二部\" and "_s + b + u">1000,50,0)"_s;
                break;
            // Only k = 57 passes 3000: 项目56 is 3100, giving 20, plus int(3062.5/7) = 437.
            case 3:
                f = u"iff("_s + a + u">3000,("_s + a + u"-3000)*0.2,0)+int("_s + b + u"/7)"_s;
                break;
            // The iff keeps a zero divisor from being divided by. For k = 4 the result is 37.5 +
            // 1112.5/1075, about 38.53.
            case 4:
                f = u"abs("_s + a + u"-"_s + b + u")+iff("_s + d + u"<>0,"_s + a + u"/"_s + d + u",0)"_s;
                break;
            // The row's 备注 is 125号, so the first three characters read as 125.
            case 5:
                f = u"iff(len(trim(备注))>0,val(substr(备注,1,3)),"_s + a + u")+year()"_s;
                break;
            }
            out.formulas << f;
        }
        // Every operand has a fixed value here and no result is written back, so the formulas can
        // run in any order and each pass does the same work.
        out.row.items.insert(7, 3456.78);
        out.row.items.insert(11, u"125号"_s);
        for (int k = 0; k < FormulaCount; ++k)
            out.row.items.insert(FirstItem + k, 1000.0 + 37.5 * k);
        out.row.personCategoryId = 2;
        out.row.departmentCode = u"0102"_s;
        return out;
    }();
    return c;
}

std::vector<Formula> checkedCategory()
{
    std::vector<Formula> out;
    for (const QString& text : category().formulas)
        out.push_back(Formula::check(text, category().context));
    return out;
}

// Figures over formulas that fail would measure the error paths: refuse to run then.
bool categoryWorks(benchmark::State& state)
{
    for (const Formula& f : checkedCategory()) {
        const Evaluation v = evaluate(f, category().row);
        if (!f.isValid() || !v) {
            // An invalid formula reports the checker's error, which comes before whatever
            // evaluating it gave.
            const FormulaError& error = !f.isValid() ? f.error() : v.error;
            state.SkipWithError(QString(f.text() + u": "_s + error.describe()).toStdString().c_str());
            return false;
        }
    }
    return true;
}

void BM_CheckAndEvaluate(benchmark::State& state)
{
    if (!categoryWorks(state))
        return;
    const Category& c = category();
    // Read once before the loop, so the clock call is not timed and all formulas see the same
    // date.
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        for (const QString& text : c.formulas) {
            const Formula f = Formula::check(text, c.context);
            // The result is not used otherwise; without this the compiler could drop the
            // evaluation.
            benchmark::DoNotOptimize(evaluate(f, c.row, today));
        }
    }
    // Each iteration runs the whole category, so the rate is in formulas, not passes.
    state.SetItemsProcessed(state.iterations() * FormulaCount);
}
BENCHMARK(BM_CheckAndEvaluate);

// The same without the checking, to show what parsing costs.
void BM_EvaluateChecked(benchmark::State& state)
{
    if (!categoryWorks(state))
        return;
    // Checked before the loop, so only evaluation is timed; the gap to BM_CheckAndEvaluate is the
    // price of checking.
    const std::vector<Formula> formulas = checkedCategory();
    const QDate today = QDate::currentDate();
    for (auto _ : state)
        for (const Formula& f : formulas)
            benchmark::DoNotOptimize(evaluate(f, category().row, today));
    state.SetItemsProcessed(state.iterations() * FormulaCount);
}
BENCHMARK(BM_EvaluateChecked);

} // namespace

BENCHMARK_MAIN();
