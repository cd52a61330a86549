#pragma once

#include "payroll/calcstore.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// What the operator is told when a run refuses or fails; the caller shows it.
struct CalcMessage
{
    enum class Icon
    {
        Error,
        Warning,
        Information
    };
    Icon icon = Icon::Error;
    QString title;
    QString text;
};

struct CalcResult
{
    bool ok = false;
    std::optional<CalcMessage> message; // set whenever ok is false
    // The run reached every active row of the month and marked it calculated.
    bool monthCalculated = false;
    explicit operator bool() const { return ok; }
};

// The month's calculation of one category: the formulas in calculation order,
// withheld tax, small change and the overflow check, in one pass in process
// over the rows of the run and one transaction. Whole month, one person and
// the data check are the same steps over different rows, so every path and
// both backends store the same values.
//
// Each formula sees what the formulas before it stored, its own item
// included; a result is stored as its column stores it, rounded once to the
// item's decimals half away from zero, and read back so by the later ones.
class CalcEngine
{
public:
    struct Settings
    {
        QString category; // cWjGradeNum
        int month = 0;    // giMonth
        // What year(), month() and day() read: the computer's date.
        QDate today = QDate::currentDate();
        // The month's income-tax rule, asked for only when the category
        // withholds tax: its refusal stops the run before anything changes.
        std::function<shell::MonthTaxRule()> taxRule;
        // 0 to 100: the first half for the formulas, the second for the tax.
        std::function<void(int)> progress;
    };

    CalcEngine(db::SuiteDatabase& db, Settings settings);

    // The whole month when person is empty, otherwise that person's active
    // row. A run that succeeds leaves the month unsummed, in its own
    // transaction; a month run also marks it calculated, with the record of
    // what it calculated with.
    CalcResult CalculateByFormulas(const QString& person = {});
    // The data check: the rows of the listed persons, computed as the month
    // computes them; when it succeeds the month is unsummed, and calculated
    // only when the list reached every active row of the month (a check
    // under a filter leaves the mark as it was, and its result says so).
    CalcResult CalculateRows(const QStringList& persons);
    // What the data check says when it left out an active row of the month.
    static CalcMessage partialCheckNotice();

    enum class Defaults
    {
        Stored,
        NoItems, // neither additions nor deductions
        TooLong, // a sum of 256 bytes or more
    };
    // The three default formulas of the totals, in the caller's transaction;
    // an Error when the database refused.
    Result<Defaults> MakeDefaultFormulas();

    // Each number item's largest and smallest value in a category's month, by item id.
    using ItemExtremes = QHash<int, std::pair<money::Decimal, money::Decimal>>;
    // The overflow check of a category's month computed elsewhere (the
    // category summary '998'): each number item by its largest and smallest
    // value against its width. Nothing when every item fits. known: the
    // extremes of the rows as the caller just wrote them, exactly as they read
    // back; when it holds every number item, the rows are not read again.
    static std::optional<CalcMessage> CheckItemOverflow(db::SuiteDatabase& db, const QString& category, int month,
                                                        const ItemExtremes& known = {});

private:
    CalcResult run(const CalcRowSet& rows);

    db::SuiteDatabase& m_db;
    Settings m_settings;
};

// What the month's income-tax rule is built for; the category's currency and
// how it converts are read from the tables when the rule is built.
struct TaxRuleRequest
{
    QString category; // cWjGradeNum
    int month = 0;    // the business month
};
// The income-tax subsystem registers how it builds the rule at start-up, so
// that callers outside a window (the calculation program) reach it too.
using TaxRuleFactory = std::function<shell::MonthTaxRule(db::SuiteDatabase&, const TaxRuleRequest&)>;
void setTaxRuleFactory(TaxRuleFactory factory);
// The rule of the request, built when asked; empty when nothing is registered.
std::function<shell::MonthTaxRule()> taxRuleFor(db::SuiteDatabase& db, const TaxRuleRequest& request);

// The limit of a number item: (length − 1 − decimals) nines, then decimals nines
// after the point (length 10 with 2 decimals: 9999999.99). Nothing for a length
// or decimals the calculation cannot hold: it counts an item's extremes in whole
// units of its last decimal, 18 digits at most.
std::optional<money::Decimal> itemLimit(int length, int decimals);

} // namespace wj::payroll
