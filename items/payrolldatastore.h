#pragma once

#include "platform/core/result.h"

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

// Registers the store's answers with the shell's payroll-data questions; once is
// enough. A question the database cannot answer is logged and answered no, which
// makes the commands that ask it refuse.
void answerPayrollDataQuestions();

} // namespace wj::items
