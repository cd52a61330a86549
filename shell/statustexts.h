#pragma once

#include <QString>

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

} // namespace wj::shell
