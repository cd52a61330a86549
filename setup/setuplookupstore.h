#pragma once

#include "platform/core/result.h"
#include "shell/payrolldata.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// What the shell's menu commands and department pickers ask of the category
// set-up's tables (WA_BankName, WA_currency, WA_Dept).
class SetupLookupStore
{
public:
    explicit SetupLookupStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Some bank name is set up. No bank table yet means none.
    Result<bool> hasBankNames();
    // The category has an exchange rate row.
    Result<bool> categoryHasRate(const QString& category);
    // The category's departments with their names and levels, by code.
    Result<QList<shell::CategoryDept>> categoryDepts(const QString& category);
    // The codes of the category's departments, by code.
    Result<QStringList> categoryDeptCodes(const QString& category);

private:
    db::SuiteDatabase& m_db;
};

// Registers the store's answers with the shell's data questions; once is enough.
// A question the database cannot answer is logged and answered no.
void answerSetupDataQuestions();

} // namespace wj::setup
