#pragma once

#include "shell/dispatch.h"
#include "shell/homepage.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/systeminfo.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/messagenotifier.h"
#include "shell/windowregistry.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

class MenuMirror;
class TaskGate;
struct Grade;
struct RunState;
struct Session;
struct MenuEntry;

// The module's frame: the business windows are its child windows, its menus
// are the module's command state (mirrored into the portal), its pop-up menus
// serve the business windows, its unload is the module's shutdown.
class MDIMain : public QMainWindow
{
    Q_OBJECT

public:
    // Loads the window: menus with their texts, the stored placement and the
    // desktop switch. The window stays hidden until start-up shows it.
    MDIMain(const Session& session, RunState& state, Grade& grade, QWidget* parent = nullptr);
    ~MDIMain() override;

    void setMenuMirror(MenuMirror* mirror);
    void setTaskGate(TaskGate* gate);
    void setDatabase(db::SuiteDatabase* db);
    // Whether the open-or-create chooser is up: no command runs meanwhile.
    void setChooserOpen(std::function<bool()> open);
    // Runs after every other window has gone and the placement is saved: close
    // the databases, delete the run's temporary database, shut the portal objects
    // down. Its failures never stop the unload.
    void setUnloadHook(std::function<void()> hook) { m_unloadHook = std::move(hook); }

    WindowRegistry& registry() { return m_registry; }
    MenuModel& menuModel() { return m_model; }
    MenuStates& menus() { return m_states; }
    Dispatcher& dispatcher() { return m_dispatcher; }
    ClsChangeTbr& toolbarCaptions() { return m_tbr; }
    QMdiArea* mdiArea() const { return m_mdi; }

    // What the about box's system information shows (default: the machine and the run),
    // and how the home page reaches the system's browser (default: QDesktopServices).
    void setSystemInfoSource(SystemInfoSource source) { m_sysInfo = std::move(source); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    // The about box, modal; and the home page in the system's browser (false when
    // it was not opened).
    void showAbout();
    bool openHome();

    // The portal's command.
    void CallExec(const QString& functionId);

    // A business window as a child window, not shown yet (a window that loads
    // after it has its frame).
    QMdiSubWindow* addChildWindow(QWidget* window);
    // Shows a business window maximised and in front of every other child
    // window, adding it first when it has no frame yet: what the operator asked
    // for is what he sees, also with another window maximised before it.
    QMdiSubWindow* showChildWindow(QWidget* window);

    // Status panels 1 to 5 (account, operator, business date, time, desktop).
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    // Only the desktop panel (5) does something.
    void sbStatusBar_PanelClick(int panel);

    // The desktop window behind every child window; replaces the plain one.
    void setDesktop(QWidget* desktop);
    QWidget* desktop() const;
    bool desktopVisible() const;
    // gbShowDesk: the desktop was shown when the run last looked.
    bool showDesk() const { return m_showDesk; }

    QAction* menuAction(const QString& name) const { return m_actions.value(name); }
    // A window's 帮助: the page F1 opens in it.
    void showHelpOf(const QWidget* window);
    QMenu* popupMenu(const QString& name) const { return m_popups.value(name); }
    // Shows a pop-up menu for a business window; its commands call back into that
    // window (which implements the matching pop-up interface).
    void showPopup(const QString& name, QWidget* window, const QPoint& globalPos);
    // How a pop-up runs: modal at the point unless a runner is set. A test sets one
    // that answers the menu (triggers an entry, or none) without a modal loop.
    using PopupRunner = std::function<void(QMenu& menu, const QPoint& globalPos)>;
    void setPopupRunner(PopupRunner runner) { m_popupRunner = std::move(runner); }
    // A right click on a business window's toolbar: the tick of 文本标识 from
    // that toolbar, the menu, and the window switched at once to the choice.
    void showToolbarPopup(TbrWindow& form, QWidget* window, QToolBar* toolbar, QWidget* grid, QWidget* extra,
                          const QPoint& globalPos);

    // Asks every other window to close, then shuts the run down. False, with
    // everything left as it is, when a window refuses or while a prompt or a
    // step of the run is open; true once unloaded.
    bool Unload();
    // The windows the unload closes: every child window but the desktop, and
    // the visible windows of their own the main window owns.
    QList<QPointer<QWidget>> loadedWindows() const;
    bool unloaded() const { return m_unloaded; }
    // True while Unload asks the other windows to close.
    bool unloading() const { return m_unloading; }

    // The wait message for a job (4, 6, 7, 14), modal until the job's window is up.
    void showWaitMessage(int job);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Active again: the focus goes back into the window in front.
    void keepFocusInFront();
    void buildMenus();
    void addEntries(QMenu* menu, const QList<MenuEntry>& entries);
    QAction* registerAction(QAction* action, const MenuEntry& entry);
    void buildStatusBar();
    void buildDesktop();
    void registerOwnWindows();
    void applyItem(const QString& name);
    void onAction(const QString& name);
    void readPlacement();
    void savePlacement();
    void toggleDesktop();
    void childWindowClosed(bool wasMaximised);
    void toggleStatusBar();
    void fitDesktop();
    void tile();
    void cascade();
    void arrange(void (QMdiArea::*how)());
    void arrangeIcons();
    void fillWindowList();
    void showHelp();
    int twipsToX(double twips) const;
    int twipsToY(double twips) const;
    double xToTwips(int pixels) const;
    double yToTwips(int pixels) const;

    const Session& m_session;
    RunState& m_state;
    Grade& m_grade;
    MenuModel m_model;
    MessageServiceNotifier m_notifier;
    MenuStates m_states;
    WindowRegistry m_registry;
    Dispatcher m_dispatcher;
    ClsChangeTbr m_tbr;

    QMdiArea* m_mdi = nullptr;
    QMdiSubWindow* m_desktopWindow = nullptr;
    // The restored placement while the window itself fills the screen (no window manager).
    QRect m_restored;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_popups;
    QList<QAction*> m_windowListActions;
    QList<QLabel*> m_panels;
    QTimer* m_clock = nullptr;
    std::function<void()> m_unloadHook;
    PopupRunner m_popupRunner;
    db::SuiteDatabase* m_db = nullptr;
    SystemInfoSource m_sysInfo;
    UrlOpener m_openUrl;
    bool m_showDesk = true;
    bool m_unloading = false;
    bool m_unloaded = false;
    bool m_destroying = false;
};

} // namespace wj::shell
