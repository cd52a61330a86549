#pragma once

#include "allocation/voucherquerystore.h"
#include "allocation/vouchermaking.h"
#include "allocation/voucherstore.h"
#include "shell/notifier.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::shell {
class TaskGate;
}
namespace wj::voucher {
class VoucherService;
}

namespace wj::allocation {

// The portal's claim on a saved voucher for the task "WA04023"
// (PortalServices.LockVoucher / UnlockVoucher); refusal() says why the last
// lock was refused, naming the workstation that holds the voucher.
struct VoucherClaim
{
    std::function<bool(const suite::VoucherNumber&)> lock;
    std::function<void(const suite::VoucherNumber&)> unlock;
    std::function<QString()> refusal;
};

// What deleting and reversing share: the store, the task, the claim, the
// operator's Yes/No and what he is told.
struct VoucherChangeEnv
{
    VoucherQueryStore& store;
    shell::TaskGate& tasks;
    VoucherClaim claim;
    shell::Notifier& notifier;
    std::function<bool(const QString& question)> confirm;
    int accYear = 0; // giAccYear
    // The operator's department and item rights; a voucher with a row outside
    // them is neither shown, deleted nor reversed. Unset: None.
    VoucherRights rights;
};

// The test 凭证, 删除 and 冲销 take first, before anything is asked: a voucher
// with an allocation row outside the operator's rights is refused with
// "没有该部门或项目的数据权限，不能修改！" (told, false); a failed read is told
// as well.
bool mayTouchVoucher(VoucherChangeEnv& env, const QString& link);

// 删除 of the voucher query: after the question, the task and the checks, and
// under the voucher's claim, one transaction reads the voucher's state and
// red flag again and either refuses (reversed meanwhile, audited, booked,
// signed by the cashier) or voids every entry of the voucher and deletes its
// allocation rows.
class VoucherDeletion
{
public:
    enum class Outcome
    {
        Declined,  // No, or the task refused
        Refused,   // told why; nothing changed
        OtherYear, // no entry of the account year: nothing changed, nothing said
        Deleted,
        Stale, // deleted on another workstation since it was listed: told so, the list is read again
        Failed, // "删除凭证失败：" + the reason; nothing changed
    };

    static const QStringList& failpoints();
    static QString staleText();

    explicit VoucherDeletion(VoucherChangeEnv env)
        : m_env(std::move(env))
    {}

    Outcome remove(const QString& link);

private:
    Outcome inClaim(const QString& link);

    VoucherChangeEnv m_env;
};

// What a red reversal needs of the login and the category.
struct ReversalContext
{
    QString grade;
    int period = 0;     // giPeriod: the staged period
    int datePeriod = 0; // GetPeriodOfDate of the business date: the month of the '11' rows
    QDate businessDate;
    QString operatorName; // PortalLogin.UserName
    QString money;        // gGrade.cMoney
    QString localCurrency;

    // What voucher making knows of the login serves the reversal as well.
    static ReversalContext of(const MakingContext& making)
    {
        return {making.grade,        making.period,       making.datePeriod, making.businessDate,
                making.operatorName, making.money,        making.localCurrency};
    }
};

// 冲销 of the voucher query, as a voucher round trip held under the reversed
// voucher's claim from before T1 to after T3; under the claim the red flag is
// read again before anything is staged:
//
//   T1      one transaction: the new link from the link counter, a pending
//           link of kind 'R' naming the reversed one, the entries staged
//           negated;
//   dialog  the voucher dialog in make mode; "WA04023" stays held;
//   T2      the service's save: the ledger's entries, then in the same
//           transaction the pending link gone, the reversing rows ('11') and
//           the reversed rows flagged '1' where no flag stands yet; a run
//           cleaned meanwhile, or rows another reversal flagged first, refuse
//           the save and nothing of it is written;
//   T3      the run's pending links and staged lines removed.
//
// A run killed between T1 and T2 leaves a pending link without rows, which
// the next voucher run removes once the portal calls the run dead.
class VoucherReversal
{
public:
    enum class Outcome
    {
        Declined,  // No, or the task refused
        Refused,   // told why; nothing changed
        Abandoned, // the dialog closed without saving
        Reversed,
        Failed, // told why; nothing changed
    };

    static const QStringList& failpoints();

    // showVoucher: the voucher dialog over the red voucher, modal.
    VoucherReversal(VoucherChangeEnv env, ReversalContext context, VoucherRunState& run,
                    std::function<void(voucher::VoucherService&)> showVoucher)
        : m_env(std::move(env))
        , m_context(std::move(context))
        , m_run(run)
        , m_show(std::move(showVoucher))
        , m_links(m_env.store.database())
    {}

    Outcome reverse(const QString& link);
    // The reversing voucher's link of the last reversal.
    QString newLink() const { return m_newLink; }

private:
    // A reversed or reversing voucher: told, true.
    bool refusedAsReversed(const QString& flag);
    Outcome inClaim(const QString& link);
    Outcome roundTrip(const QString& link);

    VoucherChangeEnv m_env;
    ReversalContext m_context;
    VoucherRunState& m_run;
    std::function<void(voucher::VoucherService&)> m_show;
    VoucherStore m_links;
    QString m_newLink;
};

} // namespace wj::allocation
