/*
 * Runs a program as a child process and collects how it ended and what it printed, with helpers
 * for the text and scenario files of such runs.
 */
#include "testsupport/programrun.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

namespace wj::test {

ProgramOutcome runProgram(const QString& program, const QStringList& args, const QString& failpoint, int timeoutMs)
{
    QProcess p;
    if (!failpoint.isEmpty()) {
        // A process environment set by hand replaces the inherited one, so it starts as a copy of
        // the system's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WJ_FAILPOINT"), failpoint);
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    ProgramOutcome r;
    // Also false when the program could not start: the outcome keeps exitCode -1 and crashed
    // false, and p's destructor kills a program still running.
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString scenarioWith(const QString& scenario, const QJsonObject& keys, const QString& folder)
{
    // An unreadable scenario gives an empty object, so the copy then holds just the given keys.
    QJsonObject o = QJsonDocument::fromJson(readText(scenario).toUtf8()).object();
    for (auto k = keys.begin(); k != keys.end(); ++k)
        o.insert(k.key(), k.value());
    const QString path = folder + QStringLiteral("/scenario.json");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(o).toJson()) < 0)
        return {};
    return path;
}

} // namespace wj::test
