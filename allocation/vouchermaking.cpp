/*
 * Turns a month's wage allocation into vouchers: writes the allocation rows under new links,
 * stages the voucher lines, and opens the voucher dialog over them. make() takes one type from the
 * grid on screen, batch() the types without live rows; both go through cleanUp(), prepare() and
 * writeRun(). writeRun() holds the transaction in which their body writes rows and calls
 * checkStaged(), and starts roundTrip() only after the commit. m_refusal carries a refusal out of
 * that transaction, m_staged the balanced vouchers on to the dialog. VoucherRunState tells the
 * clean-up which pending links belong to this run and whether its dialog is open.
 */
#include "allocation/vouchermaking.h"

#include "allocation/allocationstore.h"
#include "allocation/bookedallocation.h"
#include "allocation/mergedentries.h"
#include "payroll/monthgate.h"
#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/checkpoint.h"
#include "platform/db/transaction.h"
#include "platform/text/gbktext.h"
#include "platform/voucher/voucherservice.h"
#include "shell/statustexts.h"

#include <utility>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using Icon = shell::Notifier::Icon;

namespace {

const QString kTitle = u"工资分摊"_s;
const QString kModuleTitle = u"工资管理"_s;
const QString kIncomplete = u"数据不完整，不能制单！"_s;
const QString kVoided = u"本次制单已失效，请重新制单！"_s;

// coutsign of a single voucher: a name over 20 bytes loses its last 4.
QString businessName(const QString& name)
{
    // Counts bytes, not characters. Eleven Chinese characters of two bytes each make 22, over 20,
    // so the name is cut to 18 bytes, nine characters; a name of exactly 20 bytes stays whole.
    const int bytes = text::ansiLen(name);
    return bytes > 20 ? text::ansiLeft(name, bytes - 4) : name;
}

// "制单失败：" and the database's own words, or a row another workstation holds in the module's.
QString failedText(const Error& e)
{
    return shell::heldElsewhereOr(e, u"制单失败："_s + (e.detail.isEmpty() ? e.text() : e.detail));
}

} // namespace

const QStringList& VoucherMaking::failpoints()
{
    // In the order a run meets them: rows written, lines staged, dialog about to be shown, closing
    // transaction.
    static const QStringList names = {u"voucher.rows"_s, u"voucher.staged"_s, u"voucher.window"_s,
                                      u"voucher.closing"_s};
    return names;
}

Status cleanUpPendingLinks(VoucherStore& store, const VoucherRunState& run)
{
    // Sorts the runs that have pending links into stale and spared. For own run A and another run
    // B, with no dialog open and B live, only A is dropped; with the dialog open and B dead, only
    // B.
    const Result<QStringList> runs = store.pendingRuns();
    if (!runs.ok())
        return runs.error();
    QStringList stale;
    for (const QString& id : runs.value()) {
        // Links pending under the own id are leftovers of an earlier round, unless the dialog is
        // open and may still save them.
        if (id == run.self.id) {
            if (!run.dialogOpen)
                stale << id;
            continue;
        }
        // Without an isLive callback no other run can be judged dead, so all of them are left
        // alone.
        if (run.isLive && !run.isLive(id))
            stale << id;
    }
    if (stale.isEmpty())
        return {};
    return db::withTransaction(store.database(), [&] { return store.dropRuns(stale); });
}

// m_vouchers is built on the allocation store's database, so that what both stores read and write
// falls within the transaction writeRun() opens.
VoucherMaking::VoucherMaking(AllocationStore& store, MakingContext context, VoucherRunState& run,
                             shell::Notifier& notifier, Hooks hooks)
    : m_store(store)
    , m_vouchers(store.database())
    , m_context(std::move(context))
    , m_run(run)
    , m_notifier(notifier)
    , m_hooks(std::move(hooks))
{
}

void VoucherMaking::tell(const QString& text, Icon icon, const QString& title)
{
    m_notifier.notify(text, icon, title);
}

// Settles rate, direction and sign before any row is written. Shown means only "go on" here; the
// callers pass each other outcome straight back.
VoucherMaking::Outcome VoucherMaking::prepare(Prepared& prepared)
{
    const auto failed = [this](const Error& e) {
        logged(lcAllocation(), e, u"voucher making"_s);
        tell(failedText(e), Icon::Critical, kTitle);
        return Outcome::Failed;
    };
    // For a category paid in local currency, rate and divide keep their defaults.
    if (!m_context.money.contains(m_context.localCurrency, Qt::CaseInsensitive)) {
        const Result<std::optional<bool>> multiplies =
            m_store.currencyMultiplies(AllocationRun::currencyName(m_context.money));
        if (!multiplies.ok())
            return failed(multiplies.error());
        // A loadRate hook replaces the stored category rate altogether. Without the hook, a month
        // that has no stored rate gets a default Decimal.
        Decimal rate;
        if (m_hooks.loadRate) {
            rate = m_hooks.loadRate();
        } else {
            const Result<std::optional<Decimal>> own = m_store.categoryRate(m_context.grade, m_context.businessMonth);
            if (!own.ok())
                return failed(own.error());
            rate = own->value_or(Decimal());
        }
        // Without a foreigncurrency row the rate window has said why.
        if (!multiplies.value())
            return Outcome::Stopped;
        // bcal: local = foreign × rate, so the foreign amount divides.
        prepared.divide = *multiplies.value();
        // Zero is refused only where it would be the divisor. With divide set, 700 local at a rate
        // of 7 is 100 foreign.
        if (prepared.divide && rate.isZero()) {
            tell(u"本月未设置汇率，不能制单！"_s, Icon::Critical, kTitle);
            return Outcome::Refused;
        }
        prepared.rate = rate;
    }
    const Result<QString> sign = m_vouchers.firstSign();
    if (!sign.ok())
        return failed(sign.error());
    prepared.sign = sign.value();
    return Outcome::Shown;
}

// Fills what single and batch runs share; the caller still has to set digest, typeNames and
// business.
StagingSpec VoucherMaking::spec(const Prepared& prepared, bool toPersons) const
{
    StagingSpec s;
    s.grade = m_context.grade;
    s.year = QString::number(m_context.accYear);
    const QDate d = m_context.businessDate;
    // Month and day go in without leading zeros: 5 March 2024 becomes "2024-3-5".
    s.billDate = u"%1-%2-%3"_s.arg(d.year()).arg(d.month()).arg(d.day());
    s.period = m_context.period;
    s.sign = prepared.sign;
    s.operatorName = m_context.operatorName;
    s.toPersons = toPersons;
    s.rate = prepared.rate;
    s.divide = prepared.divide;
    return s;
}

// For use inside the transaction: the message is put aside in m_refusal and the returned error
// makes writeRun() leave without committing. Only then is the message told. An empty title stands
// for kTitle.
Error VoucherMaking::refuse(const QString& text, Icon icon, const QString& title)
{
    m_refusal = Refusal{text, icon, title.isEmpty() ? kTitle : title};
    return {ErrorKind::Refused, text, {}};
}

VoucherMaking::Outcome VoucherMaking::writeRun(const std::function<Status(const payroll::VouchedMonth&)>& body)
{
    // A refusal left from an earlier run would otherwise be told in place of this run's.
    m_refusal.reset();
    // The lambda bounds the transaction: each return before commit() drops it, and neither a
    // message nor the dialog opens until it has ended.
    const Status written = [&]() -> Status {
        // A run writes a million rows: copying them into the file is not the operator's wait.
        const db::CheckpointAside aside(m_vouchers.database());
        // Declared after the checkpoint guard and so destroyed before it: the guard stands for as
        // long as the transaction does.
        db::Transaction run(m_vouchers.database());
        // The month is vouched for in the run's own transaction, and stays so
        // until it commits: a save or a month-end elsewhere waits.
        const Result<payroll::VouchedMonth> month =
            payroll::vouchMonth(run, {m_context.grade, m_context.businessMonth, m_context.accYear});
        if (month.is(ErrorKind::Refused))
            return refuse(month.error().text(), Icon::Warning, kModuleTitle);
        if (!month.ok())
            return month.error();
        if (Status done = body(*month); !done.ok())
            return done;
        return run.commit();
    }();
    if (written.ok())
        return roundTrip();
    const Error& e = written.error();
    // A refusal is an answer, not a fault, so it is told but not logged. If it did not come
    // through refuse(), m_refusal is empty and the error's own text is shown as a warning.
    if (e.kind == ErrorKind::Refused) {
        // The rows' own refusal: the grid was read before the month changed.
        const Refusal told = m_refusal.value_or(Refusal{e.text(), Icon::Warning, kTitle});
        tell(told.text, told.icon, told.title);
        return Outcome::Refused;
    }
    logged(lcAllocation(), e, u"writing the vouchers' rows"_s);
    tell(failedText(e), Icon::Critical, kTitle);
    return Outcome::Failed;
}

// Within T1, after the rows: every subject known, the lines staged, each
// voucher balanced, the links pending under this run.
Status VoucherMaking::checkStaged(const QStringList& links, const QSet<QString>& codes, const db::BoundSql& entries,
                                  const StagingSpec& spec, const std::function<Error()>& noEntry)
{
    // saveFTRows() gathered the codes while writing the rows. An empty answer means that each is
    // known; otherwise the refusal takes the rows just written back with the transaction.
    const Result<QString> unknown = m_vouchers.unknownSubject(codes);
    if (!unknown.ok())
        return unknown.error();
    if (!unknown->isEmpty())
        return refuse(u"科目“"_s + unknown.value() + u"”不在科目表中，不能制单！"_s);
    // Must come before stage(): the vouchers are read back from the staging below, and an earlier
    // run's lines would be among them.
    if (Status cleared = m_vouchers.clearStaging(); !cleared.ok())
        return cleared;
    const Result<int> staged = m_vouchers.stage(entries, spec);
    if (!staged.ok())
        return staged.error();
    // Written rows may still yield no voucher line. The caller supplies the refusal because make()
    // and batch() word it differently.
    if (staged.value() == 0)
        return noEntry();
    Result<QList<voucher::VoucherHead>> vouchers =
        voucher::VoucherService::stagedVouchers(m_vouchers.database(), u"WA"_s);
    if (!vouchers.ok())
        return vouchers.error();
    // Compared exactly, without tolerance: 100.00 against 100.01 refuses the run, and in a batch
    // the balanced vouchers go with it.
    for (const voucher::VoucherHead& v : vouchers.value())
        if (v.debit != v.credit)
            return refuse(u"凭证借贷不平衡，不能制单！"_s);
    // Kept for roundTrip(), which opens the dialog with these heads after the commit.
    m_staged = std::move(vouchers).value();
    // Recorded in the same transaction as the rows, so that a run that dies after the commit
    // leaves links by which the clean-up can find them.
    if (Status pending = m_vouchers.addPending(links, m_context.grade, m_run.self); !pending.ok())
        return pending;
    WJ_FAILPOINT("voucher.staged");
    return {};
}

void VoucherMaking::cleanUp()
{
    // What dead runs left is gone before anything counts as made.
    if (const Status cleaned = cleanUpPendingLinks(m_vouchers, m_run); !cleaned.ok())
        logged(lcAllocation(), cleaned.error(), u"removing dead runs' links"_s);
}

VoucherMaking::Outcome VoucherMaking::make(const VoucherHandOver& h)
{
    // A batch does not use h.grid; a single run reads it straight away, so it must point to a
    // model.
    if (h.batch)
        return batch(h);
    cleanUp();
    AllocationGridModel& model = *h.grid;
    if (model.rowCount() == 0) {
        tell(u"无数据，不能制单。  "_s, Icon::Critical, kModuleTitle);
        return Outcome::Refused;
    }
    // Tested before prepare(), so that no rate is asked for when the grid cannot be made into a
    // voucher anyway.
    if (!model.checkComplete()) {
        tell(kIncomplete, Icon::Critical, kModuleTitle);
        return Outcome::Refused;
    }
    Prepared prepared;
    if (const Outcome o = prepare(prepared); o != Outcome::Shown)
        return o;

    const bool toPersons = model.grid().toPersons();
    StagingSpec staging = spec(prepared, toPersons);
    // SingleMerged needs both the merge choice and a grid laid out to persons. Merge alone leaves
    // the digest at Single but still selects the merged entries below.
    staging.digest = h.merge && toPersons ? StagingSpec::Digest::SingleMerged : StagingSpec::Digest::Single;
    staging.typeNames.insert(h.typeId, h.typeName);
    staging.business.insert(h.typeId, businessName(h.typeName));
    // Serves two ends: no row written, and rows written that yield no line.
    const auto noEntry = [this] { return refuse(u"无可制单数据！"_s, Icon::Information, m_context.mainCaption); };
    return writeRun([&](const payroll::VouchedMonth& month) -> Status {
        const Result<QStringList> links = m_vouchers.takeLinks(1);
        if (!links.ok())
            return links.error();
        const FtRowsWrite write{m_context.grade, h.typeId,    links->first(), m_context.accYear,
                                m_context.datePeriod, h.ratio, h.detail};
        QSet<QString> codes;
        const Result<int> rows = m_vouchers.saveFTRows(month, write, model.grid(), &codes);
        if (!rows.ok())
            return rows.error();
        WJ_FAILPOINT("voucher.rows");
        // No rows is not an error in itself; changedType() decides the message. A type name means
        // that the booked figures differ from the month's, an empty text that there is nothing to
        // make.
        if (rows.value() == 0) {
            // Made already, of figures the month no longer gives: the voucher goes first.
            const Result<QString> changed = changedType(h.context, h.typeId, month);
            if (!changed.ok())
                return changed.error();
            if (!changed->isEmpty())
                return refuse(BookedAllocation::refusalText(*changed), Icon::Warning, kTitle);
            return noEntry();
        }
        const EntryFilter filter{m_context.grade, m_context.accYear, m_context.businessMonth, {h.typeId},
                                 links.value()};
        return checkStaged(links.value(), codes,
                           h.merge ? MergedEntryBuilder::merged(filter) : MergedEntryBuilder::plain(filter), staging,
                           noEntry);
    });
}

VoucherMaking::Outcome VoucherMaking::batch(const VoucherHandOver& h)
{
    // Reset before anything can return, so that a batch that stops early does not leave an earlier
    // batch's type here.
    m_lastWritten.reset();
    cleanUp();
    // The first pass writes nothing: each type's grid as the window would show it.
    QList<Candidate> candidates;
    // Only remembered, since one incomplete type does not hold up the others; it is told when no
    // candidate is left.
    bool incomplete = false;
    for (const FtType& type : h.types) {
        // The month asked about follows lastMonth: 5 when lastMonth is 4. A type with live rows
        // there counts as made and is passed over.
        const Result<bool> made = m_store.liveRowsExist(m_context.grade, m_context.lastMonth + 1, type.id);
        if (!made.ok()) {
            logged(lcAllocation(), made.error(), u"looking for the type's vouchers"_s);
            tell(failedText(made.error()), Icon::Critical, kTitle);
            return Outcome::Failed;
        }
        if (made.value())
            continue;
        // The ratio is the type's own; month, style and detail are the same for the whole batch.
        AllocationRequest request;
        request.typeId = type.id;
        request.month = h.month;
        request.style = h.style;
        request.ratio = type.ratio;
        request.detail = h.detail;
        AllocationGridModel model;
        AllocationRun run(m_store, h.context);
        if (run.run(request, model) != AllocationRun::Outcome::Done || model.rowCount() == 0)
            continue;
        if (!model.checkComplete()) {
            incomplete = true;
            continue;
        }
        // The model lives for one turn of the loop, so the candidate keeps the grid for the
        // writing pass.
        candidates.append({type, model.grid()});
    }
    if (candidates.isEmpty()) {
        if (incomplete) {
            tell(kIncomplete, Icon::Critical, kModuleTitle);
            return Outcome::Refused;
        }
        // Made in full, but of figures the month may no longer give.
        const Result<payroll::MonthStamp> now =
            payroll::monthStamp(m_vouchers.database(), {m_context.grade, m_context.businessMonth, m_context.accYear});
        // An error from reading the stamp is carried into changed, so that the one test below
        // handles both failures.
        const Result<QList<ChangedBooking>> changed =
            now.ok() ? BookedAllocation(m_store, h.context).changed(m_context.businessMonth, std::nullopt, *now)
                     : Result<QList<ChangedBooking>>(now.error());
        if (!changed.ok()) {
            logged(lcAllocation(), changed.error(), u"comparing the month's vouchers"_s);
            tell(failedText(changed.error()), Icon::Critical, kTitle);
            return Outcome::Failed;
        }
        if (!changed->isEmpty())
            tell(BookedAllocation::refusalText(changed->first().typeName), Icon::Warning, kTitle);
        else
            tell(u"当前所有费用分摊都已制单完毕！"_s, Icon::Information, kModuleTitle);
        return Outcome::Refused;
    }
    Prepared prepared;
    if (const Outcome o = prepare(prepared); o != Outcome::Shown)
        return o;

    // There is no single grid to ask as in make(), so the layout to persons follows from the
    // style.
    StagingSpec staging = spec(prepared, h.style == 1);
    staging.digest = StagingSpec::Digest::Batch;
    // Unlike make(), the batch enters the type's name uncut as business too.
    for (const Candidate& c : candidates) {
        staging.typeNames.insert(c.type.id, c.type.name);
        staging.business.insert(c.type.id, c.type.name);
    }
    const auto noEntry = [this] { return refuse(u"无有效的可制单数据!"_s, Icon::Information, kTitle); };
    // Declared outside the body because the last type written is read from it after the dialog has
    // closed.
    QList<Written> written;
    const Outcome out = writeRun(
        [&](const payroll::VouchedMonth& month) -> Status {
            written.clear();
            // Links are taken for all candidates before it is known which give rows. If the second
            // of three gives none, its link stays unused, and only the first and third are staged
            // and made pending.
            const Result<QStringList> links = m_vouchers.takeLinks(int(candidates.size()));
            if (!links.ok())
                return links.error();
            EntryFilter merged{m_context.grade, m_context.accYear, m_context.businessMonth, {}, {}};
            EntryFilter plain = merged;
            QStringList writtenLinks;
            QSet<QString> codes;
            for (qsizetype i = 0; i < candidates.size(); ++i) {
                const Candidate& c = candidates[i];
                const FtRowsWrite write{m_context.grade, c.type.id,    links->at(i), m_context.accYear,
                                        m_context.datePeriod, c.type.ratio, h.detail};
                const Result<int> rows = m_vouchers.saveFTRows(month, write, c.grid, &codes);
                if (!rows.ok())
                    return rows.error();
                if (rows.value() == 0)
                    continue;
                written.append({c.type.id, links->at(i)});
                writtenLinks << links->at(i);
                // The type's own merge setting decides which filter it joins. Its id and link must
                // go into the same one, as batch() builds the entries from the two filters
                // together.
                EntryFilter& f = c.type.merge != 0 ? merged : plain;
                f.types << c.type.id;
                f.links << links->at(i);
            }
            WJ_FAILPOINT("voucher.rows");
            if (written.isEmpty())
                return noEntry();
            return checkStaged(writtenLinks, codes, MergedEntryBuilder::batch(merged, plain), staging, noEntry);
        });
    // The list may be filled although the run was refused afterwards, so the outcome is tested
    // too. Shown means that the dialog opened, not that a voucher was saved.
    if (!written.isEmpty() && out == Outcome::Shown)
        m_lastWritten = written.last().typeId;
    return out;
}

// Compares by the stamp of the month vouched for in the running transaction, whereas batch(),
// which has none open at that point, reads a stamp of its own.
Result<QString> VoucherMaking::changedType(const RunContext& context, int typeId, const payroll::VouchedMonth& month)
{
    const Result<QList<ChangedBooking>> changed =
        BookedAllocation(m_store, context).changed(m_context.businessMonth, typeId, month.stamp());
    if (!changed.ok())
        return changed.error();
    return changed->isEmpty() ? QString() : changed->first().typeName;
}

VoucherMaking::Outcome VoucherMaking::roundTrip()
{
    voucher::VoucherService service(m_vouchers.database());
    VoucherStore* vouchers = &m_vouchers;
    voucher::VoucherService* saving = &service;
    const QString runId = m_run.self.id;
    // A voucher whose run another workstation's clean-up judged dead has lost
    // its pending row and its rows: booking it would book a voucher without them.
    const auto onSave = [vouchers, saving, runId](const QString& link) -> Status {
        const Result<bool> mine = vouchers->removePending(link, runId);
        if (!mine.ok())
            return mine.error();
        // The rows are looked for only if the pending link was still this run's. A lost link and
        // lost rows both end as false and give the same refusal.
        const Result<bool> rows = mine.value() ? vouchers->hasLinkRows(link) : Result<bool>(false);
        if (!rows.ok())
            return rows.error();
        if (!rows.value())
            return saving->refuse(kVoided, kTitle);
        return {};
    };
    // The exchange empties m_staged as it hands the heads over, so that a later round cannot open
    // them again.
    const Status opened = service.openMake(u"WA"_s, std::exchange(m_staged, {}), onSave);
    if (opened.ok()) {
        // Protects this run's pending links from cleanUpPendingLinks() while the operator may
        // still save. It is cleared right after the dialog, so that leftovers can be removed by
        // the next run.
        m_run.dialogOpen = true;
        WJ_FAILPOINT("voucher.window");
        if (m_hooks.showVouchers)
            m_hooks.showVouchers(service);
        m_run.dialogOpen = false;
    } else {
        logged(lcAllocation(), opened.error(), u"opening the vouchers"_s);
    }
    // Runs after a failed openMake() as well, because writeRun() has committed the rows already.
    // Saved vouchers lost their pending link in onSave, so what is dropped here are the ones left
    // unsaved.
    const Status closed = db::withTransaction(m_vouchers.database(), [&]() -> Status {
        if (Status dropped = m_vouchers.dropRuns({m_run.self.id}); !dropped.ok())
            return dropped;
        if (Status cleared = m_vouchers.clearStaging(); !cleared.ok())
            return cleared;
        WJ_FAILPOINT("voucher.closing");
        return {};
    });
    // What stays pending is this run's, which its next voucher run removes.
    if (!closed.ok())
        logged(lcAllocation(), closed.error(), u"closing the voucher run"_s);
    // Told after the tidying, so that the rows do not wait for the operator to answer. A failed
    // closing, by contrast, is logged and leaves the outcome as it is.
    if (!opened.ok()) {
        tell(failedText(opened.error()), Icon::Critical, kTitle);
        return Outcome::Failed;
    }
    return Outcome::Shown;
}

} // namespace wj::allocation
