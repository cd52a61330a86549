#pragma once

#include "platform/core/result.h"

#include <QLoggingCategory>

// One logging category per subsystem. Warnings and errors go to standard error;
// debug output is off until switched on, e.g. QT_LOGGING_RULES="wj.db.debug=true"
// or "wj.*.debug=true". Never log a password, a login line or a person's pay:
// log what failed and the driver's reason, not the values that were bound.
Q_DECLARE_LOGGING_CATEGORY(lcDb)         // wj.db: the database kit
Q_DECLARE_LOGGING_CATEGORY(lcFormula)    // wj.formula
Q_DECLARE_LOGGING_CATEGORY(lcPortal)     // wj.portal: the portal stand-in
Q_DECLARE_LOGGING_CATEGORY(lcShell)      // wj.shell
Q_DECLARE_LOGGING_CATEGORY(lcSetup)      // wj.setup
Q_DECLARE_LOGGING_CATEGORY(lcItems)      // wj.items
Q_DECLARE_LOGGING_CATEGORY(lcPersonnel)  // wj.personnel
Q_DECLARE_LOGGING_CATEGORY(lcPayroll)    // wj.payroll
Q_DECLARE_LOGGING_CATEGORY(lcTax)        // wj.tax
Q_DECLARE_LOGGING_CATEGORY(lcPayout)     // wj.payout
Q_DECLARE_LOGGING_CATEGORY(lcAllocation) // wj.allocation
Q_DECLARE_LOGGING_CATEGORY(lcReports)    // wj.reports
Q_DECLARE_LOGGING_CATEGORY(lcClosing)    // wj.closing
Q_DECLARE_LOGGING_CATEGORY(lcWeb)        // wj.web

namespace wj {

// Logs a failure that is about to reach the operator: what the module was doing,
// the module's message and the driver's detail. Returns the error, so that
//   return logged(lcItems(), r.error(), u"saving the items");
// keeps the reason and leaves a line in the log.
const Error& logged(const QLoggingCategory& category, const Error& error, const QString& doing = {});

// The answer to a yes/no question, or `onFailure` when it could not be asked:
// the answer that keeps the caller on the safe side (a row "in use" is not
// deleted). The failure is logged.
bool answerOr(const Result<bool>& answer, bool onFailure, const QLoggingCategory& category, const QString& doing);

} // namespace wj
