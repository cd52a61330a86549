/*
 * Defines the logging categories and two helpers that write a failure's reason as a warning.
 * answerOr() reports through logged() and then answers the caller's fallback.
 */
#include "platform/core/log.h"

Q_LOGGING_CATEGORY(lcDb, "wj.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFormula, "wj.formula", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPortal, "wj.portal", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "wj.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSetup, "wj.setup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcItems, "wj.items", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPersonnel, "wj.personnel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPayroll, "wj.payroll", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTax, "wj.tax", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPayout, "wj.payout", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAllocation, "wj.allocation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReports, "wj.reports", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClosing, "wj.closing", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWeb, "wj.web", QtInfoMsg)

namespace wj {

// Returns the very reference it was given, so the result is valid only as long as the caller's
// Error.
const Error& logged(const QLoggingCategory& category, const Error& error, const QString& doing)
{
    // The logger below is built by hand from the category's name and does not consult the
    // category's filter itself, so a switched-off category must be caught here.
    if (category.isWarningEnabled()) {
        const QString line = doing.isEmpty() ? error.text() : doing + u": " + error.text();
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote() << line;
    }
    return error;
}

bool answerOr(const Result<bool>& answer, bool onFailure, const QLoggingCategory& category, const QString& doing)
{
    if (answer.ok())
        return answer.value();
    logged(category, answer.error(), doing);
    return onFailure;
}

} // namespace wj
