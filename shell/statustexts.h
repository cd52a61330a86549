#pragma once

#include "platform/core/result.h"

#include <QString>

class QLoggingCategory;

namespace wj::shell {

struct Session;
struct Grade;

// The three texts of the main window's status bar: account (with the open
// category, when given), operator and business date.
QString accountPanelText(const QString& accId, const QString& accName, const Grade* openCategory = nullptr);
QString operatorPanelText(const QString& operatorName, bool accountSupervisor);
QString bizDatePanelText(const Session& login);

// What a save, a calculation or a summing says when a row another workstation
// holds kept it waiting past the lock wait; the database's reason goes to the log.
QString rowHeldElsewhereText();
// What a step says that found the rows it decided on changed by another
// workstation when it came to write them, and wrote nothing.
QString rowChangedElsewhereText();

// The words a failed step shows the operator, its reason logged under the
// subsystem's category: a row held elsewhere past the lock wait (the driver's
// busy class, whatever its backend calls it) in the module's words above,
// any other failure as its own text. Every window that saves, deletes, imports
// or runs a step says a held row this way, never in the driver's words.
QString failureText(const QLoggingCategory& category, const Error& error, const QString& doing);
// The same with the window's own words before any other failure's text
// ("数据存盘失败，请稍后再试。" and a line break); a held row is said alone.
QString failureText(const QLoggingCategory& category, const Error& error, const QString& doing,
                    const QString& lead);
// Without the log line, for a caller that logs the failure itself: a held row
// in the module's words, any other failure as `otherwise` says it.
QString heldElsewhereOr(const Error& error, const QString& otherwise);

} // namespace wj::shell
