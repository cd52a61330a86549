#pragma once

#include "platform/formula/evaluator.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// What the operator may see of the other account year: the rights service's
// answers there. An empty check allows everything.
struct HistoryRights
{
    std::function<bool(int itemId)> item;
    std::function<bool(const QString& deptCode)> department;
};

// The sums LSSJ reads, from the payroll data of one account year.
class HistoryStore
{
public:
    explicit HistoryStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    struct Item
    {
        int id = 0;
        bool number = false;
        int decimals = 2;
    };
    // The item of that name in the year's list.
    std::optional<Item> item(const QString& name);
    // One row per person and department: the item's total over the months, rows
    // with pay stopped or transferred out left out. nullopt when the data cannot be read.
    struct PersonSum
    {
        QString number;
        QString name;
        QString department;
        money::Currency total;
    };
    std::optional<QList<PersonSum>> sums(const QString& category, int firstMonth, int lastMonth, int itemId);

    // What the historical-data window lists: the payroll categories, a category's
    // number items in column order (id and name), and the months it has data for.
    QStringList categories();
    QList<std::pair<int, QString>> numberItems(const QString& category);
    QList<int> months(const QString& category);

private:
    db::SuiteDatabase& m_db;
};

// LSSJ over the account connection of one account and year: every person's sum
// is read in one grouped query the first time a call is asked for, and later
// rows are answered from memory.
class HistoryData : public formula::HistorySource
{
public:
    HistoryData(db::SuiteDatabase& db, QString account, int year, HistoryRights rights = {});

    std::optional<money::Currency> sum(const formula::HistoryQuery& query, const formula::PayrollRow& row,
                                       formula::FormulaError* error) override;

private:
    struct Answer
    {
        formula::FormulaError error;
        QHash<QString, money::Currency> byPerson;
    };
    Answer load(const formula::HistoryQuery& query);

    HistoryStore m_store;
    QString m_account;
    int m_year = 0;
    HistoryRights m_rights;
    QHash<QString, Answer> m_answers;
};

} // namespace wj::items
