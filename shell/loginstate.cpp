/*
 * Derives the names by which a workstation and a run are known. Host and user texts pass through
 * cutAtNulAndTrim, and machineName adds the length limit last, so the finished "user@host" is what
 * gets cut.
 */
#include "shell/loginstate.h"

#include "shell/sqlhelpers.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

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

QString workstationName(const QString& user, const QString& host)
{
    const QString who = cutAtNulAndTrim(user);
    // Both parts are cleaned before joining, because machineName cuts at the first NUL and one
    // inside the user would take the host with it. Without a user the host stands alone, with no
    // leading "@".
    return machineName(who.isEmpty() ? host : who + u'@' + cutAtNulAndTrim(host));
}

QString defaultWorkstation()
{
    QString user = qEnvironmentVariable("USER");
    if (user.trimmed().isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.trimmed().isEmpty())
        if (const passwd* pw = ::getpwuid(::getuid()))
            user = QString::fromLocal8Bit(pw->pw_name);
    return workstationName(user, QSysInfo::machineHostName());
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
