#pragma once

#include "closing/clearzero.h"
#include "closing/closingprompts.h"
#include "closing/nextyeardatabase.h"
#include "closing/yearendstore.h"

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
class Transaction;
} // namespace wj::db
namespace wj::shell {
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::closing {

class PortalPeriod;

// The failpoints of the year-end, in the order a run on PostgreSQL passes
// them (on SQLite "yearend.committed" comes before "yearend.current").
const QStringList& yearEndFailpoints();

// What the year-end needs beyond the current year's connection.
struct YearEndSite
{
    // Parameter 10 of the portal: where next year's account is.
    AccountYearParameter parameter10;
    // The module's account migrators, run on next year's database as its
    // first login would, before the carry.
    std::function<Status(db::SuiteDatabase&)> migrate;
    // Told the last closed period afterwards; may be null.
    PortalPeriod* portal = nullptr;
    // Called in a rerun's carry once it found next year as the last carry
    // left it, before anything is emptied; may be null.
    std::function<void()> compared;
};

struct YearEndOutcome
{
    enum class Kind
    {
        Carried, // both years written; message is "年末处理完毕！"
        Refused, // nothing written
        Failed,  // rolled back; message says why
    };
    Kind kind = Kind::Refused;
    Message message;
};

// The year-end (frmEndOfMonthProcess with Option2): in period 12, once every
// category has closed month 11, it carries the account into next year's
// account database (the settings, the personnel files, each category's open
// month as month 1 with the small change carried, the transferred persons
// dropped, every category with no month closed) and removes the summary
// category '998' from this year.
//
// PostgreSQL: both years are schemas of one database, and the whole year-end
// is one transaction. SQLite: next year is a file of its own, attached; one
// transaction writes next year with a marker of what this year still has to
// do, a second one does it. A run that finds the marker pending does only
// the second, so a kill at any moment leaves both years as before, as after,
// or finished by the next run.
//
// A year-end run again after a finished one (December is still open) carries
// again, but only onto what the last carry left: each carry records beside
// its marker, per table it wrote, the rows' number and digest; the rerun
// compares them in its own transaction before it empties anything, and is
// refused once next year has moved on (a changed or added row, a month
// closed, calculated or summed, summaries, tax, allocation, vouchers or an
// interface's data of its own). Next year's '998' stays as the first carry
// brought it when this year no longer has one.
//
// December is closed as every other month: the month's gate vouches for each
// category's open month, before the questions and again in the carry's
// transaction.
class YearEndCarry
{
public:
    YearEndCarry(db::SuiteDatabase& db, const shell::Session& session, shell::RunState& state, YearEndSite site);

    // Why the year-end cannot run (period, a lagging category, no next year,
    // next year holding payroll rows of its own, or, after a finished
    // year-end, no longer what it carried); nothing when it can.
    std::optional<Message> check();

    // The carry, or, when next year holds this year's carry with this year's
    // part still pending, what is left of it in this year. clear: the items chosen in frmClearZero_c and
    // whether to remember them under '000'; nothing when none were chosen.
    YearEndOutcome run(const std::optional<ClearChoice>& clear);

    // Confirm of the dialog: the question, the checks, the clear-to-zero
    // question and chooser, the carry and its outcome told. True when the
    // dialog closes, false when it stays open.
    using ClearChooser = std::function<std::optional<ClearChoice>(ClearZeroLists&)>;
    bool confirm(ClosingPrompts& prompts, const ClearChooser& chooseClear);

    static QString doneText() { return QStringLiteral("年末处理完毕！"); }
    // Asked before the usual question when a finished year-end is run again.
    static QString carryAgainQuestion();
    static Message nextYearHasData();

private:
    // Opens next year; the marker this year left there, if any.
    Result<std::optional<CarryMarker>> openNextYear();
    // Next year holds this year's carry (its rows are not next year's own).
    bool carriedFromHere(const std::optional<CarryMarker>& marker) const;
    // ... and this year's part of it is not yet committed.
    bool unfinishedFromHere(const std::optional<CarryMarker>& marker) const;
    // compare: a rerun compares next year with what the last carry left.
    std::optional<Message> check(bool compare);
    // The month's gate on the open month of each category the year-end
    // closes, named where there are several: the first refusal; inside the
    // carry, the booking form, which holds the months until it ends.
    std::optional<Message> unvouchedMonth(db::Transaction* carrying = nullptr);
    // again: a rerun after a finished year-end, refused (m_changed set) when
    // next year no longer holds what it carried.
    Status carry(const std::optional<ClearChoice>& clear, bool again);
    // The refusal of a rerun, logged with the table that differs.
    static Message refusedBy(const QString& table);
    Status finishCurrentYear(const std::optional<ClearChoice>& choice, bool markDone);
    YearEndOutcome finished(const Status& status);

    db::SuiteDatabase& m_db;
    const shell::Session& m_session;
    shell::RunState& m_state;
    YearEndSite m_site;
    NextYearDatabase m_next;
    // The first of next year's tables a rerun found changed since the carry.
    QString m_changed;
    // The gate's refusal inside the carry's transaction.
    std::optional<Message> m_unvouched;
};

} // namespace wj::closing
