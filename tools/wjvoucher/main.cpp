// wjvoucher [--server FIELD] [--workstation NAME] [--create-year] [--no-load] [--date YYYY-MM-DD]
//           [--save all|none|LINK,…] [--list-failpoints] SCENARIO.json COMMAND
//
// COMMAND: make TYPE (a type id), batch, delete LINK or reverse LINK.
//
// Loads a voucher scenario into an account of the login's server (or, with
// --no-load, works on what the account holds), logs in on the workstation,
// allocates as the detail window does, makes the vouchers, saves those --save
// names in the voucher dialog, closes it and prints the category's allocation
// rows, the ledger's payroll entries and the pending links as CSV. delete and
// reverse act on the voucher of a link id as the voucher query's 删除 and 冲销
// do, every question answered Yes; reverse saves the red voucher unless
// --save is none. Exit 0 when the dialog was shown or the voucher deleted, 1
// when the command refused or failed (the operator's messages on standard
// error, the tables still printed), 2 for an unreadable scenario or command
// line.
#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "allocation/voucherchange.h"
#include "allocation/vouchermaking.h"
#include "allocation/voucherscenario.h"
#include "platform/portal/portalservices.h"
#include "platform/voucher/voucherservice.h"
#include "shell/grade.h"
#include "shell/moduleregistries.h"
#include "tools/common/scenariologin.h"
#include "wj/accountmodules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using tools::print;

// Hands back the code it is given, so it serves both "return fail(2, …)" before the work starts
// and "exitCode = fail(1, …)" later on, where the tables still have to be printed.
int fail(int code, const QString& text)
{
    print(stderr, u"wjvoucher: "_s + text + u'\n');
    return code;
}

// 删除 or 冲销 of the voucher query on the voucher of the link, under the
// portal's claim; 0 when deleted or the red voucher's dialog was shown.
int changeVoucher(const QString& command, const QString& link, db::SuiteDatabase& db, portal::PortalLogin& login,
                  const allocation::MakingContext& making, allocation::VoucherRunState& run,
                  shell::Notifier& notifier, const std::function<void(voucher::VoucherService&)>& show)
{
    // Declared before env because the claim's lambdas hold a reference to it: it has to outlive
    // the deletion or reversal that calls them. It must also be initialised before the first lock
    // is asked for.
    portal::PortalServices services;
    if (!services.Init(login, db))
        return fail(1, services.ErrText());
    tools::LoginTasks tasks(login, notifier);
    allocation::VoucherQueryStore store(db);
    // The scenario's operator keeps the category's administrator's rights.
    allocation::VoucherChangeEnv env{store, tasks, {}, notifier, {}, making.accYear,
                                     allocation::VoucherRights::all()};
    env.claim.lock = [&services](const suite::VoucherNumber& n) {
        return services.LockVoucher(n.period, n.sign, n.number, u"WA04023"_s);
    };
    env.claim.unlock = [&services](const suite::VoucherNumber& n) {
        services.UnlockVoucher(n.period, n.sign, n.number);
    };
    // Asks for the text when called, so the caller gets the reason of the lock that has just been
    // refused and not whatever stood there when env was built.
    env.claim.refusal = [&services] { return services.ErrText(); };
    // Deletion needs neither run nor show. Any outcome but Deleted gives 1.
    if (command == u"delete"_s)
        return allocation::VoucherDeletion(env).remove(link) == allocation::VoucherDeletion::Outcome::Deleted ? 0 : 1;
    using Outcome = allocation::VoucherReversal::Outcome;
    const Outcome out =
        allocation::VoucherReversal(env, allocation::ReversalContext::of(making), run, show).reverse(link);
    // Abandoned counts as success beside Reversed, so leaving the red voucher unsaved does not
    // turn the exit code into a failure. Every other outcome gives 1.
    return out == Outcome::Reversed || out == Outcome::Abandoned ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"wjvoucher"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Makes the vouchers of a payroll allocation scenario and prints the tables."_s);
    parser.addHelpOption();
    const QCommandLineOption serverOption(u"server"_s, u"A folder of SQLite files or a PostgreSQL URL."_s,
                                          u"field"_s);
    const QCommandLineOption workstationOption(u"workstation"_s, u"The workstation's name."_s, u"name"_s,
                                               u"wjvoucher"_s);
    const QCommandLineOption noLoadOption(u"no-load"_s, u"Use the account as it is."_s);
    const QCommandLineOption dateOption(u"date"_s, u"The login date (default: the month's first day)."_s,
                                        u"YYYY-MM-DD"_s);
    const QCommandLineOption saveOption(u"save"_s, u"The vouchers saved in the dialog: all, none or link ids."_s,
                                        u"all|none|LINK,…"_s, u"all"_s);
    const QCommandLineOption listOption(u"list-failpoints"_s, u"Print the failpoints and stop."_s);
    const QCommandLineOption createYearOption(u"create-year"_s,
                                              u"Make the scenario's year when the account lacks it."_s);
    parser.addOptions({serverOption, workstationOption, noLoadOption, dateOption, saveOption, listOption,
                       createYearOption});
    parser.addPositionalArgument(u"scenario"_s, u"The scenario's JSON file."_s);
    parser.addPositionalArgument(u"command"_s, u"make TYPE, batch, delete LINK or reverse LINK."_s);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(2, parser.errorText());
    if (parser.isSet(u"help"_s))
        parser.showHelp(0);
    // Answered before the positional arguments are looked at, so --list-failpoints needs neither a
    // scenario nor a command.
    if (parser.isSet(listOption)) {
        // In the order a run passes them: T1, the dialog and its saves, T3.
        const QStringList making = allocation::VoucherMaking::failpoints();
        const QStringList reversal = allocation::VoucherReversal::failpoints();
        // The first three failpoints of the making come before the dialog and the rest after it.
        // With five of them, the output is 1 to 3, the voucher service's, 4 and 5, then those of
        // deletion and reversal. A failpoint added ahead of the dialog means moving both 3s.
        print(stdout, (making.mid(0, 3) + voucher::VoucherService::failpoints() + making.mid(3) +
                       allocation::VoucherDeletion::failpoints() + reversal)
                              .join(u'\n') +
                          u'\n');
        return 0;
    }

    // The command line, all of it, before anything is touched.
    const QStringList args = parser.positionalArguments();
    if (args.size() < 2)
        return fail(2, u"a scenario file and a command expected"_s);
    const QString command = args.at(1);
    int typeId = 0;
    QString link;
    const bool change = command == u"delete"_s || command == u"reverse"_s;
    if (command == u"make"_s) {
        bool ok = false;
        // With a wrong number of arguments toInt is not called and ok stays false, so "make",
        // "make x" and "make 1 2" share one refusal.
        typeId = args.size() == 3 ? args.at(2).toInt(&ok) : 0;
        if (!ok)
            return fail(2, u"make takes one type id"_s);
    } else if (change) {
        bool ok = false;
        link = args.size() == 3 ? args.at(2) : QString();
        // The left side runs first and sets ok before the right side reads it. An absent or
        // non-numeric link converts to 0 and is refused like a zero or negative one. The link
        // itself is kept as text, the form in which it is passed on.
        if (link.toLongLong(&ok) <= 0 || !ok)
            return fail(2, command + u" takes one link id"_s);
    } else if (command != u"batch"_s || args.size() != 2) {
        // Reached by an unknown command and also by batch with anything after it: "batch 5" has
        // three arguments and is refused.
        return fail(2, u"the command is make TYPE, batch, delete LINK or reverse LINK"_s);
    }
    const QString save = parser.value(saveOption);
    // "12,,15" gives the two links 12 and 15. For all and none the list is built too, but the save
    // hook tests those words first.
    const QStringList saveLinks = save.split(u',', Qt::SkipEmptyParts);

    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(2, args.first() + u": "_s + file.errorString());
    QString error;
    const std::optional<allocation::VoucherScenario> scenario =
        allocation::VoucherScenario::fromJson(file.readAll(), &error);
    if (!scenario)
        return fail(2, args.first() + u": "_s + error);
    // A reference into scenario, which lives until main returns; the year, month and category used
    // below are read through it.
    const payroll::CalcScenario& calc = scenario->calc;
    // A scenario for month 3 of 2024 logs in on 2024-03-01 unless --date replaces it. The
    // accounting period is later taken from this date, so --date can move the run into another
    // period than the scenario's month.
    QDate date(calc.year, calc.month, 1);
    if (parser.isSet(dateOption)) {
        date = QDate::fromString(parser.value(dateOption), Qt::ISODate);
        if (!date.isValid())
            return fail(2, u"--date is YYYY-MM-DD"_s);
    }

    tools::ScenarioLogin session;
    if (const QString failed = session.open(parser.value(serverOption), calc.year, {}, u"wjvoucher"_s, u"制单"_s,
                                            parser.value(workstationOption), date,
                                            parser.isSet(createYearOption) ? tools::YearMaking::AskedFor
                                                                           : tools::YearMaking::NewAccount);
        !failed.isEmpty())
        return fail(1, failed);
    // db and login are references into session, so session has to stay in scope for as long as the
    // making and the final CSV use them.
    db::SuiteDatabase& db = session.db;
    portal::PortalLogin& login = session.login;

    shell::ModuleRegistries registries;
    // The modules must be registered before either branch below, since both the load and the plain
    // migration work from these registries.
    registerAccountModules(registries);
    if (!parser.isSet(noLoadOption)) {
        // An Invalid error means the scenario's content is at fault and exits with 2, like an
        // unreadable file; any other failure exits with 1.
        if (const Status loaded = allocation::loadVoucherScenario(db, registries, *scenario); !loaded.ok())
            return fail(loaded.error().kind == ErrorKind::Invalid ? 2 : 1, loaded.error().text());
    } else if (const Status migrated = registries.migrateAccountDatabase(db); !migrated.ok()) {
        return fail(1, migrated.error().text());
    }

    // The open category as the module keeps it.
    const QString grade = calc.category;
    // Read after the load or migration, so the last month, year and money used below are what the
    // account holds at this point.
    const std::optional<shell::AccountRow> row = shell::readAccountRow(db, grade);
    if (!row)
        return fail(2, u"no category "_s + grade);
    tools::LoginCalendar calendar(login);
    const int period = calendar.periodOfDate(date);
    allocation::AllocationStore store(db);
    const QList<allocation::FtType> types = store.types(grade).valueOr();
    // The pointer leads into types, which is const and outlives every use, so it stays good. An id
    // the category does not have gives nullptr.
    const auto typeOf = [&](int id) -> const allocation::FtType* {
        for (const allocation::FtType& t : types)
            if (t.id == id)
                return &t;
        return nullptr;
    };
    // Keeps the scenario's order and drops ids the category lacks: a choice of 3, 9, 1 over types
    // 1 and 3 gives 3, 1. The batch run starts from the first of these.
    QList<allocation::FtType> listed;
    for (int id : scenario->choice.types)
        if (const allocation::FtType* t = typeOf(id))
            listed << *t;
    // Must come before the making, where the result of typeOf(typeId) is dereferenced without
    // another test.
    if (command == u"make"_s && !typeOf(typeId))
        return fail(2, u"no type "_s + QString::number(typeId));

    allocation::MakingContext making;
    making.grade = grade;
    making.accYear = calc.year;
    // The business month, the period and the date's period are all the period of the login date
    // here. The business month check further down refuses a date from another period before
    // anything is made.
    making.businessMonth = period;
    making.lastMonth = row->grade.iLastMonth;
    making.period = period;
    making.datePeriod = period;
    making.businessDate = date;
    making.operatorName = login.UserName();
    making.money = row->grade.cMoney;
    making.localCurrency = payroll::CalcScenario::localCurrencyName();
    making.mainCaption = u"工资管理"_s;

    allocation::RunContext context;
    context.grade = grade;
    // The year comes from the category's row, whereas making.accYear is the scenario's year.
    context.year = row->grade.iLastYear;
    context.businessMonth = period;
    context.money = row->grade.cMoney;
    context.localCurrency = making.localCurrency;

    allocation::VoucherRunState run;
    // Identifies this run by its login's run id, workstation and start together with the process
    // id; isLive asks the same login whether another run id is still alive.
    run.self = {login.RunId(), login.workstation(), QCoreApplication::applicationPid(), login.RunStarted()};
    run.isLive = [&login](const QString& id) { return login.RunIsLive(id); };

    tools::StderrNotifier notifier;
    allocation::VoucherMaking::Hooks hooks;
    // Takes the place of the operator in the voucher dialog. With --save 12,15 and vouchers linked
    // 12, 13 and 15, the first and third are saved and the second is passed over. It captures by
    // reference, so save and saveLinks must outlive the hook; reverse uses the same hook for its
    // red voucher.
    hooks.showVouchers = [&](voucher::VoucherService& service) {
        for (int i = 0; i < service.count(); ++i) {
            if (save == u"none"_s || (save != u"all"_s && !saveLinks.contains(service.head(i).link)))
                continue;
            // A save that does not succeed is reported and the loop goes on to the next voucher.
            // The exit code is left alone.
            const voucher::VoucherService::SaveOutcome saved = service.save(i);
            if (saved.result != voucher::VoucherService::Saved::Done)
                print(stderr, saved.message() + u'\n');
        }
    };

    // From here on a refusal is stored instead of returned, so that the tables are printed and the
    // login is ended after it as well.
    int exitCode = 0;
    // Vouchers are made in the category's business month only, as the window offers them.
    if (change) {
        // Tested ahead of the month check, so delete and reverse are not held to the business
        // month here.
        exitCode = changeVoucher(command, link, db, login, making, run, notifier, hooks.showVouchers);
    } else if (period != row->grade.iLastMonth + 1 || calc.month != period) {
        // With a last month of 4, the scenario's month and the login date's period must both be 5.
        // A --date that falls in period 6 is refused even though the scenario says 5.
        exitCode = fail(1, u"vouchers are made in the category's business month only"_s);
    } else if (command == u"batch"_s && !scenario->choice.detail) {
        exitCode = fail(1, u"批制 needs the allocation detailed by item"_s);
    } else {
        // make takes the type named on the command line; batch takes the first listed one, or a
        // default-constructed type when none is listed. The conditional yields a temporary copy,
        // which the const reference keeps alive to the end of this block.
        const allocation::FtType& shown = command == u"make"_s ? *typeOf(typeId)
                                          : listed.isEmpty()    ? allocation::FtType()
                                                                : listed.first();
        allocation::AllocationGridModel model;
        allocation::AllocationRequest request;
        request.typeId = shown.id;
        request.month = calc.month;
        request.style = scenario->choice.style;
        request.ratio = shown.ratio;
        request.detail = scenario->choice.detail;
        allocation::AllocationRun allocate(store, context);
        // For make, run() fills model. A batch computes nothing at this point: it counts as Done
        // and hands over the model as it was constructed, with the listed types beside it.
        const allocation::AllocationRun::Outcome computed =
            command == u"make"_s ? allocate.run(request, model) : allocation::AllocationRun::Outcome::Done;
        if (computed != allocation::AllocationRun::Outcome::Done) {
            // The fixed sentence covers an outcome other than Done that carries no error text, so
            // the operator is not left with a bare prefix.
            exitCode = fail(1, allocate.error().text().isEmpty() ? u"the type cannot be allocated"_s
                                                                 : allocate.error().text());
        } else {
            allocation::VoucherHandOver h;
            // A plain pointer to the local model, which therefore has to stay in scope until
            // make() returns.
            h.grid = &model;
            h.typeId = shown.id;
            h.typeName = shown.name;
            h.ratio = shown.ratio;
            h.month = calc.month;
            h.style = scenario->choice.style;
            h.detail = scenario->choice.detail;
            h.merge = shown.merge != 0;
            h.batch = command == u"batch"_s;
            h.types = listed;
            h.context = context;
            allocation::VoucherMaking vouchers(store, making, run, notifier, hooks);
            // Just the code is set here, as the notifier passed to the making writes the
            // operator's messages to standard error.
            if (vouchers.make(h) != allocation::VoucherMaking::Outcome::Shown)
                exitCode = 1;
        }
    }

    // Runs after failures too, so the printed rows show the state a refused or broken-off command
    // left behind. If the tables themselves cannot be read, that failure takes the place of the
    // stored exit code.
    const Result<QString> csv = allocation::voucherTablesCsv(db, grade);
    if (!csv.ok())
        return fail(1, csv.error().text());
    print(stdout, csv.value());
    db.close();
    login.ExitLogin();
    return exitCode;
}
