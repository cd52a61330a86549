// wjledger --server FIELD [--workstation NAME] --year YYYY COMMAND [PERIOD SIGN NUMBER]
//
// The general ledger's side of saved vouchers, for scenarios and tests:
//   list                        the ledger's vouchers as CSV;
//   audit|book|cashier P S N    audits, books or signs (as cashier) voucher S-N of period P;
//   unaudit|unbook|uncashier …  takes the mark off again.
// Every change is made under the voucher's claim at the portal, so a run that
// holds it (a deletion, a reversal) refuses the change. Exit 0 done, 1
// refused or failed (the reason on standard error), 2 an unreadable command line.
#include "platform/portal/portalservices.h"
#include "platform/suite/ledgermarks.h"
#include "tools/common/scenariologin.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using tools::print;

// Returns the code it is given, so a caller can report and leave in one statement: fail(2, "a
// command expected") prints "wjledger: a command expected" on standard error and makes main return
// 2.
int fail(int code, const QString& text)
{
    print(stderr, u"wjledger: "_s + text + u'\n');
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"wjledger"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Audits, books and signs saved vouchers of the ledger."_s);
    parser.addHelpOption();
    const QCommandLineOption serverOption(u"server"_s, u"A folder of SQLite files or a PostgreSQL URL."_s,
                                          u"field"_s);
    const QCommandLineOption workstationOption(u"workstation"_s, u"The workstation's name."_s, u"name"_s,
                                               u"wjledger"_s);
    const QCommandLineOption yearOption(u"year"_s, u"The account year."_s, u"YYYY"_s);
    parser.addOptions({serverOption, workstationOption, yearOption});
    parser.addPositionalArgument(u"command"_s, u"list, audit, book, cashier, unaudit, unbook or uncashier."_s);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(2, parser.errorText());
    // parse(), unlike process(), neither shows the help nor exits on a bad option, which leaves
    // the exit code to this code. Help is tested before the year and the command, so --help works
    // alone; showHelp(0) ends the process and does not come back.
    if (parser.isSet(u"help"_s))
        parser.showHelp(0);

    const QStringList args = parser.positionalArguments();
    bool yearOk = false;
    const int year = parser.value(yearOption).toInt(&yearOk);
    // A --year left out reads as an empty string, which toInt rejects through yearOk, so absent,
    // non-numeric and too early years all end in the same message.
    if (!yearOk || year < 1900)
        return fail(2, u"--year is required"_s);
    if (args.isEmpty())
        return fail(2, u"a command expected"_s);
    const QString command = args.first();
    struct Change
    {
        suite::LedgerMark mark;
        bool on;
    };
    // Each command maps to a mark and its direction: "unbook" gives {Book, false}, so one call to
    // mark() further down serves all six. The keys also decide which commands are accepted; a new
    // entry here needs no other branch, but the command's help text should name it.
    const QHash<QString, Change> changes = {
        {u"audit"_s, {suite::LedgerMark::Audit, true}},     {u"unaudit"_s, {suite::LedgerMark::Audit, false}},
        {u"book"_s, {suite::LedgerMark::Book, true}},       {u"unbook"_s, {suite::LedgerMark::Book, false}},
        {u"cashier"_s, {suite::LedgerMark::Cashier, true}}, {u"uncashier"_s, {suite::LedgerMark::Cashier, false}},
    };
    suite::VoucherNumber voucher;
    if (command != u"list"_s) {
        if (!changes.contains(command) || args.size() != 4)
            return fail(2, u"the command is list, or a mark with PERIOD SIGN NUMBER"_s);
        bool periodOk = false, numberOk = false;
        // "audit 3 记 12" becomes {3, 记, 12}. A failed toInt yields 0 and clears its flag, so the
        // flags are tested along with the values before the voucher is used. The sign is checked
        // for being non-empty and nothing more.
        voucher = {args.at(1).toInt(&periodOk), args.at(2), args.at(3).toInt(&numberOk)};
        if (!periodOk || !numberOk || voucher.period < 1 || voucher.period > 12 || voucher.sign.isEmpty())
            return fail(2, u"PERIOD is 1 to 12, SIGN a voucher sign, NUMBER a whole number"_s);
    } else if (args.size() != 1) {
        return fail(2, u"list takes no arguments"_s);
    }

    // A fresh scratch server has no ledger to list or mark.
    if (parser.value(serverOption).isEmpty())
        return fail(
            2, u"--server is required: the server field of the account whose ledger to read (a folder of "
               "SQLite files or a PostgreSQL URL)"_s);

    tools::ScenarioLogin session;
    // open() returns the reason as text, and an empty string means the login stands. The login
    // date is 1 January of the account year.
    if (const QString failed = session.open(parser.value(serverOption), year, {}, u"wjledger"_s, u"总账"_s,
                                            parser.value(workstationOption), QDate(year, 1, 1),
                                            tools::YearMaking::Never);
        !failed.isEmpty())
        return fail(1, failed);
    if (!session.db.tableExists(u"GL_accvouch"_s))
        return fail(1, u"account %1 of %2 on that server has no ledger yet: make its vouchers first"_s
                           .arg(session.account)
                           .arg(year));
    suite::LedgerMarks ledger(session.db);

    if (command == u"list"_s) {
        const Result<QList<suite::LedgerVoucher>> vouchers = ledger.vouchers();
        if (!vouchers.ok())
            return fail(1, vouchers.error().text());
        QString out = u"iperiod,csign,ino_id,coutsysname,coutno_id,dbill_date,lines,ccheck,cbook,ccashier,voided\n"_s;
        // The values follow the order of the header line above, eleven of each; a new column has
        // to go into both at the same position.
        for (const suite::LedgerVoucher& v : vouchers.value())
            out += QStringList{QString::number(v.number.period), v.number.sign, QString::number(v.number.number),
                               v.system, v.link, v.date.toString(Qt::ISODate), QString::number(v.lines),
                               v.audited, v.booked, v.cashier, v.voided ? u"1"_s : u"0"_s}
                       .join(u',') +
                   u'\n';
        print(stdout, out);
        return 0;
    }

    portal::PortalServices services;
    if (!services.Init(session.login, session.db))
        return fail(1, services.ErrText());
    // A refused claim returns at once with the portal's reason: nothing has been changed and there
    // is no claim to release.
    if (!services.LockVoucher(voucher.period, voucher.sign, voucher.number, u"GL0203"_s))
        return fail(1, services.ErrText());
    // The command was found in the table before the login, so value() cannot fall back to a
    // default Change here.
    const Change change = changes.value(command);
    const Status marked = ledger.mark(voucher, change.mark, change.on, session.login.UserName());
    // The result of mark() is kept and looked at after the unlock, so the claim is given back
    // whether the mark was made or refused. Returning on the error first would leave the voucher
    // claimed.
    services.UnlockVoucher(voucher.period, voucher.sign, voucher.number);
    if (!marked.ok())
        return fail(1, marked.error().text());
    return 0;
}
