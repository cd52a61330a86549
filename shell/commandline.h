#pragma once

#include <QString>
#include <QStringList>

namespace wj::shell {

// The portal's command line: "-L{account<TAB>year<TAB>user<TAB>password<TAB>date<TAB>server}"
// logs in at once; anything else logs in through the login dialog.
struct LoginCommand
{
    enum class Kind { Interactive, Fields, Malformed };
    Kind kind = Kind::Interactive;
    // account id, accounting year, user id, password, login date, server
    QStringList fields;
    // What is wrong with a malformed line, as the operator is told.
    QString problem;
};

LoginCommand parseLoginCommand(const QString& commandLine);

// The line as it may be kept for the run: a login line loses its password, a
// malformed one everything after "-L".
QString withoutPassword(const QString& commandLine);

} // namespace wj::shell
