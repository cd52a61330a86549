#pragma once

// A benchmark's month as the clerk leaves it before booking, paying out or
// closing it: calculated by the module's calculation with the month's tax
// rule, then summed by its summing, as a clerk's month is. Every such step
// asks the month's gate first and refuses a month that is not; and what a
// calculation and a summing leave (the totals, small change and tax, the
// summary rows, the statistics they gather) is what those steps then read.
#include "payroll/calcengine.h"
#include "payroll/calcscenario.h"
#include "payroll/monthgate.h"
#include "platform/db/suitedatabase.h"
#include "shell/calcstate.h"
#include "tax/calcrule.h"

#include <QString>

namespace wj::bench {

// The totals' formulas of a category that has none: without any, the
// calculation would make them of every item, longer than a formula may be.
// Over the builder's first three items, every person's net pay above zero.
inline QString giveTotalsFormulas(db::SuiteDatabase& db, const QString& category)
{
    using namespace Qt::Literals::StringLiterals;
    const Result<bool> has = db.exists(u"SELECT 1 FROM WA_Formula WHERE cWjGradeNum = ?"_s, {category});
    if (!has.ok())
        return has.error().text();
    if (*has)
        return {};
    int order = 0;
    for (const auto& [id, text] : {std::pair{1, u"项目1+项目2"_s}, std::pair{2, u"项目3*0.1"_s},
                                   std::pair{3, u"应发合计-扣款合计"_s}})
        if (!db.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                        "VALUES (?, ?, ?, ?)"_s,
                        {category, id, text, order++}))
            return db.lastError();
    return {};
}

// The failure's text; empty once the month is calculated, summed and vouched for.
inline QString vouchMonth(db::SuiteDatabase& db, const QString& category, int month, int year)
{
    using namespace Qt::Literals::StringLiterals;
    // The marks' rows as a category's set-up makes them.
    if (const Status seeded = shell::seedCalcState(db, category); !seeded.ok())
        return seeded.error().text();
    if (const QString given = giveTotalsFormulas(db, category); !given.isEmpty())
        return given;
    tax::registerCalculationRule();
    payroll::CalcEngine::Settings settings;
    settings.category = category;
    settings.month = month;
    settings.taxRule = payroll::taxRuleFor(db, {category, month});
    if (const payroll::CalcResult calculated = payroll::CalcEngine(db, settings).CalculateByFormulas(); !calculated)
        return calculated.message ? calculated.message->text : u"the calculation failed"_s;
    payroll::CalcScenario summed;
    summed.category = category;
    summed.month = month;
    summed.year = year;
    if (const Status s = payroll::sumScenario(db, summed); !s.ok())
        return s.error().text();
    const Result<payroll::MonthVerdict> verdict = payroll::monthVerdict(db, {category, month, year});
    if (!verdict.ok())
        return verdict.error().text();
    return *verdict == payroll::MonthVerdict::Vouched ? QString() : payroll::monthRefusalText(*verdict, category);
}

} // namespace wj::bench
