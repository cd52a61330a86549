#pragma once

#include "platform/core/result.h"
#include "platform/money/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::payroll {

// How a scenario is calculated: the whole month, one person at a time (every
// active person in person-number order), or the data check.
enum class CalcMode
{
    Month,
    Person,
    Check
};

// One month of one category described in JSON, for end-to-end checks of the
// calculation: the account's tables are made through the migrators and filled
// with the scenario, the calculation runs, and the stored values come out as CSV.
struct CalcScenario
{
    struct Item
    {
        int id = 0;
        QString name;
        bool number = true;
        int length = 10;
        int decimals = 2;
        int prop = 2;
    };
    struct Formula
    {
        int item = 0;
        QString text;
    };
    struct Person
    {
        QString number;
        QString name;
        QString dept;
        int category = 0;
        bool taxed = true;
        bool foreign = false;
        bool stopped = false;
        bool transferred = false;
        // By item name; a Null value is an invalid QVariant, a number a
        // decimal text, a text as it is.
        QList<std::pair<QString, QVariant>> values;
    };
    struct Bracket
    {
        money::Decimal lower, upper, rate, quick;
    };

    QString category = QStringLiteral("001");
    int year = 0;
    int month = 0;
    bool taxWithheld = false;
    bool smallChange = false;
    int smallChangeUnit = 0;
    bool localCurrency = true;
    bool rateMultiply = false;
    std::optional<money::Decimal> rate;
    QList<std::pair<QString, QString>> departments; // code, name
    QList<std::pair<int, QString>> personCategories;
    QList<Item> items;
    QList<Formula> formulas;
    bool taxGiven = false;
    int taxBaseItem = 3;
    money::Decimal deduction = money::Decimal::fromInt(2000);
    money::Decimal extraDeduction = money::Decimal::fromInt(2800);
    std::optional<QList<Bracket>> brackets; // nothing: the seeded nine
    QList<Person> persons;
    // What year(), month() and day() read.
    QDate today = QDate::currentDate();

    // Nothing, with the reason, for text that is no scenario.
    static std::optional<CalcScenario> fromJson(const QByteArray& json, QString* error);

    // The names of the local and of the foreign currency the scenario uses.
    static QString localCurrencyName() { return QStringLiteral("人民币"); }
};

// Creates the account's tables through the migrators of registries, seeds the
// category with their seeders and writes the scenario's category, items with
// their columns, formulas, persons, month rows, tax tables and rate; the
// reason on failure.
Status loadScenario(db::SuiteDatabase& db, const shell::ModuleRegistries& registries, const CalcScenario& scenario);

// Sums the scenario's month by department and person category (WA_WjHZB), as
// the payroll window's summing does; the reason on failure.
Status sumScenario(db::SuiteDatabase& db, const CalcScenario& scenario);

struct ScenarioOutcome
{
    bool ok = false;
    QString message; // what the operator was told when the calculation refused or failed
    QString csv;     // the stored values, also after a failure
};

// Calculates a loaded scenario in the given mode (with the tax rule registered
// at start-up) and reads the stored values back.
ScenarioOutcome runScenario(db::SuiteDatabase& db, const CalcScenario& scenario, CalcMode mode);

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or a line end.
QString scenarioCsvField(const QString& text);

// The stored values as CSV: 人员编号, then the category's items by ascending
// id; one line per person of the scenario in person-number order; numbers with
// their item's decimals, Null empty.
QString scenarioCsv(db::SuiteDatabase& db, const CalcScenario& scenario, QString* error = nullptr);

} // namespace wj::payroll
