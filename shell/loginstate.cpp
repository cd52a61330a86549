#include "shell/loginstate.h"

#include "shell/sqlhelpers.h"

#include <QSysInfo>

namespace wj::shell {

QString cutAtNulAndTrim(const QString& raw)
{
    const qsizetype nul = raw.indexOf(QChar(u'\0'));
    return (nul >= 0 ? raw.left(nul) : raw).trimmed();
}

QString machineName(const QString& raw)
{
    // Every cMachine column holds 30 characters: a longer name would fail each write of it.
    return cutAtNulAndTrim(raw).left(kMachineNameLength);
}

QString computerName()
{
    return machineName(QSysInfo::machineHostName());
}

QString terminalSessionId()
{
    return qEnvironmentVariable("XDG_SESSION_ID").trimmed();
}

QString makeSessionTag()
{
    return terminalSessionId() + RandomText();
}

} // namespace wj::shell
