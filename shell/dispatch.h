#pragma once

#include "shell/notifier.h"
#include "shell/windowregistry.h"

#include <QString>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

class MenuStates;
class PopupTarget;
class TaskGate;
struct Grade;
struct RunState;
struct Session;

// The commands of the main window's menus and of the portal's function ids:
// each checks what it needs, begins its task and opens its window through the
// registry. Items that only the window itself handles (exit, help, the window
// menu, the desktop and status-bar toggles, toolbar captions) are not here.
class Dispatcher
{
public:
    Dispatcher(MenuStates& menus, WindowRegistry& registry, const Session& session, RunState& state, Grade& grade,
               Notifier& notifier);

    // Without a gate no task can begin and no right is granted: nothing opens.
    void setTaskGate(TaskGate* gate) { m_tasks = gate; }
    void setDatabase(db::SuiteDatabase* db) { m_db = db; }
    // Whether the open-or-create chooser is up; nothing is dispatched meanwhile.
    void setChooserOpen(std::function<bool()> open) { m_chooserOpen = std::move(open); }
    // The window whose pop-up menu is up; its commands call back into it.
    void setPopupTarget(PopupTarget* target) { m_popupTarget = target; }
    PopupTarget* popupTarget() const { return m_popupTarget; }
    // The business window in front: the pop-up commands reached without the
    // pop-up (a window's toolbar button, a shortcut) call back into it.
    void setFrontWindow(std::function<PopupTarget*()> front) { m_frontWindow = std::move(front); }

    // A portal function id.
    void CallExec(const QString& functionId);
    // A click on a menu item (a disabled item cannot be clicked). False when
    // the item's command is not the dispatcher's.
    bool Run(const QString& menuName);

    // Loads the page edit with the current request; "没有可编辑的人员！" when it finds nobody.
    void ShowPageEdit();
    // What the page edit gets: the sort commands keep their last choice here.
    const PageEditRequest& pageEditRequest() const { return m_pageEdit; }

    // Shows the wait message for a job; without a wait window the job runs at once.
    void waitJob(int job);
    bool jobAvailable(int job) const;

    // The item that a function id runs; empty for the ids that do nothing.
    static QString menuOfFunction(const QString& functionId);
    struct FixedTable
    {
        int kind = 0;
        QString name;
    };
    static std::optional<FixedTable> fixedTableOf(const QString& functionId);
    static std::optional<int> analysisKindOf(const QString& functionId);
    // The names of every hook the commands and the wait message's jobs reach:
    // a run whose registry lacks one has a command that does nothing.
    static QStringList reachableHooks();

private:
    using Handler = void (Dispatcher::*)();
    static const QHash<QString, Handler>& handlers();

    bool begin(const QString& task);
    void end(const QString& task);
    bool hasRight(const QString& functionId);
    void notify(const QString& text, Notifier::Icon icon, const QString& title);
    bool localCurrency() const;
    bool singleGrade() const;
    template <class T>
    T* target() const
    {
        if (m_popupTarget)
            return dynamic_cast<T*>(m_popupTarget);
        return m_frontWindow ? dynamic_cast<T*>(m_frontWindow()) : nullptr;
    }

    void modal(const QString& task, Hook<void()> window);
    void besidePersonnelList(const QString& task, Hook<void()> window);
    void refreshPersonnelList();
    void withRight(const QString& menuName, Hook<void()> window);
    void sortBy(const QString& field, int mode);
    void sortBySelected(bool ascending);

    void mnuPsn();
    void mnuGradeSet();
    void mnuAppendSet();
    void mnuBNameSet();
    void mnuItemSet();
    void mnuAuthSet();
    void mnuMainTain();
    void mnuDeptSel();
    void mnuDataChange();
    void mnuMoney();
    void mnuSDS();
    void mnuBankSend();
    void mnuFT();
    void mnuPay();
    void mnuDataReceive();
    void mnuPsnCopy();
    void mnuGather();
    void mnuTableManager();
    void mnuReport();
    void MWjFxb();
    void mnuPZFind();
    void mnuChangeTime();
    void mnuReLogin();
    void mnuCalen();
    void mnuAbout();
    void mnuWeb();
    void mnuNoteBook();
    void mnuCalc();
    void mnuNew();
    void mnuOpen();
    void mnuClose();
    void mnuRelease();
    void mnuMonthHandle();
    void mnuReSettle();
    void mnuPageSetup();
    void mnuPrint();
    void mnuPreview();
    void mnuTrans();
    void mnuAddPsn();
    void mnuDelPsn();
    void mnuPsnEdit();
    void mnuPsnRefresh();
    void mnuItemSet1();
    void mnuCount();
    void mnuItemFilter();
    void mnuRefresh();
    void mnuDynCal();
    void mnuDoSum();
    void mnuPageEdit();
    void mnuSortPsnAsc();
    void mnuSortPsnDes();
    void mnuSortNameAsc();
    void mnuSortNameDes();
    void mnuSortDeptAsc();
    void mnuSortDeptDes();
    void mnuSortAsc();
    void mnuSortDes();
    void mnuSortFix1Asc();
    void mnuSortFix1Des();
    void mnuSortFix2Asc();
    void mnuSortFix2Des();
    void mnuSortTableAsc();
    void mnuSortTableDes();
    void mnuSelMoney();
    void MWjPSbb();
    void MWjPSlb();
    void MWjBankDf();
    void MWjBankfile();
    void MWjBankDisk();
    void mnuZD();
    void mnuKMSet();
    void mnuJKAddPsn();
    void mnuJKDelPsn();
    void mnuDataIn();
    void mnuDateOut();

    MenuStates& m_menus;
    WindowRegistry& m_registry;
    const Session& m_session;
    RunState& m_state;
    Grade& m_grade;
    Notifier& m_notifier;
    TaskGate* m_tasks = nullptr;
    db::SuiteDatabase* m_db = nullptr;
    std::function<bool()> m_chooserOpen;
    PopupTarget* m_popupTarget = nullptr;
    std::function<PopupTarget*()> m_frontWindow;
    PageEditRequest m_pageEdit;
};

// The text of the wait message for a job, blanks included.
QString messageJobText(int job);
// What the wait message's timer does for a job: opens the job's window;
// closeMessage is called before anything is shown modally after it.
void runMessageJob(int job, const WindowRegistry& registry, const Session& login, const Grade& grade,
                   const std::function<void()>& closeMessage);

} // namespace wj::shell
