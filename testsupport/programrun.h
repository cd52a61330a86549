#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace wj::test {

// What a program run by a test left behind.
struct ProgramOutcome
{
    bool crashed = false;
    int exitCode = -1; // -1 also when it did not finish in time
    QString out;
    QString err;
};

// Runs a program to its end, at most timeoutMs; a failpoint goes to it as WJ_FAILPOINT.
ProgramOutcome runProgram(const QString& program, const QStringList& args, const QString& failpoint = {},
                          int timeoutMs = 180000);

// A text file as UTF-8; empty when it cannot be read.
QString readText(const QString& path);

// A copy of a JSON scenario with the given keys set (replaced or added),
// written as file name into folder; its path, empty when it cannot be written.
QString scenarioWith(const QString& scenario, const QJsonObject& keys, const QString& folder);

} // namespace wj::test
