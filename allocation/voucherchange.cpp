/*
 * Deletes a saved voucher or makes its red-ink reversal once the operator's rights, the rows' red
 * flag, the question and the task gate let it through. remove() and reverse() do what needs no
 * claim; each then calls its own inClaim(), which locks the voucher number and reads the marks
 * again before writing. A deletion ends in one transaction. A reversal stages its lines in one,
 * shows the dialog over VoucherService, whose save calls back into a hook here, and tidies up in
 * another. HeldClaim lives inside inClaim() and HeldTask in its caller, so the claim is released
 * before the task ends.
 */
#include "allocation/voucherchange.h"

#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/transaction.h"
#include "platform/voucher/voucherservice.h"
#include "shell/portalports.h"
#include "shell/statustexts.h"

#include <optional>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kTask = u"WA04023"_s;
const QString kQueryTitle = u"凭证查询"_s;
const QString kModuleTitle = u"工资管理"_s;
const QString kBooked = u"此凭证已记账，须作红字冲销。   "_s;
const QString kReversed = u"此凭证已作过红字冲销。  "_s;
const QString kReversing = u"红字冲销凭证不能删除。  "_s;
const QString kNoRights = u"没有该部门或项目的数据权限，不能修改！"_s;

// A refusal kept as data, so that a check can decide inside a transaction and the message be shown
// after it has ended.
struct Told
{
    QString text;
    Icon icon = Icon::Critical;
    QString title = kModuleTitle;
};

// The database's own words, or a row another workstation holds in the module's.
QString reason(const Error& e)
{
    return shell::heldElsewhereOr(e, e.detail.isEmpty() ? e.text() : e.detail);
}

// Ends the task on every way out.
class HeldTask
{
public:
    // Build it only after TaskBegin() returned true: the destructor ends the task without asking.
    HeldTask(shell::TaskGate& tasks)
        : m_tasks(tasks)
    {}
    ~HeldTask() { m_tasks.TaskEnd(kTask); }

private:
    shell::TaskGate& m_tasks;
};

// Releases the claim on every way out.
class HeldClaim
{
public:
    // Keeps a reference to the claim, which must therefore outlive this object; here it is a
    // member of m_env. The number is held by value.
    HeldClaim(const VoucherClaim& claim, suite::VoucherNumber number)
        : m_claim(claim)
        , m_number(std::move(number))
    {}
    ~HeldClaim()
    {
        if (m_claim.unlock)
            m_claim.unlock(m_number);
    }

private:
    const VoucherClaim& m_claim;
    suite::VoucherNumber m_number;
};

// What the ledger's marks forbid of a deletion; nothing when it may go.
std::optional<Told> deletionRefusal(const LedgerState& s)
{
    // The audit mark picks the branch because the texts name the marks to take off first. An
    // unaudited voucher may go if neither booked nor signed; an audited one is refused in each
    // case, and only the message differs.
    if (!s.audited) {
        if (s.booked)
            return Told{kBooked, Icon::Information};
        if (s.cashier)
            return Told{u"此张单据出纳已签字，请先去掉出纳签字标志再删除。 "_s};
        return std::nullopt;
    }
    // This branch asks bookedBy where the one above asks booked. In both, booking outranks the
    // cashier's signature: with both marks set the operator is sent to the reversal, not told to
    // remove a signature.
    if (s.bookedBy)
        return Told{kBooked, Icon::Information};
    if (s.cashier)
        return Told{u"此张单据已审核且出纳已签字，请先去掉审核及出纳签字标志再删除。 "_s};
    return Told{u"此张单据已审核，请先去掉审核标志再删除。 "_s};
}

// What the allocation rows' red flag forbids of a deletion.
std::optional<Told> redRefusal(const QString& flag)
{
    // "1" stands on the rows of a voucher already reversed, "11" on those of a reversing one.
    // Other values, an empty flag included, refuse nothing.
    if (flag == u"1"_s)
        return Told{kReversed};
    if (flag == u"11"_s)
        return Told{kReversing};
    return std::nullopt;
}

bool claimed(const VoucherChangeEnv& env, const suite::VoucherNumber& number)
{
    // An unset lock callback counts as granted. When a lock is refused without a reason, nothing
    // is told and the caller just returns Refused.
    if (!env.claim.lock || env.claim.lock(number))
        return true;
    const QString why = env.claim.refusal ? env.claim.refusal() : QString();
    if (!why.isEmpty())
        env.notifier.notify(why, Icon::Warning, kModuleTitle);
    return false;
}

} // namespace

bool mayTouchVoucher(VoucherChangeEnv& env, const QString& link)
{
    // A failed read returns false as missing rights do, so callers stop in both cases without
    // telling them apart.
    const Result<bool> within = env.store.withinRights(link, env.rights);
    if (!within.ok()) {
        logged(lcAllocation(), within.error(), u"the operator's rights on a voucher"_s);
        env.notifier.notify(reason(within.error()), Icon::Critical, kQueryTitle);
        return false;
    }
    if (!within.value())
        env.notifier.notify(kNoRights, Icon::Critical, kQueryTitle);
    return within.value();
}

QString VoucherDeletion::staleText()
{
    return u"该凭证已在其他工作站被删除，凭证列表已重新读取。"_s;
}

const QStringList& VoucherDeletion::failpoints()
{
    static const QStringList names = {u"deletion.voided"_s};
    return names;
}

VoucherDeletion::Outcome VoucherDeletion::remove(const QString& link)
{
    if (!mayTouchVoucher(m_env, link))
        return Outcome::Refused;
    // A red mark refuses the deletion whatever the answer: told before anything
    // is asked; the claim reads it again for a reversal saved meanwhile.
    const Result<QString> flag = m_env.store.redFlag(link);
    if (!flag.ok()) {
        logged(lcAllocation(), flag.error(), u"deleting a voucher"_s);
        m_env.notifier.notify(u"删除凭证失败："_s + reason(flag.error()), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    }
    if (const std::optional<Told> red = redRefusal(flag.value())) {
        m_env.notifier.notify(red->text, red->icon, red->title);
        return Outcome::Refused;
    }
    // Without a confirm callback the question counts as answered Yes.
    if (m_env.confirm && !m_env.confirm(u"是否要删除当前凭证？  "_s))
        return Outcome::Declined;
    // Begun only after the question, so that a No leaves no task to end.
    if (!m_env.tasks.TaskBegin(kTask))
        return Outcome::Declined;
    HeldTask task(m_env.tasks);
    return inClaim(link);
}

VoucherDeletion::Outcome VoucherDeletion::inClaim(const QString& link)
{
    const auto failed = [this](const Error& e) {
        logged(lcAllocation(), e, u"deleting a voucher"_s);
        m_env.notifier.notify(u"删除凭证失败："_s + reason(e), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    };
    const auto refused = [this](const Told& t) {
        m_env.notifier.notify(t.text, t.icon, t.title);
        return Outcome::Refused;
    };
    // No state means that no entry passes the default filter. hasRows() then tells two cases
    // apart: allocation rows gone as well is a stale list, rows still there is a faulty or voided
    // voucher.
    const Result<std::optional<LedgerState>> live = m_env.store.state(link, {});
    if (!live.ok())
        return failed(live.error());
    if (!live.value()) {
        // A list read before another workstation deleted the voucher is stale,
        // not the voucher faulty.
        const Result<bool> listed = m_env.store.hasRows(link);
        if (!listed.ok())
            return failed(listed.error());
        if (!listed.value()) {
            m_env.notifier.notify(staleText(), Icon::Information, kQueryTitle);
            return Outcome::Stale;
        }
        return refused({u"出错、作废凭证不能删除！"_s, Icon::Critical, kQueryTitle});
    }
    // The question may have stood open for a long time, so the flag is read afresh; a refusal here
    // spares taking the claim.
    const Result<QString> flag = m_env.store.redFlag(link);
    if (!flag.ok())
        return failed(flag.error());
    if (std::optional<Told> red = redRefusal(flag.value()))
        return refused(*red);

    // The claim is on the voucher number, not on the link, so the state has to be read before
    // anything can be locked.
    const suite::VoucherNumber number = live.value()->number;
    if (!claimed(m_env, number))
        return Outcome::Refused;
    HeldClaim claim(m_env.claim, number);

    // The marks read again under the claim, in the transaction that acts on them.
    std::optional<Told> refusal;
    // Set in the transaction and acted on after it, so that no message waits for the operator
    // while rows are held. When either is set, the body returns success without having written.
    bool otherYear = false;
    const Status done = db::withTransaction(m_env.store.database(), [&]() -> Status {
        // The year narrows the look to the account year while liveOnly is lifted. With accYear
        // 2024, a voucher whose entries are all of 2023 gives no state and ends as OtherYear.
        LedgerFilter thisYear;
        thisYear.liveOnly = false;
        thisYear.year = m_env.accYear;
        const Result<std::optional<LedgerState>> now = m_env.store.state(link, thisYear);
        if (!now.ok())
            return now.error();
        if (!now.value()) {
            otherYear = true;
            return {};
        }
        // A reversal saved since the first look, by another workstation.
        const Result<QString> red = m_env.store.redFlag(link);
        if (!red.ok())
            return red.error();
        // The red flag goes before the ledger's marks: a voucher both reversed and audited is told
        // to be reversed, since removing the audit mark would not help.
        refusal = redRefusal(red.value());
        if (!refusal)
            refusal = deletionRefusal(*now.value());
        if (!refusal) {
            // The rows may have changed since mayTouchVoucher() looked, so the rights are tested
            // once more, last of all and only if nothing else refuses.
            const Result<bool> within = m_env.store.withinRights(link, m_env.rights);
            if (!within.ok())
                return within.error();
            if (!within.value())
                refusal = Told{kNoRights, Icon::Critical, kQueryTitle};
        }
        if (refusal)
            return {};
        if (Status voided = m_env.store.voidVoucher(link, m_env.accYear); !voided.ok())
            return voided;
        WJ_FAILPOINT("deletion.voided");
        return {};
    });
    if (!done.ok())
        return failed(done.error());
    // Passes without a message; only the return value tells the caller that nothing was deleted.
    if (otherYear)
        return Outcome::OtherYear;
    if (refusal)
        return refused(*refusal);
    return Outcome::Deleted;
}

const QStringList& VoucherReversal::failpoints()
{
    static const QStringList names = {u"reversal.staged"_s, u"reversal.window"_s, u"reversal.flags"_s,
                                      u"reversal.closing"_s};
    return names;
}

bool VoucherReversal::refusedAsReversed(const QString& flag)
{
    // The counterpart of redRefusal() for reversals: the same two flags refuse, but "11" gets a
    // text of its own. An empty flag lets the reversal go on.
    if (flag != u"1"_s && flag != u"11"_s)
        return false;
    m_env.notifier.notify(flag == u"1"_s ? kReversed : u"红字冲销凭证不能冲销。  "_s, Icon::Critical, kModuleTitle);
    return true;
}

VoucherReversal::Outcome VoucherReversal::reverse(const QString& link)
{
    // Emptied first, so that newLink() does not give an earlier reversal's link after a refusal.
    // It is set once the staging has succeeded, so an abandoned dialog leaves it filled.
    m_newLink.clear();
    if (!mayTouchVoucher(m_env, link))
        return Outcome::Refused;
    // Reversed and reversing vouchers are refused before anything is asked.
    const Result<QString> flag = m_env.store.redFlag(link);
    if (!flag.ok()) {
        logged(lcAllocation(), flag.error(), u"reversing a voucher"_s);
        m_env.notifier.notify(u"冲销凭证失败："_s + reason(flag.error()), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    }
    if (refusedAsReversed(flag.value()))
        return Outcome::Refused;
    if (m_env.confirm && !m_env.confirm(u"是否要对当前凭证作红字冲销？  "_s))
        return Outcome::Declined;
    if (!m_env.tasks.TaskBegin(kTask))
        return Outcome::Declined;
    HeldTask task(m_env.tasks);
    return inClaim(link);
}

VoucherReversal::Outcome VoucherReversal::inClaim(const QString& link)
{
    const auto failed = [this](const Error& e) {
        logged(lcAllocation(), e, u"reversing a voucher"_s);
        m_env.notifier.notify(u"冲销凭证失败："_s + reason(e), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    };
    // The ledger is read twice with different filters: live entries here, to find the number to
    // claim, and under the claim the others too, to judge whether the voucher is booked.
    LedgerFilter live;
    live.skipClosing = true;
    const Result<std::optional<LedgerState>> found = m_env.store.state(link, live);
    if (!found.ok())
        return failed(found.error());
    if (!found.value()) {
        m_env.notifier.notify(u"出错、作废凭证不能冲销！"_s, Icon::Critical, kQueryTitle);
        return Outcome::Refused;
    }
    const suite::VoucherNumber number = found.value()->number;
    if (!claimed(m_env, number))
        return Outcome::Refused;
    HeldClaim claim(m_env.claim, number);

    LedgerFilter entries = live;
    entries.liveOnly = false;
    const Result<std::optional<LedgerState>> first = m_env.store.state(link, entries);
    if (!first.ok())
        return failed(first.error());
    // No entry, the unbooked mark or a missing bookedBy each count as not booked and share one
    // text.
    if (!first.value() || first.value()->unbooked || !first.value()->bookedBy) {
        m_env.notifier.notify(u"此凭证未记账，不能作红字冲销。  "_s, Icon::Critical, kModuleTitle);
        return Outcome::Refused;
    }

    // Another workstation may have reversed it since the first look; only the
    // claim keeps a third from doing so until this one is saved.
    const Result<QString> flagNow = m_env.store.redFlag(link);
    if (!flagNow.ok())
        return failed(flagNow.error());
    if (refusedAsReversed(flagNow.value()))
        return Outcome::Refused;

    // What dead runs left goes first, as before any voucher run.
    if (const Status cleaned = cleanUpPendingLinks(m_links, m_run); !cleaned.ok())
        logged(lcAllocation(), cleaned.error(), u"removing dead runs' links"_s);

    // Stays local until the transaction has succeeded, so that a failed staging does not show in
    // newLink().
    QString newLink;
    bool outsideRights = false;
    const Status staged = db::withTransaction(m_env.store.database(), [&]() -> Status {
        // The rights tested again on the rows as they are under the claim, as
        // the deletion does: they may have changed since the first look.
        const Result<bool> within = m_env.store.withinRights(link, m_env.rights);
        if (!within.ok())
            return within.error();
        if (!within.value()) {
            outsideRights = true;
            return {};
        }
        const Result<QStringList> links = m_links.takeLinks(1);
        if (!links.ok())
            return links.error();
        newLink = links->first();
        if (Status pending = m_links.addPending({newLink}, m_context.grade, m_run.self, u"R"_s, link);
            !pending.ok())
            return pending;
        // Lines an earlier run left in the staging would otherwise stand beside this reversal's.
        if (Status cleared = m_links.clearStaging(); !cleared.ok())
            return cleared;
        VoucherQueryStore::ReversalStaging s;
        s.link = link;
        s.newLink = newLink;
        s.billDate = m_context.businessDate.toString(Qt::ISODate);
        s.period = m_context.period;
        s.operatorName = m_context.operatorName;
        // Foreign means that the category's currency text does not contain the local one, case
        // ignored: "rmb" against "RMB" is local, "USD" is foreign. An empty localCurrency is
        // contained in every text and gives false.
        s.foreign = !m_context.money.contains(m_context.localCurrency, Qt::CaseInsensitive);
        const Result<int> lines = m_env.store.stageReversal(s);
        if (!lines.ok())
            return lines.error();
        WJ_FAILPOINT("reversal.staged");
        return {};
    });
    if (!staged.ok())
        return failed(staged.error());
    // The transaction also succeeds when the rights refuse, with nothing staged, so this test must
    // come before the dialog is opened.
    if (outsideRights) {
        m_env.notifier.notify(kNoRights, Icon::Critical, kQueryTitle);
        return Outcome::Refused;
    }
    m_newLink = newLink;
    return roundTrip(link);
}

VoucherReversal::Outcome VoucherReversal::roundTrip(const QString& link)
{
    voucher::VoucherService service(m_env.store.database());
    // The hook works through these pointers and copies. It is called during the dialog, while the
    // service and this object still live, and must not be kept beyond this call.
    VoucherQueryStore* store = &m_env.store;
    VoucherStore* links = &m_links;
    voucher::VoucherService* saving = &service;
    const int month = m_context.datePeriod;
    const QString runId = m_run.self.id;
    // Runs inside the save's transaction: the red voucher and its rows
    // together, and neither when the run was cleaned meanwhile or another
    // reversal flagged the rows first.
    const auto onSave = [store, links, saving, link, month, runId](const QString& saved) -> Status {
        const Result<bool> mine = links->removePending(saved, runId);
        if (!mine.ok())
            return mine.error();
        if (!mine.value())
            return saving->refuse(u"本次制单已失效，请重新制单！"_s, u"工资分摊"_s);
        const Result<int> flagged = store->writeRedRows(link, saved, month);
        if (!flagged.ok())
            return flagged.error();
        // Finding no unflagged row is a success for writeRedRows(), so the count has to be tested
        // as well, or the save would go through for a voucher reversed already.
        if (flagged.value() == 0)
            return saving->refuse(kReversed, kModuleTitle);
        WJ_FAILPOINT("reversal.flags");
        return {};
    };
    // A failure is not returned at once: the staged lines and the pending link are committed by
    // now, and the closing transaction below must remove them in that case too.
    const Status opened = service.openMake(u"WA"_s, onSave);
    bool saved = false;
    if (opened.ok()) {
        // While this is set, cleanUpPendingLinks() spares the run's own links. Without it, a
        // clean-up during the dialog would drop the link about to be saved.
        m_run.dialogOpen = true;
        WJ_FAILPOINT("reversal.window");
        if (m_show)
            m_show(service);
        m_run.dialogOpen = false;
        // The dialog callback returns nothing, so the service's heads are searched for the new
        // link with its saved mark. None found means Abandoned.
        for (int i = 0; i < service.count(); ++i)
            saved = saved || (service.head(i).link == m_newLink && service.head(i).saved);
    }
    const Status closed = db::withTransaction(m_env.store.database(), [&]() -> Status {
        if (Status dropped = m_links.dropRuns({m_run.self.id}); !dropped.ok())
            return dropped;
        if (Status cleared = m_links.clearStaging(); !cleared.ok())
            return cleared;
        WJ_FAILPOINT("reversal.closing");
        return {};
    });
    // What stays pending is this run's, which its next voucher run removes.
    if (!closed.ok())
        logged(lcAllocation(), closed.error(), u"closing the reversal"_s);
    // The outcome rests on opened and saved, not on closed: a red voucher that was saved counts as
    // reversed even when the tidying failed.
    if (!opened.ok()) {
        logged(lcAllocation(), opened.error(), u"opening the red voucher"_s);
        m_env.notifier.notify(u"冲销凭证失败："_s + reason(opened.error()), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    }
    return saved ? Outcome::Reversed : Outcome::Abandoned;
}

} // namespace wj::allocation
