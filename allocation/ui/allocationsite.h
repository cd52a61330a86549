#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "allocation/fttypetable.h"
#include "allocation/subjectcheck.h"
#include "allocation/typewizard.h"
#include "allocation/voucherchange.h"
#include "allocation/vouchermaking.h"
#include "platform/money/decimal.h"
#include "platform/portal/ui/subjectpicker.h"
#include "shell/authlist.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace wj::shell {
class MDIMain;
class TaskGate;
class PeriodCalendar;
struct Grade;
struct LoginContext;
struct PrintRun;
} // namespace wj::shell

namespace wj::allocation {

class AllocationTypeList;
class FrmaFT_q;

// The allocation windows of one main window and what they share: the store,
// the run's type table, the login and category, the main window's services
// and the hooks of the neighbouring issues (type list, voucher making). Tests
// fill what they need; an absent service is skipped.
struct AllocationSite
{
    AllocationStore* store = nullptr;
    FtTypeTable types;
    shell::LoginContext* login = nullptr;
    shell::Grade* grade = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    shell::MDIMain* main = nullptr;
    shell::TaskGate* tasks = nullptr;
    shell::PrintRun* print = nullptr;

    // GetAuthList: true departments, false items; unset: nothing.
    std::function<shell::AuthList(bool)> rights;
    // The month's gate on the business month, which warns itself; unset: passes.
    std::function<bool()> monthVouched;
    // SetGradeMenus.
    std::function<void()> restoreMenus;
    // The allocation type list frmAddFTName, modal; true when it was left with 返回.
    std::function<bool()> showTypeList;
    // What the type list and the two steps of its wizard share.
    TypeWizardState typeWizard;
    // The wizard's second step (frmWjsumCfg), modal over parent, for the type
    // typeWizard names: true when it saved it (a new type under
    // list.findFreeNum(), with gbFtTypeAdded set); gbFtBack set on "< 上一步".
    // Unset: the wizard ends after its first step, nothing saved.
    std::function<bool(TypeWizardState&, const AllocationTypeList& list, QWidget* parent)> showComposition;
    // The second step the operator went back from, hidden until step 1 is passed again.
    QPointer<QDialog> composition;
    // Voucher making of the detail window's type (制单, and 批制 with batch set);
    // the type the window shows afterwards, if another.
    std::function<std::optional<int>(const VoucherHandOver&)> makeVouchers;
    // The voucher runs of this main window: who they are and whether one has
    // its dialog open; identifyRun fills in the login's run before each use.
    VoucherRunState voucherRun;
    std::function<void(VoucherRunState&)> identifyRun;
    // The portal's subject lookups and reference.
    SubjectLookup subjects;
    std::function<portal::SubjectRef(const QString& value, QWidget* parent)> subjectRef;
    // PortalServices.ExchangeRate of the currency GetCurrency names; nothing when none.
    std::function<std::optional<money::Decimal>(const QString& currency, int month)> portalRate;
    // Shows a detail window as a maximised child window (the main window's); unset: shown on its own.
    std::function<void(FrmaFT_q*)> showDetail;
    // The help pages' folder (the module folder), as the session holds it
    // when a page is asked for; unset: none.
    std::function<QString()> appPath;
    QString helpFolder() const { return appPath ? appPath() : QString(); }
    // The portal's claim on saved vouchers; unset: every claim passes.
    VoucherClaim voucherClaim;
    // The source document (frmaFT_dj) of a listed voucher for its month, modal
    // over the query window; unset: nothing shows.
    std::function<void(const QueryVoucher&, int month, QWidget* parent)> showSourceDocument;

    // The detail window that is open, if any.
    QPointer<FrmaFT_q> detail;

    // Without a rights hook nobody is known to hold anything: none.
    shell::AuthList departmentRights() const { return rights ? rights(true) : shell::AuthList::none(); }
    shell::AuthList itemRights() const { return rights ? rights(false) : shell::AuthList::none(); }
    void endTask();
    // The pending links of dead voucher runs removed, and this run's while no
    // voucher dialog is open; a failure is logged.
    void cleanUpVouchers();
    void setGradeMenus();
    // The login's account name (PortalLogin.AccName), the root of the department
    // tree, as the login stands now: a re-login may have entered another account.
    QString accountName() const;
};

// The allocation windows' pictures by their resource number (1129, 1128, 143, 1230, …).
QIcon allocationPicture(int number);

// A button of an allocation window's toolbar.
struct ToolbarButton
{
    int position;
    const char16_t* key;
    const char16_t* caption;
    int picture;
};

// Tells the operator why a typed subject was refused ("所输科目必须是明细科目",
// "此科目为受控科目！", "应付工资科目超过了15位！"; nothing for a silent refusal).
// True when the verdict accepts the subject.
bool showSubjectRefusal(SubjectVerdict verdict);

// The detail window for a choice, after the open one has gone (kept for 重选
// when reselect is set).
FrmaFT_q* openDetail(AllocationSite& site, const AllocationRequest& request, bool reselect);

// 工资分摊: the allocation dialog, then the detail window for its choice.
// reselect: opened from the detail window's 重选, whose task and menus stay.
void showAllocationDialog(AllocationSite& site, bool reselect);

} // namespace wj::allocation
