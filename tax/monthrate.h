#pragma once

#include "platform/money/decimal.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// The category and month whose exchange rate the rate dialog keeps.
struct RateMonth
{
    QString grade;         // cWjGradeNum
    QString currencyText;  // gGrade.cMoney: name, a blank, the code
    int accYear = 0;       // giAccYear
    int month = 0;         // giMonth
    int lastMonth = 0;     // gGrade.iLastMonth
    QString localCurName;  // gcLocalCurName

    QString currencyName() const { return currencyText.section(u' ', 0, 0); }
    // The month can still change: its rate may be typed and stored.
    bool isOpen() const { return lastMonth < month; }
};

// The SQL of WA_currency for one month.
class RateStore
{
public:
    explicit RateStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    // The suite's currency table holds the name.
    bool currencyExists(const QString& name);
    // iFlat of the month's row (by category and the last two characters of cHLDate).
    std::optional<QVariant> storedRate(const QString& grade, int month);
    // Counts the month's rows, then updates them or inserts "YYYY.MM", in one
    // transaction. Empty on success, else the database's reason.
    QString save(const RateMonth& m, const money::Decimal& rate);

private:
    db::SuiteDatabase& m_db;
};

// The dialog's logic: what it shows, which keys it takes and what OK does.
class MonthRateLogic
{
public:
    struct Loaded
    {
        QString text;            // the rate as shown, "" when none
        money::Decimal rate;     // its value; 0 when none
        bool editable = false;   // the month is open
        QString missingCurrency; // the information message when the suite lacks the currency
    };
    static Loaded load(RateStore& store, const RateMonth& m);

    // The key filter of the rate box; it looks at the text only, not at the caret.
    // key: a character, or u'\b' for Backspace.
    static bool acceptsKey(const QString& text, QChar key, int rateDecimals);
    // A whole text (pasted) passes when typing it key by key would.
    static bool acceptsText(const QString& text, int rateDecimals);

    // The numeric value of the text up to its first character that is not part of a number.
    static money::Decimal valueOf(const QString& text);

    struct Confirmed
    {
        enum class Kind
        {
            Closed, // the month is closed: nothing written, rate is the shown value
            Saved,
            Refused, // message shown as information, focus back to the box
            Failed   // message shown as an error
        };
        Kind kind = Kind::Saved;
        QString message;
        money::Decimal rate;
    };
    static Confirmed confirm(RateStore& store, const RateMonth& m, const QString& text);
};

// The outside sources of the reference button: the portal's rate setting and
// rate, and the suite's reference window (answers the chosen rate, or nothing).
struct RateReference
{
    std::function<bool()> rateFromPortal;
    std::function<double(const QString& currencyName, int kind, int month)> exchangeRate;
    std::function<std::optional<QString>(const QString& viewpara1, const QString& viewpara2)> reference;
};

inline const QString kTaxTitle = QStringLiteral("个人所得税");

} // namespace wj::tax
