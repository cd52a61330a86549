#pragma once

#include "platform/core/result.h"
#include "shell/lookups.h"

#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// What the persons (WA_Psn) and their monthly payroll rows (WA_WjData) hold, as
// the menu commands and the business date ask it.
class PayrollDataStore
{
public:
    explicit PayrollDataStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The category has payroll rows in some month.
    // No payroll table yet means no rows.
    Result<bool> hasRows(const QString& category);
    // The category has rows of active persons (not transferred out, pay not
    // stopped) in the month, or in any month without one.
    Result<bool> hasActiveRows(const QString& category, std::optional<int> month = std::nullopt);
    // Some category has a person.
    Result<bool> hasPersons();

private:
    db::SuiteDatabase& m_db;
};

// What the account-wide item list (WA_WjtblSet) says of an item by its name.
class ItemLookupStore
{
public:
    explicit ItemLookupStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The item with exactly this name; none when no item has it.
    Result<std::optional<shell::ItemInfo>> itemNamed(const QString& name);
    // Some number item has this name, compared without regard to case. No item
    // list yet (nothing set up) means none.
    Result<bool> hasNumberItemNamed(const QString& name);

private:
    db::SuiteDatabase& m_db;
};

// Registers the stores' answers with the shell's payroll-data questions, the
// locate dialog's lists among them; once is enough. A yes/no question the database
// cannot answer is logged and answered no, which makes the commands that ask it
// refuse; a list keeps the driver's reason for the asker.
void answerPayrollDataQuestions();

} // namespace wj::items
