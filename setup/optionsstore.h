#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// The settings one save of the options writes to a row of WA_account.
struct CategoryFlags
{
    bool smallChange = false;
    int unit = 0; // iInteger_DW: 1 yuan, 2 jiao, 3 fen; 0 without small change
    bool withholdTax = false;
    int psnLen = 0; // 0: leave iPsn_len alone
};

// The SQL of the options dialog.
class OptionsStore
{
public:
    explicit OptionsStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The rows a save touches: the open category, or every row but '999'.
    Result<QStringList> scope(const QString& openCategory);
    // Some category of the list has a person.
    bool hasPersons(const QStringList& categories);
    bool hasDepartments();
    // The numbers of WA_account in order.
    Result<QStringList> accountRows();
    // cHLDate → iFlat of a category.
    Result<QMap<QString, QVariant>> rates(const QString& category);
    // The category's months after its last closed month that carry a mark.
    Result<QList<int>> markedOpenMonths(const QString& category);

    // The row's flags as stored (psnLen 0).
    Result<CategoryFlags> flags(const QString& category);
    Status writeFlags(const QString& category, const CategoryFlags& flags);
    // Appends "+代扣税" to the formula of item 2 unless it holds 代扣税 already.
    Status appendTaxToDeductions(const QString& category);
    Status writeSingleMode(bool single);
    // The category's rates: (cHLDate, rate) in grid order, 0 for none. Only a
    // month whose rate, as the readers find it (by the month's last two
    // characters, a missing row as 0), differs is written: a save that sets
    // nothing new leaves every row, and with it what the calculation's
    // record counts, as it was.
    Status writeRates(const QString& category, const QList<std::pair<QString, double>>& rates);
    Status writeCurrency(const QString& category, const QString& currency);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
