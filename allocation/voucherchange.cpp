#include "allocation/voucherchange.h"

#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/transaction.h"
#include "platform/voucher/voucherservice.h"
#include "shell/portalports.h"

#include <optional>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kTask = u"WA04023"_s;
const QString kQueryTitle = u"凭证查询"_s;
const QString kModuleTitle = u"工资管理"_s;
const QString kBooked = u"此凭证已记账，须作红字冲销。   "_s;

struct Told
{
    QString text;
    Icon icon = Icon::Critical;
    QString title = kModuleTitle;
};

QString reason(const Error& e)
{
    return e.detail.isEmpty() ? e.text() : e.detail;
}

// Ends the task on every way out.
class HeldTask
{
public:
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
    if (!s.audited) {
        if (s.booked)
            return Told{kBooked, Icon::Information};
        if (s.cashier)
            return Told{u"此张单据出纳已签字，请先去掉出纳签字标志再删除。 "_s};
        return std::nullopt;
    }
    if (s.bookedBy)
        return Told{kBooked, Icon::Information};
    if (s.cashier)
        return Told{u"此张单据已审核且出纳已签字，请先去掉审核及出纳签字标志再删除。 "_s};
    return Told{u"此张单据已审核，请先去掉审核标志再删除。 "_s};
}

bool claimed(const VoucherChangeEnv& env, const suite::VoucherNumber& number)
{
    if (!env.claim.lock || env.claim.lock(number))
        return true;
    const QString why = env.claim.refusal ? env.claim.refusal() : QString();
    if (!why.isEmpty())
        env.notifier.notify(why, Icon::Warning, kModuleTitle);
    return false;
}

} // namespace

const QStringList& VoucherDeletion::failpoints()
{
    static const QStringList names = {u"deletion.voided"_s};
    return names;
}

VoucherDeletion::Outcome VoucherDeletion::remove(const QString& link)
{
    if (m_env.confirm && !m_env.confirm(u"是否要删除当前凭证？  "_s))
        return Outcome::Declined;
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
    const Result<std::optional<LedgerState>> live = m_env.store.state(link, {});
    if (!live.ok())
        return failed(live.error());
    if (!live.value())
        return refused({u"出错、作废凭证不能删除！"_s, Icon::Critical, kQueryTitle});
    const Result<QString> flag = m_env.store.redFlag(link);
    if (!flag.ok())
        return failed(flag.error());
    if (flag.value() == u"1"_s)
        return refused({u"此凭证已作过红字冲销。  "_s});
    if (flag.value() == u"11"_s)
        return refused({u"红字冲销凭证不能删除。  "_s});

    const suite::VoucherNumber number = live.value()->number;
    if (!claimed(m_env, number))
        return Outcome::Refused;
    HeldClaim claim(m_env.claim, number);

    // The marks read again under the claim, in the transaction that acts on them.
    std::optional<Told> refusal;
    bool otherYear = false;
    const Status done = db::withTransaction(m_env.store.database(), [&]() -> Status {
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
        refusal = deletionRefusal(*now.value());
        if (refusal)
            return {};
        if (Status voided = m_env.store.voidVoucher(link, m_env.accYear); !voided.ok())
            return voided;
        WJ_FAILPOINT("deletion.voided");
        return {};
    });
    if (!done.ok())
        return failed(done.error());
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

VoucherReversal::Outcome VoucherReversal::reverse(const QString& link)
{
    m_newLink.clear();
    // Reversed and reversing vouchers are refused before anything is asked.
    const Result<QString> flag = m_env.store.redFlag(link);
    if (!flag.ok()) {
        logged(lcAllocation(), flag.error(), u"reversing a voucher"_s);
        m_env.notifier.notify(u"冲销凭证失败："_s + reason(flag.error()), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    }
    if (flag.value() == u"1"_s || flag.value() == u"11"_s) {
        m_env.notifier.notify(flag.value() == u"1"_s ? u"此凭证已作过红字冲销。  "_s : u"红字冲销凭证不能冲销。  "_s,
                              Icon::Critical, kModuleTitle);
        return Outcome::Refused;
    }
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
    if (!first.value() || first.value()->unbooked || !first.value()->bookedBy) {
        m_env.notifier.notify(u"此凭证未记账，不能作红字冲销。  "_s, Icon::Critical, kModuleTitle);
        return Outcome::Refused;
    }

    // What dead runs left goes first, as before any voucher run.
    if (const Status cleaned = cleanUpPendingLinks(m_links, m_run); !cleaned.ok())
        logged(lcAllocation(), cleaned.error(), u"removing dead runs' links"_s);

    QString newLink;
    const Status staged = db::withTransaction(m_env.store.database(), [&]() -> Status {
        const Result<QStringList> links = m_links.takeLinks(1);
        if (!links.ok())
            return links.error();
        newLink = links->first();
        if (Status pending = m_links.addPending({newLink}, m_context.grade, m_run.self, u"R"_s, link);
            !pending.ok())
            return pending;
        if (Status cleared = m_links.clearStaging(); !cleared.ok())
            return cleared;
        VoucherQueryStore::ReversalStaging s;
        s.link = link;
        s.newLink = newLink;
        s.billDate = m_context.businessDate.toString(Qt::ISODate);
        s.period = m_context.period;
        s.operatorName = m_context.operatorName;
        s.foreign = !m_context.money.contains(m_context.localCurrency, Qt::CaseInsensitive);
        const Result<int> lines = m_env.store.stageReversal(s);
        if (!lines.ok())
            return lines.error();
        WJ_FAILPOINT("reversal.staged");
        return {};
    });
    if (!staged.ok())
        return failed(staged.error());
    m_newLink = newLink;
    return roundTrip(link);
}

VoucherReversal::Outcome VoucherReversal::roundTrip(const QString& link)
{
    voucher::VoucherService service(m_env.store.database());
    VoucherQueryStore* store = &m_env.store;
    VoucherStore* links = &m_links;
    const int month = m_context.datePeriod;
    // Runs inside the save's transaction: the red voucher and its rows together.
    const auto onSave = [store, links, link, month](const QString& saved) -> Status {
        if (Status rows = store->writeRedRows(link, saved, month); !rows.ok())
            return rows;
        if (Status pending = links->removePending(saved); !pending.ok())
            return pending;
        WJ_FAILPOINT("reversal.flags");
        return {};
    };
    const Status opened = service.openMake(u"WA"_s, onSave);
    bool saved = false;
    if (opened.ok()) {
        m_run.dialogOpen = true;
        WJ_FAILPOINT("reversal.window");
        if (m_show)
            m_show(service);
        m_run.dialogOpen = false;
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
    if (!opened.ok()) {
        logged(lcAllocation(), opened.error(), u"opening the red voucher"_s);
        m_env.notifier.notify(u"冲销凭证失败："_s + reason(opened.error()), Icon::Critical, kQueryTitle);
        return Outcome::Failed;
    }
    return saved ? Outcome::Reversed : Outcome::Abandoned;
}

} // namespace wj::allocation
