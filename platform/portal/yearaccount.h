#pragma once

#include <QString>

namespace wj::portal {

class SystemAdmin;

// Whether the operator may run the system administration of the account: the
// system administrator (iAdmin) or the account's supervisor, not disabled.
// False when the system database cannot tell.
bool isAdministrator(SystemAdmin& admin, const QString& userId, const QString& accountId);

// Next year's account, made from fromYear as the suite's system administration
// makes it: the year registered with its twelve periods and with fromYear's
// operators, rights and subsystems; its database made with the suite's tables,
// the base archives (departments, persons, subjects, currencies, voucher signs,
// print settings) carried, the ledger and its periods open and empty. The
// module's own tables are made by the module, with its own first rows, when it
// first reaches the year (its year-end, a login). Refused unless userId
// administers the account; a refusal or failure registers nothing and leaves
// the reason in *error.
bool createNextYear(SystemAdmin& admin, const QString& userId, const QString& accountId, int fromYear,
                    QString* error);
// The same without asking who makes it: for the programs that set up their own
// accounts on a server they were given, where reaching the server is the right.
bool makeNextYear(SystemAdmin& admin, const QString& accountId, int fromYear, QString* error);

} // namespace wj::portal
