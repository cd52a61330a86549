// The month-end and its reversal of one category: 100,000 (and 10,000) persons
// with 60 number items over 300 departments, WA_WjData holding 12 months, on
// SQLite and (when WJ_TEST_PG names a server) PostgreSQL. Month-end and
// reversal alternate, so that each starts from the same month: the month-end
// closes May (copy with small change, 3 items cleared, the choice stored,
// marked, the ledger flagged), the reversal reopens it. Each beside its naive
// baseline: the month-end one autocommit INSERT per person and one autocommit
// UPDATE per row for the cleared items, the reversal the six statements with
// IN ... NOT IN ....
//
// The year-end carry of the same account (one category, 60 items, the twelve
// months of 2024 with December open, calculated and summed, one person in a
// hundred transferred out in December) into an empty 2025, three items
// cleared; next year is made new and empty before each run, untimed. Beside
// its naive baseline: every row copied into next year with an autocommit
// INSERT of its own, the month-1 updates as whole-table statements, one
// DELETE per transferred person.
// Beside it, the check a rerun of the year-end makes first: next year
// compared with what the carry recorded of it.
//
// The month-end and the year-end each beside itself followed by the analysis
// of the tables it wrote (db::analyseAfterWrite: the new month's WA_WjData,
// next year's WA_Psn and WA_WjData), as the operator waited for it when the
// steps gathered their statistics themselves; now the calculation that reads
// the rows gathers them (db::analyseBeforeRead), on SQLite as on PostgreSQL.
//
// Every step bare and analysed (the account's statistics put in the form
// before each run, untimed), the naive baselines analysed.
#include "bench/monthbenchmain.h"
#include "bench/vouchedmonth.h"
#include "allocation/schema.h"
#include "closing/categorysummary.h"
#include "closing/monthend.h"
#include "closing/monthreversal.h"
#include "closing/yearend.h"
#include "closing/yearendstore.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "setup/schema.h"
#include "shell/grade.h"
#include "shell/session.h"
#include "tax/schema.h"
#include "testsupport/accountregistries.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using wj::closing::ClearChoice;
using wj::closing::MonthEnd;
using wj::closing::MonthEndOutcome;
using wj::closing::MonthReversal;
using wj::closing::YearEndCarry;
using wj::closing::YearEndOutcome;
using wj::closing::YearEndStore;

namespace {

struct Calendar : wj::shell::PeriodCalendar
{
    int periodOfDate(const QDate& d) const override { return d.year() == 2024 ? d.month() : 0; }
    QString periodText(int p) const override { return QString::number(p); }
};

struct Silent : wj::closing::ClosingPrompts
{
    bool ask(const QString&) override { return true; }
    void tell(const wj::closing::Message& m) override { last = m; }
    wj::closing::Message last;
};

struct Month
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    QString error;
    QList<int> cleared;
};

std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<Month>> months;

Month& month(wj::db::Backend backend, int persons)
{
    auto& m = months[{backend, persons}];
    if (m)
        return *m;
    m = std::make_unique<Month>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).carriesSmallChange().month(2024, 1).lastClosed(2024, 4);
    for (int d = 1; d <= 300; ++d)
        b.department(QString::number(d).rightJustified(3, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.numbers(60);
    b.persons(persons);
    if (!b.ok()) {
        m->error = b.error();
        return *m;
    }
    m->cleared = {b.itemId(u"项目1"_s), b.itemId(u"项目2"_s), b.itemId(u"项目3"_s)};
    QList<wj::db::TableDef> extra{wj::allocation::codedSettingsTable(), wj::allocation::allocationRowsTable()};
    for (const wj::db::TableDef& t : wj::suite::accountTables())
        if (t.name == u"GL_mend"_s)
            extra << t;
    if (const wj::Status s = wj::setup::createTables(m->db, extra); !s.ok()) {
        m->error = s.error().text();
        return *m;
    }
    // Months 2 to 12 as copies of January; GL_mend with periods 1 to 4 closed.
    const QStringList columns = [&] {
        QStringList c;
        for (const wj::db::ColumnInfo& i : m->db.columns(u"WA_WjData"_s))
            c << i.name;
        return c;
    }();
    QStringList select;
    for (const QString& c : columns)
        select << (c.compare(u"iMonth"_s, Qt::CaseInsensitive) == 0 || c.compare(u"iAccMonth"_s, Qt::CaseInsensitive) == 0
                       ? u"?"_s
                       : c);
    for (int k = 2; k <= 12 && m->error.isEmpty(); ++k)
        if (!m->db.execute(u"INSERT INTO WA_WjData ("_s + columns.join(u", "_s) + u") SELECT "_s + select.join(u", "_s)
                               + u" FROM WA_WjData WHERE iMonth = 1"_s,
                           {k, k}))
            m->error = m->db.lastError();
    for (int p = 1; p <= 12 && m->error.isEmpty(); ++p)
        if (!m->db.execute(u"INSERT INTO GL_mend (iperiod, bflag, bflag_CA, bflag_FA, bflag_WA) VALUES (?, 0, 0, 0, ?)"_s,
                           {p, p <= 4 ? 1 : 0}))
            m->error = m->db.lastError();
    if (m->error.isEmpty() && !m->db.execute(u"UPDATE WA_account SET dStart_time = ?"_s, {QDate(2024, 1, 1)}))
        m->error = m->db.lastError();
    // May, the month closed, as its calculation and summing left it.
    if (m->error.isEmpty())
        m->error = wj::bench::vouchMonth(m->db, u"001"_s, 5, 2024);
    return *m;
}

wj::shell::LoginContext at(wj::db::SuiteDatabase& db, int period)
{
    wj::shell::LoginContext login;
    login.moveBusinessDate(QDate(2024, period, 15), period, 2024);
    login.gGrade = wj::shell::readAccountRow(db, u"001"_s).value_or(wj::shell::AccountRow{}).grade;
    login.gGrade.cWjGradeNum = u"001"_s;
    login.gbGradeOpen = true;
    login.gbOnlyGrade = true;
    return login;
}

bool closeMay(Month& m, bool naive)
{
    if (naive) {
        // As the old dialog did: one statement per person and per row, each its own transaction.
        auto& db = m.db;
        if (!db.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 6"_s)
            || !db.execute(u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = 6"_s))
            return false;
        const wj::Result<wj::db::Rows> persons =
            db.rows(u"SELECT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 5 AND bDCBZ <> 1"_s);
        QStringList columns;
        for (const wj::db::ColumnInfo& i : db.columns(u"WA_WjData"_s))
            columns << i.name;
        QStringList select;
        for (const QString& c : columns)
            select << (c.compare(u"iMonth"_s, Qt::CaseInsensitive) == 0 || c.compare(u"iAccMonth"_s, Qt::CaseInsensitive) == 0
                           ? u"6"_s
                       : c.compare(u"F_4"_s, Qt::CaseInsensitive) == 0 ? u"0"_s
                       : c.compare(u"F_5"_s, Qt::CaseInsensitive) == 0 ? u"F_4"_s
                                                                     : c);
        const QString insert = u"INSERT INTO WA_WjData ("_s + columns.join(u", "_s) + u") SELECT "_s
                               + select.join(u", "_s)
                               + u" FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 5 AND cPsn_Num = ?"_s;
        for (const auto& p : persons.valueOr())
            if (!db.execute(insert, {p.first()}))
                return false;
        QStringList sets;
        for (int id : m.cleared)
            sets << u"F_%1 = 0"_s.arg(id);
        for (const auto& p : persons.valueOr())
            if (!db.execute(u"UPDATE WA_WjData SET "_s + sets.join(u", "_s)
                                + u" WHERE cWjGradeNum = '001' AND iMonth = 6 AND cPsn_Num = ?"_s,
                            {p.first()}))
                return false;
        return db.execute(u"UPDATE WA_account SET iLastMonth = 5 WHERE cWjGradeNum = '001'"_s).ok
               && db.execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = 5"_s).ok;
    }
    wj::shell::LoginContext login = at(m.db, 5);
    Calendar calendar;
    MonthEnd monthEnd(m.db, login, login, calendar, nullptr);
    return monthEnd.run({ClearChoice{m.cleared, true}}).kind == MonthEndOutcome::Kind::Closed;
}

bool reopenMay(Month& m, bool naive)
{
    if (naive) {
        auto& db = m.db;
        const QString added = u"cPsn_Num IN (SELECT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 6 "
                              "AND cPsn_Num NOT IN (SELECT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = '001' "
                              "AND iMonth = 5))"_s;
        const wj::Status done = wj::db::withTransaction(db, [&]() -> wj::Status {
            for (const QString& sql :
                 QStringList{u"DELETE FROM WA_psn WHERE cWjGradeNum = '001' AND "_s + added,
                             u"DELETE FROM WA_SDS WHERE cWjGradeNum = '001' AND "_s + added,
                             u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 6 AND iYear = 2024"_s,
                             u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = 6 AND iYear = 2024"_s,
                             u"UPDATE WA_account SET iLastMonth = iLastMonth - 1 WHERE cWjGradeNum = '001'"_s,
                             u"UPDATE GL_mend SET bflag_WA = 0 WHERE iperiod >= 5"_s})
                if (const wj::db::ExecResult r = db.execute(sql); !r)
                    return r;
            return {};
        });
        return done.ok();
    }
    wj::shell::LoginContext login = at(m.db, 6);
    Calendar calendar;
    MonthReversal reversal(m.db, login, login, calendar, nullptr);
    Silent prompts;
    return reversal.confirm(u"001"_s, prompts) == MonthReversal::Outcome::Reversed;
}

// kind 0 the month-end, 1 the reversal; the other one runs untimed in between.
// analysedAfter: the month-end's new month analysed after it, timed with it.
void closing(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, int kind, bool naive,
             bool analysedAfter)
{
    Month& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == 1 && !closeMay(m, false)) {
            state.SkipWithError("month-end failed");
            return;
        }
        if (!wj::bench::prepareForm(state, form, {&m.db}))
            return;
        state.ResumeTiming();
        const bool done = kind == 0 ? closeMay(m, naive) : reopenMay(m, naive);
        if (done && analysedAfter)
            wj::db::analyseAfterWrite(m.db, {u"WA_WjData"_s}, state.range(0));
        state.PauseTiming();
        if (!done) {
            state.SkipWithError(m.db.lastError().toStdString().c_str());
            return;
        }
        if (kind == 0 && !reopenMay(m, false)) {
            state.SkipWithError("reversal failed");
            return;
        }
        state.ResumeTiming();
    }
}


// The account of the year-end: this year built once per backend and size,
// next year a scratch database of its own, made anew before every run.
struct Year
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    wj::shell::ModuleRegistries registries = wj::test::accountRegistries();
    std::unique_ptr<wj::test::ScratchDatabase> next;
    QString error;
    QList<int> cleared;
};

std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<Year>> years;

Year& year(wj::db::Backend backend, int persons)
{
    auto& y = years[{backend, persons}];
    if (y)
        return *y;
    y = std::make_unique<Year>();
    y->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!y->scratch->unavailable().isEmpty() || !y->scratch->open(y->db)) {
        y->error = y->scratch->unavailable().isEmpty() ? y->db.lastError() : y->scratch->unavailable();
        return *y;
    }
    if (const wj::Status s = y->registries.migrateAccountDatabase(y->db); !s.ok()) {
        y->error = s.error().text();
        return *y;
    }
    wj::test::PayrollMonthBuilder b(y->db);
    b.category(u"001"_s).carriesSmallChange().month(2024, 1).lastClosed(2024, 11);
    for (int d = 1; d <= 300; ++d)
        b.department(QString::number(d).rightJustified(3, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.numbers(60);
    b.persons(persons);
    b.copyMonths(12);
    if (!b.ok()) {
        y->error = b.error();
        return *y;
    }
    y->cleared = {b.itemId(u"项目1"_s), b.itemId(u"项目2"_s), b.itemId(u"项目3"_s)};
    if (!y->db.execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE iMonth = 12 AND cPsn_Num LIKE '%00'"_s))
        y->error = y->db.lastError();
    else
        // December calculated and summed, as the year-end asks of every category it closes.
        y->error = wj::bench::vouchMonth(y->db, u"001"_s, 12, 2024);
    return *y;
}

wj::shell::LoginContext december()
{
    wj::shell::LoginContext login;
    login.moveBusinessDate(QDate(2024, 12, 15), 12, 2024);
    login.gcAccId = u"001"_s;
    return login;
}

// As the old year-end did, but every row crossing into next year on its own.
wj::Status carryNaively(Year& y, wj::db::SuiteDatabase& next)
{
    auto& db = y.db;
    if (wj::Status s = y.registries.migrateAccountDatabase(next); !s.ok())
        return s;
    if (wj::Status s = YearEndStore::prepareNextYear(db, next, {}); !s.ok())
        return s;
    const auto copyRows = [&](const QString& table, const QString& where, const QVariantList& params) -> wj::Status {
        QStringList columns;
        for (const wj::db::ColumnInfo& c : db.columns(table))
            columns << c.name;
        const QString insert = u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s
                               + QStringList(columns.size(), u"?"_s).join(u", "_s) + u")"_s;
        wj::db::RowReader rows(db, u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + table + where, params);
        if (!rows.isValid())
            return wj::Error::database(rows.error(), table);
        QVariantList values;
        while (rows.next()) {
            values.clear();
            for (int i = 0; i < columns.size(); ++i)
                values << rows.value(i);
            if (const wj::db::ExecResult r = next.execute(insert, values); !r)
                return r;
        }
        return rows.error().isEmpty() ? wj::Status() : wj::Status(wj::Error::database(rows.error(), table));
    };
    for (const QString& table : YearEndStore::carriedTables()) {
        if (!db.tableExists(table))
            continue;
        if (const wj::db::ExecResult r = next.execute(u"DELETE FROM "_s + table); !r)
            return r;
        if (wj::Status s = copyRows(table, {}, {}); !s.ok())
            return s;
    }
    const wj::Result<wj::db::Rows> categories =
        db.rows(u"SELECT cWjGradeNum, iLastMonth FROM WA_account WHERE cWjGradeNum <> '000' ORDER BY cWjGradeNum"_s);
    if (!categories.ok())
        return categories.error();
    for (const auto& c : categories.value())
        if (wj::Status s = copyRows(u"WA_WjData"_s, u" WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                                    {c[0], c[1].toInt() + 1});
            !s.ok())
            return s;
    for (const QString& sql : QStringList{u"UPDATE WA_WjData SET iMonth = 1, iYear = 2025, iAccMonth = 1"_s,
                               u"UPDATE WA_State SET bCalBZ = 0, bSumBZ = 0"_s})
        if (const wj::db::ExecResult r = next.execute(sql); !r)
            return r;
    const wj::Result<wj::db::Rows> transferred = next.rows(
        u"SELECT cWjGradeNum, cPsn_Num, cPsn_Name FROM WA_WjData WHERE bDCBZ = 1 GROUP BY cWjGradeNum, cPsn_Num, cPsn_Name"_s);
    if (!transferred.ok())
        return transferred.error();
    for (const auto& p : transferred.value())
        if (const wj::db::ExecResult r = next.execute(
                u"DELETE FROM WA_Psn WHERE cPsn_Num = ? AND cPsn_Name = ? AND cWjGradeNum = ?"_s, {p[1], p[2], p[0]});
            !r)
            return r;
    QStringList cleared;
    for (int id : y.cleared)
        cleared << wj::db::ident::itemColumn(id) + u" = 0"_s;
    for (const QString& sql : QStringList{u"DELETE FROM WA_WjData WHERE bDCBZ = 1"_s,
                               u"UPDATE WA_account SET iLastMonth = 0, iLastYear = 2025"_s,
                               u"UPDATE WA_WjData SET F_5 = F_4"_s, u"UPDATE WA_WjData SET F_4 = 0, F_6 = 0"_s,
                               u"UPDATE WA_WjData SET "_s + cleared.join(u", "_s)})
        if (const wj::db::ExecResult r = next.execute(sql); !r)
            return r;
    for (const QString& table : db.tables())
        if (table.startsWith(u"wa"_s, Qt::CaseInsensitive) && db.columnExists(table, u"cWjGradeNum"_s))
            db.execute(u"DELETE FROM "_s + table + u" WHERE cWjGradeNum = '998'"_s);
    return {};
}

// analysedAfter: next year's tables analysed after the carry, timed with it.
void yearEnd(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, bool naive, bool analysedAfter)
{
    Year& y = year(backend, int(state.range(0)));
    if (!y.error.isEmpty()) {
        state.SkipWithError(y.error.toStdString().c_str());
        return;
    }
    std::unique_ptr<wj::db::SuiteDatabase> nextYear; // a connection to next year, closed untimed
    for (auto _ : state) {
        state.PauseTiming();
        nextYear.reset();
        y.next.reset();
        y.next = std::make_unique<wj::test::ScratchDatabase>(backend);
        const QString nextConnection = y.next->connection();
        nextYear = std::make_unique<wj::db::SuiteDatabase>();
        if (analysedAfter && !y.next->open(*nextYear)) {
            state.SkipWithError(nextYear->lastError().toStdString().c_str());
            return;
        }
        if (!wj::bench::prepareForm(state, form, {&y.db}))
            return;
        state.ResumeTiming();
        QString failure;
        if (naive) {
            wj::db::SuiteDatabase next;
            if (!y.next->open(next))
                failure = next.lastError();
            else if (const wj::Status s = carryNaively(y, next); !s.ok())
                failure = s.error().text();
        } else {
            wj::shell::LoginContext login = december();
            const auto parameter10 = [&](QString& text) {
                text = nextConnection;
                return true;
            };
            const auto migrate = [&](wj::db::SuiteDatabase& next) { return y.registries.migrateAccountDatabase(next); };
            YearEndCarry carry(y.db, login, login, {parameter10, migrate, nullptr});
            const YearEndOutcome out = carry.run(ClearChoice{y.cleared, true});
            if (out.kind != YearEndOutcome::Kind::Carried)
                failure = out.message.text;
            else if (analysedAfter)
                wj::db::analyseAfterWrite(*nextYear, {u"WA_Psn"_s, u"WA_WjData"_s}, state.range(0));
        }
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
}

// A rerun's check after a finished year-end: next year compared with what
// the carry recorded of every table it wrote, and searched for rows a carry
// never writes. The carry runs once beforehand, untimed.
void yearEndCheck(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    Year& y = year(backend, int(state.range(0)));
    if (!y.error.isEmpty()) {
        state.SkipWithError(y.error.toStdString().c_str());
        return;
    }
    y.next.reset();
    y.next = std::make_unique<wj::test::ScratchDatabase>(backend);
    const QString nextConnection = y.next->connection();
    wj::shell::LoginContext login = december();
    const auto parameter10 = [&](QString& text) {
        text = nextConnection;
        return true;
    };
    const auto migrate = [&](wj::db::SuiteDatabase& next) { return y.registries.migrateAccountDatabase(next); };
    if (const YearEndOutcome out = YearEndCarry(y.db, login, login, {parameter10, migrate, nullptr})
                                       .run(ClearChoice{y.cleared, true});
        out.kind != YearEndOutcome::Kind::Carried) {
        state.SkipWithError(out.message.text.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&y.db}))
            return;
        YearEndCarry carry(y.db, login, login, {parameter10, migrate, nullptr});
        if (const std::optional<wj::closing::Message> refused = carry.check()) {
            state.SkipWithError(refused->text.toStdString().c_str());
            return;
        }
    }
}

} // namespace

// The category summary of three categories (001 to 003), each holding the same
// 100,000 (and 10,000) persons with 60 number items in month 5, into '998':
// the checks and the rebuild in one transaction, set-wise, beside the naive
// baseline of the old dialog (the sums read once, then one autocommit WA_psn
// and one autocommit WA_WjData insert per person; on SQLite at 10,000 only,
// where each commit waits on the disk).
namespace {

struct SummaryAnswers : wj::closing::SummaryPrompts
{
    bool confirm(const QString&, const QString&) override { return true; }
    void tell(const wj::closing::Message& m) override { last = m.text; }
    void conflict(const wj::closing::Message& m, int) override { last = m.text; }
    QString last;
};

struct SummaryMonth
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    QString error;
};

std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<SummaryMonth>> summaryMonths;

SummaryMonth& summaryMonth(wj::db::Backend backend, int persons)
{
    auto& m = summaryMonths[{backend, persons}];
    if (m)
        return *m;
    if (summaryMonths.size() == 1)
        // Gone while the application still runs, with their scratch databases.
        qAddPostRoutine([] { summaryMonths.clear(); });
    m = std::make_unique<SummaryMonth>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).withholdsTax().month(2024, 5).lastClosed(2024, 4);
    for (int d = 1; d <= 300; ++d)
        b.department(QString::number(d).rightJustified(3, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.numbers(60);
    b.persons(persons);
    if (!b.ok()) {
        m->error = b.error();
        return *m;
    }
    // The vouchers' table the summary looks in once '998' holds the month.
    if (const wj::Status s = wj::setup::createTables(m->db, {wj::allocation::allocationRowsTable()}); !s.ok()) {
        m->error = s.error().text();
        return *m;
    }
    // Categories 002 and 003 as copies of 001: their account rows, items, departments, persons and month.
    for (const QString& table : {u"WA_account"_s, u"WA_WjItem"_s, u"WA_Dept"_s, u"WA_psn"_s, u"WA_WjData"_s}) {
        QStringList columns, select;
        for (const wj::db::ColumnInfo& c : m->db.columns(table)) {
            if (c.identity)
                continue;
            columns << c.name;
            select << (c.name.compare(u"cWjGradeNum"_s, Qt::CaseInsensitive) == 0 ? u"?"_s : c.name);
        }
        for (const QString& category : {u"002"_s, u"003"_s})
            if (m->error.isEmpty()
                && !m->db.execute(u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") SELECT "_s
                                      + select.join(u", "_s) + u" FROM "_s + table + u" WHERE cWjGradeNum = '001'"_s,
                                  {category}))
                m->error = m->db.lastError();
    }
    // Each category's May as its calculation, with its tax, and its summing left it.
    for (const QString& category : {u"001"_s, u"002"_s, u"003"_s}) {
        if (m->error.isEmpty())
            if (const wj::Status seeded = wj::tax::seedCategoryTax(m->db, category, {}); !seeded.ok())
                m->error = seeded.error().text();
        if (m->error.isEmpty())
            m->error = wj::bench::vouchMonth(m->db, category, 5, 2024);
    }
    return *m;
}

bool summarise(SummaryMonth& m, const wj::shell::ModuleRegistries& registries, bool naive)
{
    wj::db::SuiteDatabase& db = m.db;
    if (naive) {
        if (!db.execute(u"DELETE FROM WA_psn WHERE cWjGradeNum = '998'"_s)
            || !db.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '998' AND iMonth = 5"_s))
            return false;
        QStringList sums, columns, marks;
        for (const auto& r : db.rows(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE iSetWjItemStyle = 0 "
                                     "ORDER BY iWjItem_id"_s)
                                 .valueOr()) {
            sums << u"SUM(F_%1)"_s.arg(r[0].toInt());
            columns << u"F_%1"_s.arg(r[0].toInt());
            marks << u"?"_s;
        }
        const wj::Result<wj::db::Rows> rows = db.rows(
            u"SELECT cPsn_Num, cPsn_Name, MIN(cDept_Num), "_s + sums.join(u", "_s)
            + u" FROM WA_WjData WHERE cWjGradeNum IN ('001', '002', '003') AND iMonth = 5 AND bTFBZ = 0 "
              "AND bDCBZ = 0 GROUP BY cPsn_Num, cPsn_Name ORDER BY cPsn_Num"_s);
        if (!rows.ok())
            return false;
        const QString person =
            u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num) VALUES ('998', ?, ?, ?)"_s;
        const QString row = u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iYear, iMonth, "
                            "iAccMonth, "_s
                            + columns.join(u", "_s) + u") VALUES ('998', ?, ?, ?, 2024, 5, 5, "_s + marks.join(u", "_s)
                            + u')';
        for (const QList<QVariant>& r : rows.value()) {
            if (!db.execute(person, {r[0], r[1], r[2]}))
                return false;
            if (!db.execute(row, r))
                return false;
        }
        return true;
    }
    wj::shell::LoginContext login;
    login.moveBusinessDate(QDate(2024, 5, 15), 5, 2024);
    wj::closing::CategorySummary summary(db, login, login, registries);
    SummaryAnswers answers;
    return summary.confirm({u"001"_s, u"002"_s, u"003"_s}, answers) == wj::closing::CategorySummary::Outcome::Summed;
}

void categorySummary(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, bool naive)
{
    SummaryMonth& m = summaryMonth(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    const wj::shell::ModuleRegistries registries = wj::test::accountRegistries();
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        if (!summarise(m, registries, naive)) {
            state.SkipWithError(m.db.lastError().toStdString().c_str());
            return;
        }
    }
}

void registerAll()
{
    using namespace wj::bench;
    for (const auto& [backendName, backend] : kBackends) {
        const std::string name = backendName;
        inBothForms(name + "/monthEnd", monthSizes, 3, closing, backend, 0, false, false);
        inBothForms(name + "/monthEnd/followed_by_analysis", monthSizes, 3, closing, backend, 0, false, true);
        inForm(name + "/monthEnd/naive", Form::Analysed, monthSizes, 1, closing, backend, 0, true, false);
        inBothForms(name + "/reversal", monthSizes, 3, closing, backend, 1, false, false);
        inForm(name + "/reversal/naive", Form::Analysed, monthSizes, 1, closing, backend, 1, true, false);
        inBothForms(name + "/yearEnd", monthSizes, 3, yearEnd, backend, false, false);
        inBothForms(name + "/yearEnd/followed_by_analysis", monthSizes, 3, yearEnd, backend, false, true);
        // The baselines at 10,000 only: at 100,000 each would run about ten minutes.
        inForm(name + "/yearEnd/naive", Form::Analysed, smallSize, 1, yearEnd, backend, true, false);
        inBothForms(name + "/yearEndCheck", monthSizes, 3, yearEndCheck, backend);
        inBothForms(name + "/categorySummary", monthSizes, 3, categorySummary, backend, false);
        // On SQLite each of the baseline's commits waits on the disk: 10,000 only.
        inForm(name + "/categorySummary/naive", Form::Analysed,
               backend == wj::db::Backend::Sqlite ? smallSize : monthSizes, 1, categorySummary, backend, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll, [] {
        months.clear();
        years.clear();
    });
}
