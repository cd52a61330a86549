// wjclose [--server FIELD] [--create-year] [--no-load] [--date YYYY-MM-DD] [--run STEP,…] [answers]
//         [--tables T,…] [--list-failpoints] SCENARIO.json
//
// Loads a closing scenario into an account of the login's server, logs in,
// tells the portal the closed period as a start-up does, runs each step
// through the menu's own commands (answers from the command line instead of
// windows) and prints the account's tables as CSV. Exit 0 when every step
// succeeded, 1 when one was refused or failed (the operator's messages on
// standard error, the tables still printed), 2 for an unreadable scenario or
// command line.
#include "allocation/schema.h"
#include "closing/categorysummary.h"
#include "closing/clearzero.h"
#include "closing/closingperiod.h"
#include "closing/closingscenario.h"
#include "closing/monthend.h"
#include "closing/monthreversal.h"
#include "closing/yearend.h"
#include "closing/schema.h"
#include "items/schema.h"
#include "payroll/monthgate.h"
#include "payout/schema.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/suiteschema.h"
#include "platform/portal/systemadmin.h"
#include "setup/categorycommands.h"
#include "setup/categoryenv.h"
#include "setup/schema.h"
#include "setup/systemstore.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/moduleregistries.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "tax/schema.h"
#include "tools/common/scenariologin.h"
#include "wj/accountmodules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace wj;

using tools::LoginCalendar;
using tools::LoginTasks;
using tools::print;
using tools::StderrNotifier;

int fail(int code, const QString& text)
{
    print(stderr, u"wjclose: "_s + text + u'\n');
    return code;
}

struct StderrPrompts final : closing::ClosingPrompts
{
    StderrPrompts(bool clearYes, bool carryAgain)
        : clearYes(clearYes)
        , carryAgain(carryAgain)
    {}
    bool ask(const QString& text) override
    {
        print(stderr, text + u'\n');
        // Yes to go on; the clear-to-zero question and a rerun of the
        // year-end as the command line says.
        if (text == closing::YearEndCarry::carryAgainQuestion())
            return carryAgain;
        return text != u"  是否选择清零项？  "_s || clearYes;
    }
    void tell(const closing::Message& message) override { print(stderr, message.text + u'\n'); }
    bool clearYes;
    bool carryAgain;
};

// The category summary's questions answered from the command line.
struct StderrSummaryPrompts final : closing::SummaryPrompts
{
    StderrSummaryPrompts(bool overwrite, bool formulas)
        : overwrite(overwrite)
        , formulas(formulas)
    {}
    bool confirm(const QString& text, const QString& /*title*/) override
    {
        print(stderr, text + u'\n');
        return text == u"注意：计算公式需要重新设置！"_s ? formulas : overwrite;
    }
    void tell(const closing::Message& message) override { print(stderr, message.text + u'\n'); }
    void conflict(const closing::Message& message, int helpContext) override
    {
        print(stderr, message.text + u" ["_s + QString::number(helpContext) + u"]\n"_s);
    }
    bool overwrite;
    bool formulas;
};

// "yes" or "no" of an option, its default when not given; nothing for another text.
std::optional<bool> yesNo(const QCommandLineParser& parser, const QCommandLineOption& option, bool fallback)
{
    if (!parser.isSet(option))
        return fallback;
    const QString v = parser.value(option);
    if (v != u"yes"_s && v != u"no"_s)
        return std::nullopt;
    return v == u"yes"_s;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"wjclose"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Runs month-end steps of a payroll scenario and prints the tables."_s);
    parser.addHelpOption();
    const QCommandLineOption serverOption(u"server"_s, u"A folder of SQLite files or a PostgreSQL URL."_s,
                                          u"field"_s);
    const QCommandLineOption noLoadOption(u"no-load"_s, u"Use the account as it is."_s);
    const QCommandLineOption dateOption(u"date"_s, u"The login date (default: the month's first day)."_s,
                                        u"YYYY-MM-DD"_s);
    const QCommandLineOption runOption(u"run"_s, u"Steps: monthend, yearend, reverse, summary, none."_s,
                                       u"steps"_s, u"none"_s);
    const QCommandLineOption clearOption(u"clear"_s, u"Yes to the clear-to-zero question, with these items."_s,
                                         u"items"_s);
    const QCommandLineOption clearCancelOption(u"clear-cancel"_s, u"Yes, then 取消 in the dialog."_s);
    const QCommandLineOption keepOption(u"keep-choice"_s, u"保存本次选择结果: yes or no."_s, u"yes|no"_s);
    const QCommandLineOption categoryOption(u"category"_s, u"The category chosen in 反结账."_s, u"NNN"_s);
    const QCommandLineOption summariseOption(u"summarise"_s, u"The categories ticked in 工资类别汇总 (default: the stored ticks)."_s,
                                             u"NNN,…"_s);
    const QCommandLineOption overwriteOption(u"overwrite"_s, u"汇总工资类别已有数据，覆盖吗: yes or no."_s, u"yes|no"_s);
    const QCommandLineOption formulasOption(u"formulas"_s, u"注意：计算公式需要重新设置: yes or no."_s, u"yes|no"_s);
    const QCommandLineOption carryAgainOption(u"carry-again"_s,
                                              u"A finished year-end run again carries again: yes or no."_s,
                                              u"yes|no"_s);
    const QCommandLineOption tablesOption(u"tables"_s, u"Tables to print."_s, u"T,…"_s);
    const QCommandLineOption listOption(u"list-failpoints"_s, u"Print the failpoints and stop."_s);
    const QCommandLineOption createYearOption(u"create-year"_s,
                                              u"Make the scenario's year when the account lacks it."_s);
    parser.addOptions({serverOption, noLoadOption, dateOption, runOption, clearOption, clearCancelOption, keepOption,
                       categoryOption, summariseOption, overwriteOption, formulasOption, carryAgainOption, tablesOption,
                       listOption, createYearOption});
    parser.addPositionalArgument(u"scenario"_s, u"The scenario's JSON file."_s);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(2, parser.errorText());
    if (parser.isSet(u"help"_s))
        parser.showHelp(0);
    if (parser.isSet(listOption)) {
        print(stdout,
              (closing::monthEndFailpoints() + closing::yearEndFailpoints() + closing::reversalFailpoints()
               + closing::summaryFailpoints())
                      .join(u'\n')
                  + u'\n');
        return 0;
    }

    // The command line, all of it, before anything is touched.
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return fail(2, u"one scenario file expected"_s);
    QStringList steps = parser.value(runOption).split(u',', Qt::SkipEmptyParts);
    for (const QString& step : steps)
        if (step != u"monthend"_s && step != u"yearend"_s && step != u"reverse"_s && step != u"summary"_s
            && step != u"none"_s)
            return fail(2, u"--run: no step "_s + step);
    steps.removeAll(u"none"_s);
    QStringList tables = closing::closingTables() << u"portal"_s;
    if (parser.isSet(tablesOption)) {
        const QStringList known = closing::printableClosingTables() << u"portal"_s;
        tables = parser.value(tablesOption).split(u',', Qt::SkipEmptyParts);
        for (const QString& t : tables)
            if (!known.contains(t))
                return fail(2, u"--tables: no table "_s + t);
    }
    std::optional<bool> keep;
    if (parser.isSet(keepOption)) {
        const QString k = parser.value(keepOption);
        if (k != u"yes"_s && k != u"no"_s)
            return fail(2, u"--keep-choice is yes or no"_s);
        keep = k == u"yes"_s;
    }
    if (parser.isSet(clearOption) && parser.isSet(clearCancelOption))
        return fail(2, u"--clear and --clear-cancel exclude each other"_s);
    const QStringList clearItems = parser.value(clearOption).split(u',', Qt::SkipEmptyParts);
    const QString chosenCategory = parser.value(categoryOption);
    const auto isCategory = [](const QString& n) { return n.size() == 3 && n.toInt() > 0; };
    if (parser.isSet(categoryOption) && !isCategory(chosenCategory))
        return fail(2, u"--category is a number of three digits"_s);
    const QStringList summarised = parser.value(summariseOption).split(u',', Qt::SkipEmptyParts);
    if (!std::all_of(summarised.cbegin(), summarised.cend(), isCategory))
        return fail(2, u"--summarise takes numbers of three digits"_s);
    const std::optional<bool> overwrite = yesNo(parser, overwriteOption, true);
    const std::optional<bool> formulas = yesNo(parser, formulasOption, true);
    const std::optional<bool> carryAgain = yesNo(parser, carryAgainOption, true);
    if (!overwrite || !formulas || !carryAgain)
        return fail(2, u"--overwrite, --formulas and --carry-again are yes or no"_s);

    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(2, files.first() + u": "_s + file.errorString());
    QString error;
    const std::optional<closing::ClosingScenario> scenario = closing::ClosingScenario::fromJson(file.readAll(), &error);
    if (!scenario)
        return fail(2, files.first() + u": "_s + error);
    const int year = scenario->calc.year;
    QDate date(year, scenario->calc.month, 1);
    if (parser.isSet(dateOption)) {
        date = QDate::fromString(parser.value(dateOption), Qt::ISODate);
        if (!date.isValid())
            return fail(2, u"--date is YYYY-MM-DD"_s);
    }

    // Next year's account: made (empty, or with the scenario's rows) when the
    // scenario names one, or an empty one when a year-end needs it.
    const int nextYear = year + 1;
    const bool wantsNextYear = steps.contains(u"yearend"_s) || (scenario->nextYear && scenario->nextYear->exists);
    const bool noNextYear = scenario->nextYear && !scenario->nextYear->exists;
    const bool makesNextYear = !parser.isSet(noLoadOption) && wantsNextYear && !noNextYear;

    // The server, with what is missing made: account 001 of the year, the program's operator.
    tools::ScenarioLogin session;
    const QString account = session.account;
    if (const QString failed =
            session.open(parser.value(serverOption), year, scenario->name, u"wjclose"_s, u"月结"_s, u"wjclose"_s, date,
                         parser.isSet(createYearOption) ? tools::YearMaking::AskedFor : tools::YearMaking::NewAccount,
                         makesNextYear);
        !failed.isEmpty())
        return fail(1, failed);
    portal::SystemAdmin& admin = session.admin;
    portal::PortalLogin& login = session.login;
    db::SuiteDatabase& db = session.db;

    shell::ModuleRegistries registries;
    registerAccountModules(registries);
    if (!parser.isSet(noLoadOption)) {
        if (const Status loaded = closing::loadClosingScenario(db, admin.database(), account, registries, *scenario);
            !loaded.ok())
            return fail(loaded.error().kind == ErrorKind::Invalid ? 2 : 1, loaded.error().text());
        if (scenario->portalPeriod)
            login.Parameter(202, QVariant(*scenario->portalPeriod));
    } else if (const Status migrated = registries.migrateAccountDatabase(db); !migrated.ok()) {
        return fail(1, migrated.error().text());
    }
    const closing::AccountYearParameter parameter10 = [&login](QString& text) { return login.Parameter(10, &text); };
    if (makesNextYear) {
        if (const QString failed = session.makeNextYear(); !failed.isEmpty())
            return fail(1, failed);
        QString connection = account + QString::number(nextYear);
        db::SuiteDatabase next;
        if (!parameter10(connection) || !next.open(connection))
            return fail(1, u"next year's account: "_s + next.lastError());
        if (const Status migrated = registries.migrateAccountDatabase(next); !migrated.ok())
            return fail(1, migrated.error().text());
        if (scenario->nextYear)
            if (const Status loaded = closing::loadNextYearRows(next, nextYear, scenario->nextYear->rows); !loaded.ok())
                return fail(loaded.error().kind == ErrorKind::Invalid ? 2 : 1, loaded.error().text());
    }
    closing::LoginPortalPeriod portalPeriod(login);
    // The start-up's reconciliation: a run killed after its commit is mended here.
    if (const Result<int> told = closing::ClosingPeriod::reconcile(db, portalPeriod); !told.ok())
        print(stderr, told.error().text() + u'\n');

    // Item names of --clear must be the account's.
    if (!clearItems.isEmpty()) {
        closing::ClosingStore store(db);
        const Result<QList<closing::ClearItem>> items = store.accountItems();
        if (!items.ok())
            return fail(1, items.error().text());
        for (const QString& name : clearItems)
            if (std::none_of(items->cbegin(), items->cend(),
                             [&](const closing::ClearItem& i) { return i.name == name; }))
                return fail(2, u"--clear: no item "_s + name);
        // ... and offered by the dialog of each step that asks: an item it does
        // not list could not be chosen there, and the step would clear nothing.
        const bool single = shell::isSingleCategoryMode(db);
        for (const QString& step : steps) {
            if (step != u"monthend"_s && step != u"yearend"_s)
                continue;
            const bool yearEnd = step == u"yearend"_s;
            const QString category = yearEnd ? u"000"_s
                                     : single ? u"001"_s
                                     : chosenCategory.isEmpty() ? scenario->calc.category
                                                                : chosenCategory;
            const Result<closing::ClearZeroLists> lists = closing::ClearZeroLists::load(
                store, yearEnd ? closing::ClearZeroLists::Mode::YearEnd : closing::ClearZeroLists::Mode::MonthEnd,
                category);
            if (!lists.ok())
                return fail(1, lists.error().text());
            closing::ClearZeroLists offered = lists.value();
            QString unknown;
            if (!offered.chooseByNames(clearItems, &unknown))
                return fail(2, u"--clear: "_s + step + u" does not offer the item "_s + unknown
                                   + (yearEnd ? QString() : u" (category "_s + category + u')'));
        }
    }

    // The run as the module keeps it, and the menu's commands over it.
    shell::LoginContext ctx;
    ctx.moveBusinessDate(date, login.LoginPeriod(), year);
    ctx.gcAccId = account;
    ctx.gcMachine = login.workstation();
    ctx.gcOperator = login.UserName();
    ctx.gbOnlyGrade = shell::isSingleCategoryMode(db);
    const auto openCategory = [&](const QString& number) {
        const std::optional<shell::AccountRow> row = shell::readAccountRow(db, number);
        if (!row)
            return false;
        ctx.gGrade = row->grade;
        ctx.gGrade.cWjGradeNum = number;
        ctx.giLastMonth = row->grade.iLastMonth;
        ctx.giLastYear = row->grade.iLastYear;
        ctx.gbGradeOpen = number != u"000"_s;
        return true;
    };
    StderrNotifier notifier;
    LoginTasks tasks(login, notifier);
    LoginCalendar calendar(login);
    StderrPrompts prompts(parser.isSet(clearOption) || parser.isSet(clearCancelOption), *carryAgain);
    setup::CategoryEnv env;
    env.db = &db;
    env.login = &ctx;
    env.grade = &ctx.gGrade;
    env.notifier = &notifier;
    env.calendar = &calendar;
    env.tasks = &tasks;

    bool stepDone = false;
    shell::WindowRegistry registry;
    registry.add(shell::hooks::MonthVouched, [&] {
        return payroll::monthVouched(db, {ctx.gGrade.cWjGradeNum, ctx.giMonth, ctx.giAccYear}, notifier);
    });
    bool yearEndStep = false;
    const auto chooseClear = [&](closing::ClearZeroLists& lists) -> std::optional<closing::ClearChoice> {
        if (parser.isSet(clearCancelOption))
            return std::nullopt;
        lists.chooseByNames(clearItems);
        if (keep)
            lists.setKeep(*keep);
        return lists.choice();
    };
    registry.add(setup::hooks::EndOfMonthProcess, [&] {
        if (yearEndStep) {
            closing::YearEndCarry yearEnd(db, ctx, ctx,
                                          {parameter10,
                                           [&](db::SuiteDatabase& next) { return registries.migrateAccountDatabase(next); },
                                           &portalPeriod});
            yearEnd.confirm(prompts, chooseClear);
            stepDone = ctx.giLastYear == year + 1 && ctx.giLastMonth == 0;
            return;
        }
        closing::MonthEnd monthEnd(db, ctx, ctx, calendar, &portalPeriod);
        monthEnd.confirm(prompts, chooseClear);
        stepDone = ctx.gGrade.iLastMonth >= ctx.giMonth;
    });
    const auto reverse = [&](const QString& category) {
        closing::MonthReversal reversal(db, ctx, ctx, calendar, &portalPeriod, &registry);
        stepDone = reversal.confirm(category, prompts) == closing::MonthReversal::Outcome::Reversed;
        tasks.TaskEnd(u"WA0113"_s);
    };
    registry.add(setup::hooks::ReverseGradeChooser, [&] {
        closing::MonthReversal reversal(db, ctx, ctx, calendar, &portalPeriod, &registry);
        const Result<QList<closing::MonthReversal::Entry>> listed = reversal.categories();
        const QList<closing::MonthReversal::Entry> entries = listed.valueOr();
        if (entries.isEmpty()) {
            prompts.tell(closing::MonthReversal::noCategoryMessage());
            tasks.TaskEnd(u"WA0113"_s);
            return;
        }
        const QString chosen = chosenCategory.isEmpty() ? entries.first().number : chosenCategory;
        const bool listedThere = std::any_of(entries.cbegin(), entries.cend(),
                                             [&](const closing::MonthReversal::Entry& e) { return e.number == chosen; });
        if (!listedThere || !reversal.WjGRADEDEAL(chosen)) {
            prompts.tell(closing::MonthReversal::notReversibleMessage(chosen));
            tasks.TaskEnd(u"WA0113"_s);
            return;
        }
        reverse(chosen);
    });
    registry.add(setup::hooks::ReSettle, [&] { reverse(u"001"_s); });

    setup::CommandSite site;
    site.registry = &registry;
    site.otherRunInAccount = [&]() -> std::optional<bool> {
        login.RemoveDeadRuns();
        return setup::SystemStore(login.SysDatabase())
            .otherRunInAccount(account, year, login.workstation(), login.runTag());
    };
    site.otherRunStation = [&] {
        return setup::SystemStore(login.SysDatabase())
            .otherRunStation(account, year, login.workstation(), login.runTag());
    };
    site.subsystemStart = [&](const QString& subsystem) {
        return setup::SystemStore(login.SysDatabase()).subsystemStartDate(account, subsystem);
    };
    setup::CategoryCommands commands(env, std::move(site));

    int exitCode = 0;
    for (const QString& step : steps) {
        stepDone = false;
        setup::CommandOutcome refused;
        yearEndStep = step == u"yearend"_s;
        if (yearEndStep) {
            // The dialog's year-end: no category open, or '001' of a single-category account.
            openCategory(ctx.gbOnlyGrade ? u"001"_s : u"000"_s);
            ctx.gbGradeOpen = ctx.gbOnlyGrade;
            refused = commands.monthEnd();
        } else if (step == u"summary"_s) {
            // The menu's category summary: no category open, its task begun first.
            openCategory(u"000"_s);
            ctx.gbGradeOpen = false;
            if (!tasks.TaskBegin(u"WA0108"_s)) {
                exitCode = 1;
                break;
            }
            closing::CategorySummary summary(db, ctx, ctx, registries, &registry);
            QStringList ticked = summarised;
            if (!parser.isSet(summariseOption))
                for (const closing::SummaryCategory& c : summary.categories().valueOr())
                    if (c.ticked)
                        ticked << c.number;
            StderrSummaryPrompts answers(*overwrite, *formulas);
            stepDone = summary.confirm(ticked, answers) == closing::CategorySummary::Outcome::Summed;
            tasks.TaskEnd(u"WA0108"_s);
        } else if (step == u"monthend"_s) {
            const QString number = chosenCategory.isEmpty() ? scenario->calc.category : chosenCategory;
            if (!openCategory(ctx.gbOnlyGrade ? u"001"_s : number))
                return fail(2, u"no category "_s + number);
            refused = commands.monthEnd();
        } else {
            openCategory(ctx.gbOnlyGrade ? u"001"_s : u"000"_s);
            ctx.gbGradeOpen = ctx.gbOnlyGrade;
            refused = commands.reverseMonthEnd();
        }
        if (refused)
            notifier.notify(refused->text, refused->icon, refused->title);
        if (!stepDone) {
            exitCode = 1;
            break;
        }
    }

    const QHash<QString, QString> declared = closing::declaredColumnNames(
        items::itemTables() + tax::taxTables() + suite::accountTables() +
        QList<db::TableDef>{shell::waAccountTable(), allocation::codedSettingsTable(), setup::waDeptTable(),
                            shell::calcStateTable()}
        + allocation::allocationTables() + payout::payoutTables() + closing::interfaceTables());
    for (const QString& table : tables) {
        if (table == u"portal"_s) {
            const std::optional<int> stored = portalPeriod.stored();
            print(stdout, u"# portal\nperiod\n"_s + (stored ? QString::number(*stored) : QString()) + u'\n');
            continue;
        }
        const Result<QString> csv = closing::closingTableCsv(db, table, declared);
        if (!csv.ok()) {
            print(stderr, csv.error().text() + u'\n');
            exitCode = 1;
            continue;
        }
        print(stdout, csv.value());
    }
    // Next year's tables, those it has, under "# " + year + "/" + table.
    if (admin.accountYearExists(account, nextYear)) {
        QString connection = account + QString::number(nextYear);
        db::SuiteDatabase next;
        if (parameter10(connection) && next.open(connection)) {
            for (const QString& table : tables) {
                if (table == u"portal"_s || !next.tableExists(table))
                    continue;
                const Result<QString> csv =
                    closing::closingTableCsv(next, table, declared, QString::number(nextYear) + u'/' + table);
                if (!csv.ok()) {
                    print(stderr, csv.error().text() + u'\n');
                    exitCode = 1;
                    continue;
                }
                print(stdout, csv.value());
            }
        }
    }
    db.close();
    login.ExitLogin();
    return exitCode;
}
