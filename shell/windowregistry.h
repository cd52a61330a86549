#pragma once

#include "platform/money/decimal.h"
#include "shell/authlist.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <any>
#include <functional>
#include <optional>

namespace wj::shell {

struct PageEditRequest;

// A named entry point of a later subsystem, with the signature its callers use.
template <class Signature>
struct Hook;

template <class R, class... Args>
struct Hook<R(Args...)>
{
    QStringView name;
};

// Where the subsystems above the shell put their windows and services at
// start-up, so that the menu commands can reach them without a link upwards.
// A hook nobody registered is simply absent: the caller does nothing further.
class WindowRegistry
{
public:
    template <class R, class... Args, class F>
    void add(Hook<R(Args...)> hook, F&& function)
    {
        m_entries.insert(hook.name.toString(), std::function<R(Args...)>(std::forward<F>(function)));
    }

    template <class R, class... Args>
    void remove(Hook<R(Args...)> hook)
    {
        m_entries.remove(hook.name.toString());
    }

    template <class R, class... Args>
    bool has(Hook<R(Args...)> hook) const
    {
        return find(hook) != nullptr;
    }

    // True when something was registered and ran.
    template <class... Args, class... Passed>
    bool call(Hook<void(Args...)> hook, Passed&&... args) const
    {
        const auto* f = find(hook);
        if (!f)
            return false;
        (*f)(std::forward<Passed>(args)...);
        return true;
    }

    // The result, or nothing when no one registered the hook.
    template <class R, class... Args, class... Passed>
        requires(!std::is_void_v<R>)
    std::optional<R> call(Hook<R(Args...)> hook, Passed&&... args) const
    {
        const auto* f = find(hook);
        if (!f)
            return std::nullopt;
        return (*f)(std::forward<Passed>(args)...);
    }

    // Every name registered.
    QStringList names() const { return m_entries.keys(); }
    // Every name a caller has looked for, registered or not: what the callers reach.
    QStringList asked() const { return m_asked.values(); }

private:
    template <class R, class... Args>
    const std::function<R(Args...)>* find(Hook<R(Args...)> hook) const
    {
        m_asked.insert(hook.name.toString());
        const auto it = m_entries.constFind(hook.name.toString());
        if (it == m_entries.cend())
            return nullptr;
        // A hook registered under the same name with another signature is a
        // wiring mistake; treat it as absent rather than call it wrongly.
        const auto* f = std::any_cast<std::function<R(Args...)>>(&*it);
        return f && *f ? f : nullptr;
    }

    QHash<QString, std::any> m_entries;
    mutable QSet<QString> m_asked;
};

// What the page edit of one person needs from the main window.
struct PageEditRequest
{
    int currentRow = 0;
    // The operator's rights; never None (the command stops first).
    AuthList fieldDept;
    AuthList fieldItem;
    QString strSort;
    QString strMode;
};

// The page edit of one person, read-only, from the person card (数据档案):
// giPageEditMode 1, the person's number and name and the operator's item rights.
struct PersonPageEditRequest
{
    QString number;
    QString name;
    AuthList fieldItem;
    int pageEditMode = 1;
};

// The income-tax rule of the open category's business month, loaded once: a
// refusal text for the operator, or the tax of an amount (in the category's
// currency) and a person's foreign flag, already rounded once to 代扣税's
// decimals. It shows no dialog and reads no database per person.
struct MonthTaxRule
{
    QString refusal;
    std::function<money::Decimal(const money::Decimal& amount, bool foreignFlag)> tax;
};

// One person's tax (Sds_CalcPsn): the person's number and taxable amount.
struct PersonTaxRequest
{
    QString person;
    money::Decimal amount;
};
struct PersonTaxAnswer
{
    QString refusal; // empty when computed
    money::Decimal tax;
};

// An analysis to show: its kind (0–8) and, when the report manager's tree
// opened it, the node's text, which the item chooser shows.
struct AnalysisRequest
{
    int kind = 0;
    QString nodeText;
};

// The hooks, named after the windows and routines they stand for.
namespace hooks {

// Start-up and re-login, once the account database of the login is open.
inline constexpr Hook<void()> AccountOpened{u"AccountOpened"};
// 重新注册: the run logs on again through the login dialog.
inline constexpr Hook<void()> ReLogin{u"mnuReLogin_Click"};

// Wait message: shows frmMessage modally for a job. Without it the job runs at once.
inline constexpr Hook<void(int)> WaitMessage{u"frmMessage"};

// A category has just been opened (a command, the chooser, a new category or
// the single category at start-up): the main window tells what its business
// month still needs.
inline constexpr Hook<void()> CategoryOpened{u"CategoryOpened"};

// Category, month-end, reversal and page-setup commands, each with its own checks.
inline constexpr Hook<void()> NewGrade{u"mnuNew_Click"};
inline constexpr Hook<void()> OpenGrade{u"mnuOpen_Click"};
inline constexpr Hook<void()> CloseGrade{u"mnuClose_Click"};
inline constexpr Hook<void()> DeleteGrade{u"mnuRelease_Click"};
inline constexpr Hook<void()> MonthEnd{u"mnuMonthHandle_Click"};
inline constexpr Hook<void()> ReverseMonthEnd{u"mnuReSettle_Click"};
inline constexpr Hook<void()> PageSetup{u"mnuPageSetup_Click"};
// The main window's hidden print, preview and data-output commands on the window in front.
inline constexpr Hook<void()> Print{u"mnuPrint_Click"};
inline constexpr Hook<void()> Preview{u"mnuPreview_Click"};
inline constexpr Hook<void()> Trans{u"mnuTrans_Click"};
// The report sort pop-up (popper10) on the window in front: order 1 ascending or
// 2 descending, column 0 or 1, or -1 for the grid's selected column.
inline constexpr Hook<void(int, int)> SortReportGrid{u"SortReportGrid"};

// Personnel list (modeless) and what other commands ask of it.
inline constexpr Hook<void()> PersonnelList{u"frmPsnrecord"};
inline constexpr Hook<bool()> PersonnelListVisible{u"frmPsnrecord.FrmVisible"};
inline constexpr Hook<void()> RefreshPersonnelList{u"frmPsnrecord.RefreshPsnGrid"};

// Modal set-up windows.
inline constexpr Hook<void()> PersonCategories{u"frmgrade_x"};
inline constexpr Hook<void()> AdditionalFields{u"frmAddMsg"};
inline constexpr Hook<void()> BankNames{u"frmBankNameSet"};
inline constexpr Hook<void()> ItemSetup{u"frmItemSet"};
inline constexpr Hook<void()> OperatorRights{u"frmAuthority"};
inline constexpr Hook<void()> Options{u"frmbztsz_f"};
inline constexpr Hook<void()> GradeDepartments{u"frmSelDepts"};
// The suite's department archive on the account database; shows its editor when it accepts.
inline constexpr Hook<void()> DepartmentArchive{u"SuiteDeptArchive"};
inline constexpr Hook<void()> FillSingleGradeDepts{u"FillSingleGradeDepts"};

// Business windows opened by the wait message's jobs: 4, 6 (list then
// denominations), 7 (local or foreign currency), 14.
inline constexpr Hook<void()> PayrollChange{u"frmMainWjBD_c"};
inline constexpr Hook<void(bool)> PayrollChangeMenuState{u"frmMainWjBD_c.bMnuState"};
// Another window of this run wrote payroll data of a category's month (a
// transfer, an import, a replace): an open change window of that month reads it again.
inline constexpr Hook<void(const QString& category, int month)> PayrollMonthWritten{u"frmMainWjBD_c.MonthWritten"};
inline constexpr Hook<void()> CashList{u"frmfq_x"};
inline constexpr Hook<void()> Denominations{u"frmfqpme_x"};
inline constexpr Hook<void()> TaxReport{u"frmSDSDS_f"};
inline constexpr Hook<void()> TaxReportForeign{u"frmSDSDSWB_f"};
inline constexpr Hook<void()> Declaration{u"frmRatePaying"};

// The income-tax rule and the month's exchange rate (frmSDHL_f.miRate): shown
// modally or only loaded; both answer the rate, 0 when there is none.
inline constexpr Hook<MonthTaxRule()> TaxRuleOfMonth{u"SDS.MonthRule"};
inline constexpr Hook<PersonTaxAnswer(const PersonTaxRequest&)> PersonTax{u"Sds_CalcPsn"};
inline constexpr Hook<money::Decimal()> ShowExchangeRate{u"frmSDHL_f.Show"};
inline constexpr Hook<money::Decimal()> LoadExchangeRate{u"frmSDHL_f.Load"};

// Income tax month dialogs (modal; they end "WA0304").
inline constexpr Hook<void()> TaxMonth{u"frmSDMain_f"};
inline constexpr Hook<void()> TaxMonthForeign{u"frmSDMainWB_f"};

// Bank pay-out: builds the list, shows the window modeless and answers whether
// the category has no bank format in use.
inline constexpr Hook<bool()> BankPayout{u"frmyhmain_q"};
inline constexpr Hook<void()> BankFormat{u"frmbankset"};

inline constexpr Hook<void()> Allocation{u"frmWjFT"};
// The allocation detail window (caption "工资分摊明细") is loaded; unanswered, it is not.
inline constexpr Hook<bool()> AllocationDetailLoaded{u"FrmaFT_q.Loaded"};
// Whether the category's month has vouchers made and not reversed (allocation
// rows whose red flag is Null); unanswered, the asker reads them itself.
inline constexpr Hook<bool(const QString& category, int month)> MonthHasVouchers{u"WA_WjFT.HasVouchers"};
inline constexpr Hook<void()> DataInterface{u"frmdatajk"};
inline constexpr Hook<void()> PersonCopy{u"frmpsncopy"};
inline constexpr Hook<void()> GradeSummary{u"frmHZwj"};
inline constexpr Hook<void()> UnloadTableList{u"frmSelectTable.Unload"};
inline constexpr Hook<void()> TableList{u"frmSelectTable"};
inline constexpr Hook<void()> TableManager{u"frmTableManager"};
inline constexpr Hook<bool()> PrepareAnalysisList{u"frmWjFX_Z.Wj_FX"};
inline constexpr Hook<void()> AnalysisList{u"frmWjFX_Z"};
inline constexpr Hook<void()> VoucherQuery{u"frmPZSearch"};
inline constexpr Hook<void()> ChangeBusinessDate{u"frmChangeTime_q"};
inline constexpr Hook<void()> AccountingCalendar{u"frmKJYL"};
inline constexpr Hook<void()> About{u"frmAbout"};
// False when the browser could not be shown.
inline constexpr Hook<bool()> Browser{u"frmBrowser"};

// Fixed payroll tables and analyses opened by id.
inline constexpr Hook<void()> InitWjbDefs{u"InitWjbDefs"};
inline constexpr Hook<void(int, const QString&)> ShowWjB1{u"ShowWjB1"};
inline constexpr Hook<bool()> InitAnalysis{u"InitAnalysis"};
// The month check, the kind's option dialogs and its output window. True when
// the dialogs were confirmed (gbOptCancel False), false when a check refused or
// a dialog was cancelled. The report manager, which calls it from its tree,
// closes itself on true.
inline constexpr Hook<bool(const AnalysisRequest&)> ShowAnalysis{u"ShowAnalysis"};

// Month guards and data rights. Unregistered guards pass:
// the windows behind them check again.
// The open category's business month calculated, as its gate sees it;
// otherwise the calculation's warning is told. For the commands that only warn.
inline constexpr Hook<bool()> CheckCalcDone{u"CheckCalcDone"};
// The month's gate: the open category's business month may be booked or
// closed; otherwise its warning is told.
inline constexpr Hook<bool()> MonthVouched{u"MonthVouched"};
// The logged-in operator's rights in the open category; true: departments,
// false: payroll items.
inline constexpr Hook<AuthList(bool)> GetAuthList{u"GetAuthList"};

// Page edit: loads frmDataInput with the request, shows it modally when it
// found persons and answers whether it did.
inline constexpr Hook<bool(const PageEditRequest&)> PageEdit{u"frmDataInput"};
// The same window for one person of the person card, for reading only.
inline constexpr Hook<void(const PersonPageEditRequest&)> PersonPageEdit{u"frmDataInput.Person"};

// The portal's notebook and calculator.
inline constexpr Hook<void()> Notebook{u"SuiteNotebook"};
inline constexpr Hook<void()> Calculator{u"SuiteCalculator"};

} // namespace hooks

} // namespace wj::shell
