// wjcalc [--db CONNECTION] [--mode month|person|check] [--today YYYY-MM-DD] SCENARIO.json
//
// Loads the scenario into the database, calculates it and prints the stored
// values as CSV. Exit 0 when the calculation succeeded, 1 when it refused or
// failed (the operator's message on standard error, the values still printed),
// 2 for an unreadable scenario or a wrong command line.
#include "payroll/calcscenario.h"
#include "platform/db/suitedatabase.h"
#include "shell/moduleregistries.h"
#include "tax/calcrule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

void print(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

int fail(int code, const QString& text)
{
    print(stderr, text + u'\n');
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace Qt::Literals::StringLiterals;
    using wj::payroll::CalcMode;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"wjcalc"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Calculates one month of a payroll scenario and prints the stored values."_s);
    parser.addHelpOption();
    const QCommandLineOption dbOption(u"db"_s, u"SQLite file, :memory: (default) or a PostgreSQL URL."_s,
                                      u"connection"_s, u":memory:"_s);
    const QCommandLineOption modeOption(u"mode"_s, u"month (default), person or check."_s, u"mode"_s, u"month"_s);
    const QCommandLineOption todayOption(u"today"_s, u"The date year(), month() and day() read."_s,
                                         u"YYYY-MM-DD"_s);
    parser.addOptions({dbOption, modeOption, todayOption});
    parser.addPositionalArgument(u"scenario"_s, u"The scenario's JSON file."_s);
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return fail(2, u"wjcalc: one scenario file expected"_s);
    const QString modeText = parser.value(modeOption);
    CalcMode mode = CalcMode::Month;
    if (modeText == u"person"_s)
        mode = CalcMode::Person;
    else if (modeText == u"check"_s)
        mode = CalcMode::Check;
    else if (modeText != u"month"_s)
        return fail(2, u"wjcalc: --mode is month, person or check"_s);

    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(2, u"wjcalc: "_s + files.first() + u": "_s + file.errorString());
    QString error;
    std::optional<wj::payroll::CalcScenario> scenario = wj::payroll::CalcScenario::fromJson(file.readAll(), &error);
    if (!scenario)
        return fail(2, u"wjcalc: "_s + files.first() + u": "_s + error);
    if (parser.isSet(todayOption)) {
        const QDate today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
        if (!today.isValid())
            return fail(2, u"wjcalc: --today is YYYY-MM-DD"_s);
        scenario->today = today;
    }

    wj::shell::ModuleRegistries registries;
    wj::tax::registerCalculationSchema(registries);
    wj::db::SuiteDatabase db;
    if (!db.open(parser.value(dbOption)))
        return fail(1, u"wjcalc: "_s + db.lastError());
    if (const wj::Status loaded = wj::payroll::loadScenario(db, registries, *scenario); !loaded.ok())
        return fail(1, u"wjcalc: "_s + loaded.error().text());
    const wj::payroll::ScenarioOutcome out = wj::payroll::runScenario(db, *scenario, mode);
    print(stdout, out.csv);
    if (!out.ok)
        return fail(1, out.message);
    return 0;
}
