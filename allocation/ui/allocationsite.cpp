/*
 * Opens the allocation windows and holds what they share. showAllocationDialog tidies pending
 * voucher links, runs the choice dialog until it is accepted or given up, and passes an accepted
 * request to openDetail, which swaps the open detail window for a new one. The site carries the
 * state between them: its detail pointer names the open window, and its hooks end the task and
 * restore the menus. An unset hook is skipped, so a site may be only partly filled.
 */
#include "allocation/ui/allocationsite.h"

#include "allocation/ui/frmaft_q.h"
#include "allocation/ui/frmwjft.h"
#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "shell/portalports.h"
#include "shell/session.h"

#include <QMdiSubWindow>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
inline void initAllocationResources()
{
    Q_INIT_RESOURCE(allocation);
}

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

QIcon allocationPicture(int number)
{
    // The comma expression registers the resources at the first picture asked for; being static,
    // it does not run again.
    static const bool loaded = (initAllocationResources(), true);
    Q_UNUSED(loaded);
    return QIcon(u":/allocation/%1.png"_s.arg(number));
}

void AllocationSite::endTask()
{
    if (tasks)
        tasks->TaskEnd(u"WA0306"_s);
}

void AllocationSite::setGradeMenus()
{
    if (restoreMenus)
        restoreMenus();
}

QString AllocationSite::accountName() const
{
    return login ? login->gcAccountName : QString();
}

bool showSubjectRefusal(SubjectVerdict verdict)
{
    switch (verdict) {
    case SubjectVerdict::Accepted:
        return true;
    case SubjectVerdict::Blank:
    case SubjectVerdict::Unknown:
        return false;
    case SubjectVerdict::NotDetail:
        MessageService::current().message(u"所输科目必须是明细科目"_s, MessageService::Icon::Warning,
                                          u"工资分摊提示信息"_s);
        return false;
    case SubjectVerdict::Controlled:
        MessageService::current().message(u"此科目为受控科目！"_s, MessageService::Icon::Warning, u"工资分摊"_s);
        return false;
    case SubjectVerdict::TooLong:
        MessageService::current().message(u"应付工资科目超过了15位！"_s, MessageService::Icon::Information,
                                          u"工资分摊"_s);
        return false;
    }
    // Reached only by a value outside the enumeration, which counts as a silent refusal.
    return false;
}

FrmaFT_q* openDetail(AllocationSite& site, const AllocationRequest& request, bool reselect)
{
    if (FrmaFT_q* open = site.detail) {
        // Replaced from its own 重选: the task goes on in the new window.
        if (reselect)
            open->keepTaskOnClose();
        // Inside the main window the detail sits in a QMdiSubWindow, and closing only the inner
        // widget would leave its frame behind.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget()))
            sub->close();
        else
            open->close();
    }
    auto* window = new FrmaFT_q(site, request);
    site.detail = window;
    if (site.showDetail) {
        site.showDetail(window);
    } else {
        // Shown on its own the window has no parent to delete it, so it deletes itself on closing;
        // site.detail is a QPointer and then turns null.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    window->Form_Load();
    return window;
}

void AllocationSite::cleanUpVouchers()
{
    if (!store)
        return;
    // The run must be identified before the cleaning, which is given it to tell this run's links
    // from those of others.
    if (identifyRun)
        identifyRun(voucherRun);
    VoucherStore vouchers(store->database());
    if (const Status cleaned = cleanUpPendingLinks(vouchers, voucherRun); !cleaned.ok())
        logged(lcAllocation(), cleaned.error(), u"removing dead voucher runs' links"_s);
}

void showAllocationDialog(AllocationSite& site, bool reselect)
{
    site.cleanUpVouchers();
    // Left through 工资分摊设置... with 返回, the dialog opens again on the changed types.
    for (;;) {
        frmWjFT dialog(site, reselect);
        if (!dialog.load()) {
            if (!reselect) {
                site.endTask();
                site.setGradeMenus();
            }
            return;
        }
        const int result = MessageService::current().exec(dialog);
        // Asked before the result is looked at: a dialog left for the settings is neither a choice
        // nor a cancellation.
        if (dialog.reopen())
            continue;
        if (!reselect)
            site.setGradeMenus();
        // Without a choice the task ends here; with one it stays open for the detail window. On a
        // reselect the old detail window still holds it.
        if (result != QDialog::Accepted) {
            if (!reselect)
                site.endTask();
            return;
        }
        openDetail(site, dialog.request(), reselect);
        return;
    }
}

} // namespace wj::allocation
