/*
 * Decides whether the year-end may run, carries this year's payroll into next year's database,
 * does what is then left in this year, and turns the result into a message and new session state.
 * confirm asks the questions and calls run; run checks again, reads the marker in next year and
 * chooses between the whole carry and finishing this year alone. Checks and table preparation
 * reach next year over its own connection, m_next; the carry releases that and goes on through
 * this year's connection, with next year as an attached file or a schema. A refusal met inside the
 * carry's transaction travels in m_changed or m_unvouched to finished.
 */
#include "closing/yearend.h"

#include "closing/closingperiod.h"
#include "closing/yearendstore.h"
#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "payroll/monthgate.h"
#include "shell/session.h"
#include "shell/statustexts.h"

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using Icon = Message::Icon;

namespace {

const QString kTitle = u"工资管理"_s;
const QString kAccountRow = u"000"_s;

// Next year's file stays attached while the year-end writes it, and no longer.
class Attached
{
public:
    // Attaches nothing yet: on PostgreSQL the object stays idle, and its destructor then has
    // nothing to undo.
    explicit Attached(db::SuiteDatabase& db)
        : m_db(db)
    {}
    ~Attached()
    {
        if (m_attached) {
            journalAhead();
            YearEndStore::detach(m_db);
        }
    }
    Status attach(const QString& file)
    {
        const Status s = YearEndStore::attach(m_db, file);
        // A failed attach leaves the flag false, so the destructor does not detach what was never
        // there.
        m_attached = s.ok();
        return s;
    }
    // The carry writes tens of megabytes into next year: through the file's
    // write-ahead log each page would be written twice, into the log and
    // again by the checkpoint after the commit. A rollback journal has them
    // written once, into the file, and keeps only the pages the file had; a
    // kill leaves next year as before all the same. The file goes back to
    // its log before anything else is written.
    void journalInPlace() { m_inPlace = YearEndStore::journalInPlace(m_db); }
    void journalAhead()
    {
        // The carry calls this after its commit and the destructor calls it again; clearing the
        // flag makes the second call do nothing.
        if (m_inPlace)
            YearEndStore::journalAhead(m_db);
        m_inPlace = false;
    }

private:
    db::SuiteDatabase& m_db;
    // Set by a successful attach and kept until the object ends.
    bool m_attached = false;
    // True only while the switch to the rollback journal is confirmed and not yet taken back.
    bool m_inPlace = false;
};

} // namespace

const QStringList& yearEndFailpoints()
{
    static const QStringList names = {u"yearend.begin"_s,   u"yearend.settings"_s,  u"yearend.rows"_s,
                                      u"yearend.marked"_s,  u"yearend.current"_s,   u"yearend.committed"_s,
                                      u"yearend.done"_s};
    return names;
}

// m_next is built from m_site.parameter10 and not from the parameter, which has been moved from by
// then. That needs m_site to stay declared before m_next in the class.
YearEndCarry::YearEndCarry(db::SuiteDatabase& db, const shell::Session& session, shell::RunState& state,
                           YearEndSite site)
    : m_db(db)
    , m_session(session)
    , m_state(state)
    , m_site(std::move(site))
    , m_next(m_site.parameter10)
{
}

// An error means that next year could not be opened or its marker not read. A value without a
// marker means next year is there but holds no record of a carry.
Result<std::optional<CarryMarker>> YearEndCarry::openNextYear()
{
    if (Status opened = m_next.open(m_session.gcAccId, m_session.giAccYear + 1, m_db); !opened.ok())
        return opened.error();
    return YearEndStore::readMarker(m_next.database());
}

// With giAccYear 2024 a marker whose fromYear is 2024 counts; one with 2023 is treated as if there
// were none.
bool YearEndCarry::carriedFromHere(const std::optional<CarryMarker>& marker) const
{
    return marker && marker->fromYear == m_session.giAccYear;
}

bool YearEndCarry::unfinishedFromHere(const std::optional<CarryMarker>& marker) const
{
    return carriedFromHere(marker) && marker->pending;
}

std::optional<Message> YearEndCarry::check()
{
    // The full form, used before the questions; run passes false.
    return check(true);
}

// Goes from the session to this year's tables and then to next year's database, ending at the
// first refusal. When it returns nothing m_next is still open: run reads the marker through it,
// and the callers release it.
std::optional<Message> YearEndCarry::check(bool compare)
{
    if (m_session.giPeriod != 12)
        return Message{u"年末处理只能在12月进行！"_s, Icon::Critical, kTitle};
    YearEndStore store(m_db, {});
    const Result<QStringList> lagging = store.lagging(m_state.gbOnlyGrade);
    if (!lagging.ok())
        return Message{u"年末处理未成功！\n"_s + logged(lcClosing(), lagging.error(), u"categories"_s).text(),
                       Icon::Critical, kTitle};
    if (!lagging->isEmpty())
        return Message{u"工资类别["_s + lagging->first() + u"]尚未进行11月的月末处理，不能进行年末处理！"_s,
                       Icon::Critical, kTitle};
    if (std::optional<Message> unvouched = unvouchedMonth())
        return unvouched;
    // Whichever of the two steps failed, the operator is told that next year's account is missing;
    // the actual error goes to the log alone.
    const Result<std::optional<CarryMarker>> marker = openNextYear();
    if (!marker.ok()) {
        logged(lcClosing(), marker.error(), u"next year's account"_s);
        m_next.release();
        return Message{u"未建下一年的年度账，不能进行年末处理！  "_s, Icon::Critical, {}};
    }
    // Next year was already written in full by the carry that left this marker, so the rows in it
    // are no reason to refuse.
    if (unfinishedFromHere(marker.value()))
        return std::nullopt;
    if (carriedFromHere(marker.value())) {
        if (!compare)
            return std::nullopt;
        db::SuiteDatabase& next = m_next.database();
        // Without the table of prints there is nothing to compare next year with, so a rerun is
        // refused instead of being let through.
        if (!next.tableExists(YearEndStore::printTable()))
            return refusedBy(YearEndStore::printTable());
        // Here next year is the store's own connection, so its tables need no qualifier; in the
        // carry the same method runs over this year's connection with one.
        const Result<QString> changed = YearEndStore(next, {}).changedSinceCarry();
        if (!changed.ok())
            return Message{u"年末处理未成功！\n"_s + logged(lcClosing(), changed.error(), u"next year's rows"_s).text(),
                           Icon::Critical, kTitle};
        if (!changed->isEmpty())
            return refusedBy(changed.value());
        return std::nullopt;
    }
    // No carry from this year is recorded, so payroll rows found now were entered in next year
    // itself and would be lost to the copy.
    const Result<bool> rows = YearEndStore::hasPayrollRows(m_next.database());
    if (!rows.ok())
        return Message{u"年末处理未成功！\n"_s + logged(lcClosing(), rows.error(), u"next year's rows"_s).text(),
                       Icon::Critical, kTitle};
    if (rows.value())
        return nextYearHasData();
    return std::nullopt;
}

// Both forms end in the same test of the booked figures and differ in where the stamp comes from:
// outside a transaction from monthChecked and monthStamp, inside the carry from the generation
// that vouchMonth returns.
std::optional<Message> YearEndCarry::unvouchedMonth(db::Transaction* carrying)
{
    YearEndStore store(m_db, {});
    const Result<QList<std::pair<QString, int>>> open = store.openMonths(m_state.gbOnlyGrade);
    if (!open.ok())
        return Message{u"年末处理未成功！\n"_s + logged(lcClosing(), open.error(), u"categories"_s).text(),
                       Icon::Critical, kTitle};
    const bool several = open->size() > 1;
    for (const auto& [category, month] : open.value()) {
        // month is the one after the last closed: a category with iLastMonth 11 is vouched for in
        // month 12.
        const shell::MonthScope scope{category, month, m_session.giAccYear};
        const QString named = several ? category : QString();
        Status vouched;
        payroll::MonthStamp now;
        if (carrying) {
            const Result<payroll::VouchedMonth> held = payroll::vouchMonth(*carrying, scope, named);
            vouched = held.ok() ? Status() : Status(held.error());
            if (held.ok())
                now.generation = held->generation();
        } else {
            vouched = payroll::monthChecked(m_db, scope, named);
            const Result<payroll::MonthStamp> stamp = payroll::monthStamp(m_db, scope);
            // The stamp's error counts only if the check itself passed, so a refusal by the gate
            // is not covered up by a later read error.
            if (vouched.ok() && !stamp.ok())
                vouched = stamp.error();
            // The default stamp taken after an error is not compared, since vouched is no longer
            // ok by then.
            now = stamp.valueOr({});
        }
        // December is not closed on vouchers its figures no longer give.
        if (vouched.ok())
            vouched = payroll::bookedFiguresStand(m_db, scope, now, several);
        // A refusal is an answer of the gate and is shown in its own words as a warning; other
        // errors are failures and get the year-end's failure text.
        if (vouched.is(ErrorKind::Refused))
            return Message{vouched.error().text(), Icon::Warning, kTitle};
        if (!vouched.ok())
            return Message{shell::failureText(lcClosing(), vouched.error(), u"the month's marks"_s, u"年末处理未成功！\n"_s),
                           Icon::Critical, kTitle};
    }
    return std::nullopt;
}

QString YearEndCarry::carryAgainQuestion()
{
    return u"  本年已做过年末处理！再次处理将从本年重新结转下一年度的期初数据，替换上次年末处理结转的数据。  \n\r"
           "  继续年末处理吗？  "_s;
}

Message YearEndCarry::nextYearHasData()
{
    return {u"下一年度已有工资数据，不能进行年末处理！"_s, Icon::Critical, kTitle};
}

// The operator reads the same text as for a next year with data of its own; which table differs is
// found in the log.
Message YearEndCarry::refusedBy(const QString& table)
{
    logged(lcClosing(),
           Error{ErrorKind::Refused, u"next year's %1 no longer holds what the last year-end carried"_s.arg(table), {}},
           u"year-end run again"_s);
    return nextYearHasData();
}

// This year's part: '998' removed and the clear-to-zero choice remembered
// under the account row, as the dialog remembers it while no category is open.
static Status currentYearPart(db::SuiteDatabase& db, YearEndStore& store, const std::optional<ClearChoice>& choice)
{
    if (Status s = store.removeSummaryCategory(); !s.ok())
        return s;
    // Without a choice the one remembered earlier under the account row stays as it is.
    if (choice)
        return ClosingStore(db).remember(kAccountRow, choice->items, choice->keep);
    return {};
}

// Runs in two stages. Next year's tables are first brought up to this year's columns over their
// own connection; those additions stay if the carry later fails, and another run adds only what is
// still lacking. Then one transaction on this year's connection writes the rows, the prints and
// the marker.
Status YearEndCarry::carry(const std::optional<ClearChoice>& clear, bool again)
{
    const int nextYear = m_session.giAccYear + 1;
    const bool sqlite = m_db.isSqlite();
    // Next year's payroll columns as they are once prepared: what its
    // rounding of amounts would do to the carried rows.
    QList<db::ColumnInfo> nextData;
    {
        YearEndStore here(m_db, {});
        const Result<QStringList> interfaces = here.interfaceTables();
        if (!interfaces.ok())
            return interfaces.error();
        db::SuiteDatabase& next = m_next.database();
        // The migrators go first, so that prepareNextYear mirrors only what they have not created
        // themselves.
        if (m_site.migrate)
            if (Status migrated = m_site.migrate(next); !migrated.ok())
                return migrated;
        if (Status prepared = YearEndStore::prepareNextYear(m_db, next, interfaces.value()); !prepared.ok())
            return prepared;
        // Read while next year's own connection is still open; carryOpenMonths needs it after the
        // release.
        nextData = next.columns(u"WA_WjData"_s);
    }
    QList<ClearItem> cleared;
    if (clear) {
        const Result<QList<ClearItem>> items = ClosingStore(m_db).accountItems();
        if (!items.ok())
            return items.error();
        // The choice is matched against the account's items, so an id without an item is dropped.
        // Small-change items are left out even when chosen, because their amount has to reach
        // month 1.
        for (const ClearItem& item : items.value())
            if (clear->items.contains(item.id) && !isSmallChangeItem(item.name))
                cleared << item;
    }
    // Taken before the release; from here on next year is addressed through m_db only.
    const QString place = m_next.place();
    m_next.release();

    WJ_FAILPOINT("yearend.begin");
    // Declared outside the transaction's block, so it is destroyed after the transaction: SQLite
    // can neither detach a file nor change its journal mode while one is open.
    Attached attached(m_db);
    if (sqlite) {
        if (Status s = attached.attach(place); !s.ok())
            return s;
        attached.journalInPlace();
    }
    YearEndStore store(m_db, sqlite ? YearEndStore::sqliteAlias() : place);
    const Result<QStringList> interfaces = store.interfaceTables();
    if (!interfaces.ok())
        return interfaces.error();
    {
        db::Transaction tx(m_db);
        if (!tx.active())
            return tx.beginError();
        // Vouched for again where nothing else can change it until the carry commits.
        m_unvouched = unvouchedMonth(&tx);
        // The whole message is kept, because the error returned here carries only its text and
        // finished needs the icon as well.
        if (m_unvouched)
            return Error{ErrorKind::Refused, m_unvouched->text, {}};
        if (again) {
            // Decided again here: another workstation may have written next
            // year since the check.
            const Result<QString> changed = store.changedSinceCarry();
            if (!changed.ok())
                return changed.error();
            if (!changed->isEmpty()) {
                m_changed = changed.value();
                return Error{ErrorKind::Refused, m_changed, {}};
            }
            if (m_site.compared)
                m_site.compared();
            // The first run took '998' out of this year after carrying it.
            const Result<bool> summary = store.hasSummaryCategory();
            if (!summary.ok())
                return summary.error();
            // When this year has lost its '998', next year's rows of it are the only ones left and
            // must not be emptied. When this year still has it, they are replaced like the others.
            store.keepSummaryCategory(!summary.value());
            store.carryAgain(true);
            // Disarmed before the carry's own deletes and inserts, so that these do not count as
            // work done in next year; writePrint arms the tables again.
            if (Status s = store.disarm(YearEndStore::carriedTables() + interfaces.value() << u"WA_WjData"_s); !s.ok())
                return s;
        }
        QStringList copied;
        for (const QString& table : YearEndStore::carriedTables() + interfaces.value()) {
            // A table this year lacks is skipped and stays out of copied, so it gets neither a
            // print nor an advanced identity.
            if (!m_db.tableExists(table))
                continue;
            if (Status s = store.copyTable(table); !s.ok())
                return s;
            copied << table;
        }
        // Has to follow the copy, which brought this year's flags and last closed month along with
        // the rows.
        if (Status s = store.resetNextYearStates(nextYear); !s.ok())
            return s;
        WJ_FAILPOINT("yearend.settings");
        // check has let only period 12 through: with giMonth 12 this gives 1, with giMonth 10 it
        // gives 3.
        const int accMonth = m_session.giPeriod - m_session.giMonth + 1;
        if (Status s = store.carryOpenMonths(nextYear, accMonth, cleared, nextData); !s.ok())
            return s;
        // Needs next year's WA_WjData filled, since the flag that marks a transferred person is
        // read from the carried rows.
        if (Status s = store.dropTransferred(); !s.ok())
            return s;
        // The append changes copied itself, so the prints written next cover WA_WjData too.
        if (Status s = store.advanceIdentities(copied << u"WA_WjData"_s); !s.ok())
            return s;
        // Comes after the last write to the copied tables: a change made later in the carry would
        // look to the next rerun like next year's own work.
        if (Status s = store.writePrint(copied); !s.ok())
            return s;
        WJ_FAILPOINT("yearend.rows");
        // Pending while this year's part is still to commit on its own (SQLite);
        // on PostgreSQL it commits with this transaction.
        if (Status s = store.writeMarker({m_session.giAccYear, sqlite, clear}); !s.ok())
            return s;
        WJ_FAILPOINT("yearend.marked");
        if (!sqlite) {
            if (Status s = currentYearPart(m_db, store, clear); !s.ok())
                return s;
            WJ_FAILPOINT("yearend.current");
        }
        if (Status s = tx.commit(); !s.ok())
            return s;
    }
    // Only possible once the transaction has ended, and wanted before finishCurrentYear writes the
    // marker into the same file.
    attached.journalAhead();
    WJ_FAILPOINT("yearend.committed");
    if (!sqlite)
        return {};
    // False because the file is still attached by the object above, which also detaches it after
    // this call.
    return finishCurrentYear(clear, false);
}

// SQLite: this year's part in a transaction of its own, next year's marker
// set done with it. Run again after a kill it does the same again.
Status YearEndCarry::finishCurrentYear(const std::optional<ClearChoice>& choice, bool attach)
{
    // When the carry calls with attach false, this object stays idle and leaves the detaching to
    // the carry's own.
    Attached attached(m_db);
    if (attach && m_db.isSqlite())
        if (Status s = attached.attach(m_next.place()); !s.ok())
            return s;
    YearEndStore store(m_db, m_db.isSqlite() ? YearEndStore::sqliteAlias() : m_next.place());
    return db::withTransaction(m_db, [&]() -> Status {
        if (Status s = currentYearPart(m_db, store, choice); !s.ok())
            return s;
        // Set in the same transaction as the removal: if that fails, the marker stays pending and
        // the next run comes back here.
        if (m_db.isSqlite())
            if (Status s = store.markerDone(m_session.giAccYear); !s.ok())
                return s;
        WJ_FAILPOINT("yearend.current");
        return {};
    });
}

// The two refusals are looked at before the status, because the carry reports them as errors too
// and they would otherwise be told as failures. The session's state moves on only after success.
YearEndOutcome YearEndCarry::finished(const Status& status)
{
    YearEndOutcome out;
    if (!m_changed.isEmpty())
        return {YearEndOutcome::Kind::Refused, refusedBy(m_changed)};
    if (m_unvouched)
        return {YearEndOutcome::Kind::Refused, *m_unvouched};
    if (!status.ok()) {
        logged(lcClosing(), status.error(), u"year-end"_s);
        out.kind = YearEndOutcome::Kind::Failed;
        out.message = {shell::heldElsewhereOr(status.error(), u"年末处理未成功！\n"_s + status.error().text()),
                       Icon::Critical, kTitle};
        return out;
    }
    m_state.giLastYear = m_session.giAccYear + 1;
    // No month of the new year is closed yet, matching what resetNextYearStates wrote into next
    // year's account rows.
    m_state.giLastMonth = 0;
    // Both years are committed by now, so a portal that cannot be told is logged and does not turn
    // the outcome into a failure.
    if (m_site.portal)
        if (const Result<int> told = ClosingPeriod::reconcile(m_db, *m_site.portal); !told.ok())
            logged(lcClosing(), told.error(), u"telling the portal the closed period"_s);
    WJ_FAILPOINT("yearend.done");
    out.kind = YearEndOutcome::Kind::Carried;
    out.message = {doneText(), Icon::None, {}};
    return out;
}

// Releases m_next on each way out, after a refusal as after a carry, so that next year's own
// connection is not left open behind the dialog.
YearEndOutcome YearEndCarry::run(const std::optional<ClearChoice>& clear)
{
    // A rerun's comparison with next year is left to the carry's transaction,
    // which must make it anyway.
    if (std::optional<Message> refused = check(false)) {
        m_next.release();
        return {YearEndOutcome::Kind::Refused, *refused};
    }
    const Result<std::optional<CarryMarker>> marker = YearEndStore::readMarker(m_next.database());
    if (!marker.ok()) {
        m_next.release();
        return finished(marker.error());
    }
    if (unfinishedFromHere(marker.value())) {
        // Next year holds this year's carry: only this year's part is left.
        const std::optional<ClearChoice> choice = marker.value()->choice;
        const Status done = finishCurrentYear(choice, true);
        m_next.release();
        return finished(done);
    }
    const Status carried = carry(clear, carriedFromHere(marker.value()));
    m_next.release();
    return finished(carried);
}

bool YearEndCarry::confirm(ClosingPrompts& prompts, const ClearChooser& chooseClear)
{
    // A year-end that was carried and not finished is finished without a question.
    const Result<std::optional<CarryMarker>> found = openNextYear();
    // A next year that cannot be opened counts as neither case here; check below opens it again
    // and reports the failure.
    const bool resume = found.ok() && unfinishedFromHere(found.value());
    const bool again = found.ok() && carriedFromHere(found.value()) && !resume;
    m_next.release();
    if (resume) {
        // No choice is passed, as run takes it from the marker.
        const YearEndOutcome out = run(std::nullopt);
        prompts.tell(out.message);
        return out.kind != YearEndOutcome::Kind::Failed;
    }
    // Refused before any question: a rerun over next year's own work says so
    // at once. The carry decides again in its transaction.
    if (std::optional<Message> refused = check()) {
        m_next.release();
        if (!refused->text.isEmpty())
            prompts.tell(*refused);
        return true;
    }
    m_next.release();
    if (again && !prompts.ask(carryAgainQuestion()))
        return true;
    if (!prompts.ask(u"  年末处理之后,本年工资将不许变动!  \n\r  继续年末处理吗？  "_s))
        return true;
    // Stays empty when the question is declined, when no chooser was given or when the chooser
    // returns nothing; the carry then clears no item and remembers no choice.
    std::optional<ClearChoice> clear;
    if (prompts.ask(u"  是否选择清零项？  "_s)) {
        ClosingStore store(m_db);
        Result<ClearZeroLists> lists = ClearZeroLists::load(store, ClearZeroLists::Mode::YearEnd, kAccountRow);
        if (!lists.ok()) {
            logged(lcClosing(), lists.error(), u"items to clear"_s);
            prompts.tell({u"年末处理未成功！\n"_s + lists.error().text(), Icon::Critical, kTitle});
            // False keeps the dialog open, as after a failed run, so that the operator can try
            // again.
            return false;
        }
        if (chooseClear)
            clear = chooseClear(lists.value());
    }
    const YearEndOutcome out = run(clear);
    prompts.tell(out.message);
    return out.kind != YearEndOutcome::Kind::Failed;
}

} // namespace wj::closing
