#pragma once

#include "shell/session.h"

#include <QString>

namespace wj::shell {

// The computer's name up to its first NUL character, blanks trimmed, at most
// kMachineNameLength characters (gcMachine).
inline constexpr int kMachineNameLength = 30;
QString computerName();
QString machineName(const QString& raw);
QString cutAtNulAndTrim(const QString& raw);

// The terminal-session number of this workstation (XDG_SESSION_ID), empty when there is none.
QString terminalSessionId();
// The run tag: the terminal-session number followed by a random number, made once per run.
QString makeSessionTag();

} // namespace wj::shell
