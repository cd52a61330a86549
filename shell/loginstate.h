#pragma once

#include "shell/session.h"

#include <QString>

namespace wj::shell {

// The computer's name up to its first NUL character, blanks trimmed, at most
// kMachineNameLength characters (gcMachine).
inline constexpr int kMachineNameLength = 30;
QString computerName();
QString machineName(const QString& raw);
// The workstation a run is known by when none is named: "user@host", so that
// two clerks on one terminal server are two workstations to every claim. The
// user comes first, so that a name cut to kMachineNameLength keeps it.
QString workstationName(const QString& user, const QString& host);
QString defaultWorkstation();
QString cutAtNulAndTrim(const QString& raw);

// The terminal-session number of this workstation (XDG_SESSION_ID), empty when there is none.
QString terminalSessionId();
// The run tag: the terminal-session number followed by a random number, made once per run.
QString makeSessionTag();

} // namespace wj::shell
