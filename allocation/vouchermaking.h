#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "allocation/fttypetable.h"
#include "allocation/voucherstore.h"
#include "platform/core/result.h"
#include "platform/money/decimal.h"
#include "platform/voucher/voucherservice.h"
#include "shell/notifier.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::allocation {

class AllocationStore;

// What 制单 and 批制 hand to voucher making: the grid as shown and the state
// of the detail window; a batch also takes the type list in its order (each
// with the merge box the window holds for it) and what a type's grid is
// computed with.
struct VoucherHandOver
{
    AllocationGridModel* grid = nullptr;
    int typeId = 0;
    QString typeName;
    money::Decimal ratio;
    int month = 0;
    int style = 0;
    bool detail = true;
    bool merge = false;
    bool batch = false;
    QList<FtType> types;
    RunContext context;
};

// What voucher making reads of the login and the open category.
struct MakingContext
{
    QString grade;
    int accYear = 0;       // giAccYear
    int businessMonth = 0; // giMonth: the month of the rows made into entries
    int lastMonth = 0;     // gGrade.iLastMonth: a batch passes over types made in the month after it
    int period = 0;        // giPeriod: the staged period
    int datePeriod = 0;    // the accounting period of the business date: the month of the rows written
    QDate businessDate;
    QString operatorName;  // PortalLogin.UserName
    QString money;         // gGrade.cMoney
    QString localCurrency; // gcLocalCurName
    QString mainCaption;   // the main window's caption, title of "无可制单数据！"
};

// This run's identity and what it knows of other runs: whether one lives (the
// portal's answer; a run it cannot tell of lives) and whether this run's
// voucher dialog is open. Shared by every voucher run of one main window.
struct VoucherRunState
{
    VoucherRunId self;
    std::function<bool(const QString& runId)> isLive;
    bool dialogOpen = false;
};

// The clean-up before a voucher run, when the allocation dialog opens and
// before the month's vouchers are counted: the pending links of dead runs,
// and this run's while no dialog is open, lose their rows (unless the ledger
// holds the link) and their pending rows, in one transaction. A run whose
// life the portal cannot tell is left alone.
Status cleanUpPendingLinks(VoucherStore& store, const VoucherRunState& run);

// MDIMain.mnuZD_Click and MDIMain.BatchBill: the allocation shown in the
// detail window made into vouchers, as one round trip.
//
//   checks     the grid (rows, completeness), the currency, the month's rate
//              and the voucher sign, before anything is written;
//   T1         one transaction: the month's gate (calculated and summed as
//              its settings stand, and standing where the grids read it;
//              else "本月工资数据已改变，请重新进行工资分摊。"), link ids,
//              the rows (SaveFTRows) of grids whose type is composed as
//              they read it (else "分摊构成已改变，请重新进行工资分摊。")
//              with the composition they were computed of, every subject
//              in Code, the staging lines from the entry query, each voucher
//              balanced, a pending link per voucher; a refusal or failure rolls
//              it all back and is told afterwards;
//   dialog     with no transaction open; "WA0306" stays held; each save is
//              the service's transaction, whose handler removes the link's
//              pending row of this run and finds its rows, or refuses the
//              save ("本次制单已失效，请重新制单！") when another workstation's
//              clean-up took them;
//   T3         when the dialog closes, one transaction: the links the ledger
//              does not hold lose their rows, the run's pending rows and
//              staging lines go.
//
// A run killed between T1 and T3 leaves pending links that the next clean-up
// of any workstation removes once the portal calls the run dead.
class VoucherMaking
{
public:
    enum class Outcome
    {
        Shown,   // the dialog showed the run's vouchers
        Refused, // told why; nothing written
        Stopped, // the exchange-rate window said why; nothing written
        Failed,  // "制单失败：" + the reason; nothing written
    };

    struct Hooks
    {
        // frmSDHL_f loaded: the category's rate of the business month, 0 without
        // one; it tells the operator itself when the currency is missing.
        // Unset (the scenario programs): AllocationStore::monthRate.
        std::function<money::Decimal()> loadRate;
        // The voucher dialog over the run's vouchers, modal.
        std::function<void(voucher::VoucherService&)> showVouchers;
    };

    static const QStringList& failpoints();

    VoucherMaking(AllocationStore& store, MakingContext context, VoucherRunState& run, shell::Notifier& notifier,
                  Hooks hooks);

    // 制单 (or 批制 when the hand-over says batch).
    Outcome make(const VoucherHandOver& handOver);
    // 批制: every type of the list not yet made in the business month.
    Outcome batch(const VoucherHandOver& handOver);
    // The last type a batch wrote, which the window shows afterwards.
    std::optional<int> lastWritten() const { return m_lastWritten; }

private:
    struct Prepared
    {
        QString sign;
        std::optional<money::Decimal> rate;
        bool divide = false;
    };
    struct Candidate
    {
        FtType type;
        AllocationGrid grid;
    };
    struct Written
    {
        int typeId = 0;
        QString link;
    };

    struct Refusal
    {
        QString text;
        shell::Notifier::Icon icon = shell::Notifier::Icon::Critical;
        QString title;
    };

    void tell(const QString& text, shell::Notifier::Icon icon, const QString& title);
    void cleanUp();
    // A refusal inside T1, told as given once the transaction has rolled back.
    Error refuse(const QString& text, shell::Notifier::Icon icon = shell::Notifier::Icon::Critical,
                 const QString& title = {});
    // The currency, the month's rate and the voucher sign; a refusal is told.
    Outcome prepare(Prepared& prepared);
    StagingSpec spec(const Prepared& prepared, bool toPersons) const;
    // T1 around body, the month's gate first (the booking form: a month not
    // calculated and summed since its rows or settings changed is refused with
    // the gate's warning, and held until T1 ends); the rows body writes are
    // written only of grids read at the generation vouched for. A refusal or
    // failure is told after the rollback, a success goes on to the dialog.
    Outcome writeRun(const std::function<Status(const payroll::VouchedMonth&)>& body);
    // The refusal naming the type and what changed when a voucher of it in the
    // business month no longer matches the month as vouched for; empty when none.
    Result<QString> changedType(const RunContext& context, int typeId, const payroll::VouchedMonth& month);
    // codes: the debit and credit codes of the rows just written.
    Status checkStaged(const QStringList& links, const QSet<QString>& codes, const db::BoundSql& entries,
                       const StagingSpec& spec, const std::function<Error()>& noEntry);
    Outcome roundTrip();

    AllocationStore& m_store;
    VoucherStore m_vouchers;
    MakingContext m_context;
    VoucherRunState& m_run;
    shell::Notifier& m_notifier;
    Hooks m_hooks;
    std::optional<int> m_lastWritten;
    std::optional<Refusal> m_refusal;
    // The vouchers as T1 checked them, which the dialog shows without reading
    // the staging again.
    QList<voucher::VoucherHead> m_staged;
};

} // namespace wj::allocation
