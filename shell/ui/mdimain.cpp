#include "shell/ui/mdimain.h"

#include "platform/ui/messageservice.h"
#include "platform/ui/windowhold.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menulayout.h"
#include "shell/popuptargets.h"
#include "platform/db/serverinfo.h"
#include "platform/db/suitedatabase.h"
#include "platform/portal/suitefolders.h"
#include "shell/ui/frmabout.h"
#include "shell/ui/frmbackground.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/loadformtexts.h"
#include "shell/ui/usersettings.h"
#include "shell/ui/windowhelpers.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"Settings/"_s;
const QString kMaximized = u"MainMaximized"_s;

// Every window the module shows opens wholly on its screen, whatever place
// and size its twips gave it.
class ScreenFit final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
                fitToScreen(w);
        }
        return false;
    }
};

// F1 in a window of this run opens its page (helpTopicOf), or the contents
// when it names none. The run's windows are the main window and what lies in
// it, and the dialogs shown without an owner; a window of another main window
// is left alone. A window that answers F1 itself takes it by its shortcut
// before it gets here.
class HelpKey final : public QObject
{
public:
    HelpKey(const Session& session, QWidget* main)
        : QObject(main)
        , m_session(session)
        , m_main(main)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        const QWidget* root = widget;
        while (root->parentWidget())
            root = root->parentWidget();
        if (root != m_main && qobject_cast<const QMainWindow*>(root))
            return false;
        QString topic = helpTopicOf(widget);
        // The focus may rest on the main window's frame around its child
        // windows (the desktop takes none): the active child window is where
        // the clerk works.
        if (topic.isEmpty() && root == m_main)
            if (const auto* area = m_main->findChild<QMdiArea*>())
                if (const QMdiSubWindow* active = area->activeSubWindow();
                    active && !active->isHidden() && active->widget())
                    topic = helpTopicOf(active->widget());
        ShowHelpPage(m_session.gcAppPath, topic);
        return true;
    }

private:
    const Session& m_session;
    QWidget* m_main;
};

// A hosted window closes its frame with it, whatever closes it (its own 退出,
// a command, a deletion): a frame left without its window is an empty child
// that keeps the main window's title. A close the window refuses leaves both.
// The frame's own close closes the window first and then itself; a window
// that has closed already is not asked a second time.
class FrameFollowsWindow final : public QObject
{
public:
    FrameFollowsWindow(QMdiSubWindow* frame, QWidget* window)
        : QObject(frame)
        , m_frame(frame)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::Close)
            return false;
        if (m_closed)
            return true;
        // Whether the window accepted the close shows once its handler has run.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_window || !m_window->isHidden())
                    return;
                m_closed = true;
                if (m_frame && !m_frame->isHidden())
                    m_frame->close();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QMdiSubWindow> m_frame;
    QPointer<QWidget> m_window;
    bool m_closed = false;
};

// Cascading gives each window the size it hints, which a business window that
// lays out its own controls does not know: it would shrink to its title bar.
// None ends smaller than a business window's least size, where its toolbar
// and grid still show. (Tiling shares the area out by its size and keeps each
// window's own minimum.)
void keepLeastSize(QMdiArea& area, const QMdiSubWindow* desktop, const QSize& least)
{
    for (QMdiSubWindow* w : area.subWindowList()) {
        if (w == desktop || w->isHidden() || w->isMinimized())
            continue;
        const QMargins m = w->contentsMargins();
        const QSize need = (least + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(w->minimumSizeHint());
        if (w->width() < need.width() || w->height() < need.height())
            w->resize(w->size().expandedTo(need));
    }
}

} // namespace

MDIMain::MDIMain(const Session& session, RunState& state, Grade& grade, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_state(state), m_grade(grade),
      m_states(m_model, session, state, grade, m_notifier),
      m_dispatcher(m_states, m_registry, session, state, grade, m_notifier), m_tbr(state, m_model)
{
    setObjectName(u"MDIMain"_s);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(u"mdiArea"_s);
    m_mdi->setBackground(Qt::white);
    m_mdi->viewport()->installEventFilter(this);
    setCentralWidget(m_mdi);

    buildMenus();
    buildStatusBar();
    buildDesktop();
    registerOwnWindows();

    // A business window's toolbar runs the commands of its pop-up menu on it.
    m_dispatcher.setFrontWindow([this]() -> PopupTarget* {
        QMdiSubWindow* sub = m_mdi->currentSubWindow();
        return sub ? dynamic_cast<PopupTarget*>(sub->widget()) : nullptr;
    });
    connect(&m_model, &MenuModel::itemChanged, this, &MDIMain::applyItem);
    for (const QString& name : m_model.names())
        applyItem(name);

    // The window has no toolbar of its own; its menus get their texts.
    LoadFormTexts(this);
    readPlacement();
    qApp->installEventFilter(new ScreenFit(this));
    qApp->installEventFilter(new HelpKey(session, this));
}

MDIMain::~MDIMain()
{
    // The model's signals must not reach a half-destroyed window, nor the
    // child windows going with it ask it for the next one in front.
    m_destroying = true;
    disconnect(&m_model, nullptr, this, nullptr);
}

void MDIMain::setMenuMirror(MenuMirror* mirror)
{
    m_states.setMirror(mirror);
}

void MDIMain::setTaskGate(TaskGate* gate)
{
    m_dispatcher.setTaskGate(gate);
}

void MDIMain::setDatabase(db::SuiteDatabase* db)
{
    m_db = db;
    m_dispatcher.setDatabase(db);
    m_tbr.setDatabase(db);
}

void MDIMain::setChooserOpen(std::function<bool()> open)
{
    m_dispatcher.setChooserOpen(std::move(open));
}

void MDIMain::CallExec(const QString& functionId)
{
    // The portal's window is no window of ours, and no prompt of ours is modal
    // to it: what it sends while one is up is refused, as the main window's own
    // menu is, and the prompt comes to the front.
    if (ui::refuseWhileBusy(this))
        return;
    m_dispatcher.CallExec(functionId);
}

// --- menus -------------------------------------------------------------------

void MDIMain::buildMenus()
{
    for (const MenuEntry& top : menuBarLayout()) {
        QMenu* menu = menuBar()->addMenu(top.designCaption());
        menu->setObjectName(top.name);
        registerAction(menu->menuAction(), top);
        addEntries(menu, top.children);
    }
    connect(m_actions.value(u"mnuWindows"_s)->menu(), &QMenu::aboutToShow, this, &MDIMain::fillWindowList);

    for (const MenuEntry& popup : popupMenuLayout()) {
        auto* menu = new QMenu(this);
        menu->setObjectName(popup.name);
        m_popups.insert(popup.name, menu);
        addEntries(menu, popup.children);
    }
}

void MDIMain::addEntries(QMenu* menu, const QList<MenuEntry>& entries)
{
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            registerAction(menu->addSeparator(), e);
            break;
        case MenuEntry::Kind::Menu: {
            QMenu* sub = menu->addMenu(e.designCaption());
            sub->setObjectName(e.name);
            registerAction(sub->menuAction(), e);
            addEntries(sub, e.children);
            break;
        }
        case MenuEntry::Kind::Item: {
            QAction* a = registerAction(menu->addAction(e.designCaption()), e);
            if (!e.shortcut.isEmpty())
                a->setShortcut(QKeySequence(e.shortcut, QKeySequence::PortableText));
            a->setCheckable(e.checkable);
            const QString name = e.name;
            connect(a, &QAction::triggered, this, [this, name] { onAction(name); });
            break;
        }
        }
    }
}

QAction* MDIMain::registerAction(QAction* action, const MenuEntry& entry)
{
    if (!entry.name.isEmpty()) {
        action->setObjectName(entry.name);
        m_actions.insert(entry.name, action);
    }
    return action;
}

void MDIMain::applyItem(const QString& name)
{
    QAction* a = m_actions.value(name);
    if (!a)
        return;
    const MenuItemState s = m_model.state(name);
    a->setEnabled(s.enabled);
    a->setVisible(s.visible);
    if (a->isCheckable())
        a->setChecked(s.checked);
    if (!s.text.isEmpty())
        a->setText(s.text);
}

void MDIMain::onAction(const QString& name)
{
    if (name == u"mnuExit"_s) {
        close();
    } else if (name == u"mnuML"_s) {
        showHelp();
    } else if (name == u"mnuTileHorizontal"_s || name == u"mnuTileVertical"_s) {
        tile();
    } else if (name == u"mnuCascade"_s) {
        cascade();
    } else if (name == u"mnuArrangeIcon"_s) {
        arrangeIcons();
    } else if (name == u"mnuDiskTopDisp"_s) {
        toggleDesktop();
    } else if (name == u"MnuStateBar"_s) {
        toggleStatusBar();
    } else if (name == u"mnuBigtbr"_s) {
        m_model.setChecked(name, !m_state.gbTbrText);
        m_tbr.UpdataChange();
    } else {
        m_dispatcher.Run(name);
    }
    // Qt ticks a checkable item on its own; the model decides.
    applyItem(name);
}

void MDIMain::showPopup(const QString& name, QWidget* window, const QPoint& globalPos)
{
    QMenu* menu = m_popups.value(name);
    if (!menu)
        return;
    m_dispatcher.setPopupTarget(dynamic_cast<PopupTarget*>(window));
    QMetaObject::Connection gone;
    if (window)
        gone = connect(window, &QObject::destroyed, this, [this] { m_dispatcher.setPopupTarget(nullptr); });
    if (m_popupRunner)
        m_popupRunner(*menu, globalPos);
    else
        menu->exec(globalPos);
    disconnect(gone);
    m_dispatcher.setPopupTarget(nullptr);
}

void MDIMain::showToolbarPopup(TbrWindow& form, QWidget* window, QToolBar* toolbar, QWidget* grid, QWidget* extra,
                               const QPoint& globalPos)
{
    m_tbr.MnuInit(toolbar);
    showPopup(u"popper9"_s, window, globalPos);
    m_tbr.ChangTbr(form, toolbar, grid, extra, true);
}

// --- own windows ---------------------------------------------------------------

void MDIMain::registerOwnWindows()
{
    m_registry.add(hooks::WaitMessage, [this](int job) { showWaitMessage(job); });
    m_registry.add(hooks::About, [this] { showAbout(); });
    m_registry.add(hooks::Browser, [this] { return openHome(); });
    m_sysInfo = [this] {
        SystemInfoRun run;
        run.backend = backendName(m_db);
        if (m_db && m_db->isOpen()) {
            run.serverVersion = db::serverVersion(*m_db);
            // A server connection may carry a user name: only a file's folder is shown.
            if (m_db->isSqlite() && m_db->connection() != u":memory:"_s)
                run.dataFolder = QFileInfo(m_db->connection()).absolutePath();
        }
        run.moduleVersion = moduleVersion();
        return collectSystemInfo(run);
    };
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void MDIMain::showAbout()
{
    frmAbout about(backendName(m_db), m_sysInfo, this);
    ui::MessageService::current().exec(about);
}

bool MDIMain::openHome()
{
    const QString configured = userSettings()->value(kSection + u"HomePage"_s).toString();
    return openHomePage(homePageAddress(configured, m_session.gcAppPath), m_openUrl);
}

void MDIMain::showWaitMessage(int job)
{
    frmMessage message(
        job,
        [this, job](const std::function<void()>& closeMessage) {
            runMessageJob(job, m_registry, m_session, m_grade, closeMessage);
        },
        m_session.gcAppPath, this);
    ui::MessageService::current().exec(message);
}

QMdiSubWindow* MDIMain::addChildWindow(QWidget* window)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    new FrameFollowsWindow(sub, window);
    // As in the suite, the window in front closing hands the front to the one
    // before it, maximised when the one closing was; otherwise nothing is
    // active and the window behind shows at the size it never had.
    auto maximised = std::make_shared<bool>(false);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [maximised](Qt::WindowStates, Qt::WindowStates now) { *maximised = now.testFlag(Qt::WindowMaximized); });
    connect(sub, &QObject::destroyed, this, [this, maximised] { childWindowClosed(*maximised); });
    // Every business window carries the module's icon in its frame.
    sub->setWindowIcon(moduleIcon());
    return sub;
}

QMdiSubWindow* MDIMain::showChildWindow(QWidget* window)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub || sub->mdiArea() != m_mdi)
        sub = addChildWindow(window);
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    // Opened from another top-level window (a list, a dialog), the main window
    // is not active: when it is again, it gives the focus back to the widget
    // that had it last, whose frame would come back to the front.
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    focus->setFocus(Qt::OtherFocusReason);
    return sub;
}

void MDIMain::childWindowClosed(bool wasMaximised)
{
    if (m_destroying || m_unloading || m_unloaded || m_mdi->activeSubWindow())
        return;
    const QList<QMdiSubWindow*> order = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        QMdiSubWindow* next = *it;
        if (next == m_desktopWindow || next->isHidden())
            continue;
        if (wasMaximised)
            next->showMaximized();
        m_mdi->setActiveSubWindow(next);
        return;
    }
}

// --- status bar and desktop ----------------------------------------------------

void MDIMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(u"sbStatusBar"_s);
    bar->setSizeGripEnabled(false);
    for (int i = 1; i <= 5; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(u"sbPanel%1"_s.arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        m_panels.append(panel);
        if (i <= 3)
            bar->addWidget(panel, 1);
        else
            bar->addPermanentWidget(panel);
    }
    m_panels[4]->setProperty("key", u"Desktop"_s);
    m_panels[4]->setText(u"【衡川软件】"_s);
    m_panels[4]->setCursor(Qt::PointingHandCursor);
    for (QLabel* panel : std::as_const(m_panels))
        panel->installEventFilter(this);

    m_clock = new QTimer(this);
    m_clock->setObjectName(u"sbClock"_s);
    const auto tick = [this] { m_panels[3]->setText(QTime::currentTime().toString(u"HH:mm"_s)); };
    connect(m_clock, &QTimer::timeout, this, tick);
    tick();
    m_clock->start(1000);
}

void MDIMain::setPanelText(int panel, const QString& text)
{
    if (panel >= 1 && panel <= m_panels.size())
        m_panels[panel - 1]->setText(text);
}

QString MDIMain::panelText(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->text() : QString();
}

void MDIMain::sbStatusBar_PanelClick(int panel)
{
    if (panel == 5)
        toggleDesktop();
}

void MDIMain::buildDesktop()
{
    // Its commands go the way of the menu items, and only while those are enabled.
    setDesktop(new frmBackground(
        portal::resFolder(), [this](const QString& menu) { return m_model.isEnabled(menu); },
        [this](const QString& menu) { m_dispatcher.Run(menu); }));
}

void MDIMain::setDesktop(QWidget* desktop)
{
    const bool wasVisible = desktopVisible();
    if (m_desktopWindow) {
        m_mdi->removeSubWindow(m_desktopWindow);
        m_desktopWindow->deleteLater();
        m_desktopWindow = nullptr;
    }
    if (!desktop)
        return;
    m_desktopWindow = new QMdiSubWindow(nullptr, Qt::FramelessWindowHint);
    m_desktopWindow->setObjectName(u"frmBackgroundWindow"_s);
    m_desktopWindow->setWidget(desktop);
    m_desktopWindow->setWindowTitle(desktop->windowTitle());
    m_mdi->addSubWindow(m_desktopWindow);
    // Loaded hidden: start-up and the toggle decide when it shows.
    m_desktopWindow->setVisible(wasVisible);
    fitDesktop();
    connect(m_mdi, &QMdiArea::subWindowActivated, m_desktopWindow, [this](QMdiSubWindow* w) {
        if (w && w == m_desktopWindow)
            m_desktopWindow->lower();
    });
}

QWidget* MDIMain::desktop() const
{
    return m_desktopWindow ? m_desktopWindow->widget() : nullptr;
}

bool MDIMain::desktopVisible() const
{
    return m_desktopWindow && !m_desktopWindow->isHidden();
}

void MDIMain::fitDesktop()
{
    if (!m_desktopWindow)
        return;
    m_desktopWindow->setGeometry(m_mdi->viewport()->rect());
    m_desktopWindow->lower();
}

void MDIMain::toggleDesktop()
{
    if (!m_desktopWindow)
        return;
    if (desktopVisible()) {
        m_showDesk = false;
        m_desktopWindow->hide();
    } else {
        // A child window that shows becomes the active one, and the area
        // restores the maximised window it leaves, down to the size it never
        // had: the window in front stays in front, as it was.
        QMdiSubWindow* front = m_mdi->currentSubWindow();
        const bool keepMaximised = m_mdi->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        m_desktopWindow->show();
        fitDesktop();
        if (front && front != m_desktopWindow)
            m_mdi->setActiveSubWindow(front);
        m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keepMaximised);
        m_showDesk = true;
    }
    m_model.setChecked(u"mnuDiskTopDisp"_s, desktopVisible());
}

void MDIMain::toggleStatusBar()
{
    const bool on = !m_model.isChecked(u"MnuStateBar"_s);
    m_model.setChecked(u"MnuStateBar"_s, on);
    statusBar()->setVisible(on);
    if (QWidget* desk = desktop())
        desk->update();
}

bool MDIMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize) {
        fitDesktop();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const int panel = static_cast<int>(m_panels.indexOf(qobject_cast<QLabel*>(watched)));
        if (panel >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            sbStatusBar_PanelClick(panel + 1);
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- window menu -------------------------------------------------------------

void MDIMain::arrange(void (QMdiArea::*how)())
{
    // The desktop stays behind everything and out of the arrangement.
    const bool desk = desktopVisible();
    if (desk)
        m_desktopWindow->hide();
    (m_mdi->*how)();
    if (how == &QMdiArea::cascadeSubWindows)
        keepLeastSize(*m_mdi, m_desktopWindow,
                      QSize(twipsToX(m_state.gLayout.iMinWidth), twipsToY(m_state.gLayout.iMinHeight)));
    if (desk) {
        m_desktopWindow->show();
        fitDesktop();
    }
}

void MDIMain::tile()
{
    arrange(&QMdiArea::tileSubWindows);
}

void MDIMain::cascade()
{
    arrange(&QMdiArea::cascadeSubWindows);
}

void MDIMain::arrangeIcons()
{
    int x = 0;
    const int bottom = m_mdi->viewport()->height();
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w == m_desktopWindow || !w->isMinimized() || w->isHidden())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

void MDIMain::fillWindowList()
{
    QMenu* menu = m_actions.value(u"mnuWindows"_s)->menu();
    for (QAction* a : std::as_const(m_windowListActions)) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();

    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w != m_desktopWindow && !w->isHidden())
            open.append(w);
    }
    if (open.isEmpty())
        return;
    m_windowListActions.append(menu->addSeparator());
    auto* group = new QActionGroup(menu);
    int n = 0;
    for (QMdiSubWindow* w : open) {
        QAction* a = menu->addAction(u"&%1 %2"_s.arg(++n).arg(w->windowTitle()));
        a->setObjectName(u"mnuWindowList"_s);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        a->setActionGroup(group);
        QPointer<QMdiSubWindow> target = w;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        m_windowListActions.append(a);
    }
}

void MDIMain::showHelp()
{
    ShowHelpPage(m_session.gcAppPath, u"index"_s);
}

void MDIMain::showHelpOf(const QWidget* window)
{
    ShowHelpPage(m_session.gcAppPath, helpTopicOf(window));
}

// --- placement and unload ------------------------------------------------------

int MDIMain::twipsToX(double twips) const
{
    return static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0));
}

int MDIMain::twipsToY(double twips) const
{
    return static_cast<int>(std::lround(twips * logicalDpiY() / 1440.0));
}

double MDIMain::xToTwips(int pixels) const
{
    return pixels * 1440.0 / logicalDpiX();
}

double MDIMain::yToTwips(int pixels) const
{
    return pixels * 1440.0 / logicalDpiY();
}

void MDIMain::readPlacement()
{
    const auto settings = userSettings();
    const auto twips = [&settings](const QString& key, double fallback) {
        bool ok = false;
        const double v = settings->value(kSection + key).toDouble(&ok);
        return ok ? v : fallback;
    };
    move(twipsToX(twips(u"MainLeft"_s, 1000)), twipsToY(twips(u"MainTop"_s, 1000)));
    resize(qMax(1, twipsToX(twips(u"MainWidth"_s, 6500))), qMax(1, twipsToY(twips(u"MainHeight"_s, 6500))));
    // The first start fills the screen over that restored size, too small for
    // the menus and the status bar; later starts open as the user left it.
    if (!settings->contains(kSection + u"MainWidth"_s) || settings->value(kSection + kMaximized).toInt() != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_showDesk = settings->value(kSection + u"ShowBackground"_s, u"1"_s).toInt() != 0;
}

void MDIMain::savePlacement()
{
    const auto settings = userSettings();
    const auto single = [](double v) { return QString::number(static_cast<double>(static_cast<float>(v))); };
    // A minimised window has no placement worth keeping.
    if (!isMinimized()) {
        // A maximised window keeps its restored placement for the next start.
        const QRect normal = m_restored.isValid() ? m_restored : normalGeometry();
        const QRect placed = isMaximized() && normal.isValid() ? normal : QRect(pos(), size());
        settings->setValue(kSection + u"MainLeft"_s, single(xToTwips(placed.x())));
        settings->setValue(kSection + u"MainTop"_s, single(yToTwips(placed.y())));
        settings->setValue(kSection + u"MainWidth"_s, single(xToTwips(placed.width())));
        settings->setValue(kSection + u"MainHeight"_s, single(yToTwips(placed.height())));
        settings->setValue(kSection + kMaximized, isMaximized() ? u"1"_s : u"0"_s);
    }
    settings->setValue(kSection + u"ShowBackground"_s, m_showDesk ? u"1"_s : u"0"_s);
}

QList<QPointer<QWidget>> MDIMain::loadedWindows() const
{
    // The desktop belongs to the main window and goes with it.
    QList<QPointer<QWidget>> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w != m_desktopWindow)
            windows.append(w);
    }
    // Modeless windows owned by the main window (calculator, pay-out windows...).
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() && !qobject_cast<QMenu*>(w) && w->isVisible())
            windows.append(w);
    }
    return windows;
}

bool MDIMain::Unload()
{
    if (m_unloaded)
        return true;
    // Every other window first, one at a time; the first refusal keeps the run.
    m_unloading = true;
    const bool closed = ui::closeWindows(this, loadedWindows());
    m_unloading = false;
    if (!closed)
        return false;
    savePlacement();
    if (m_unloadHook) {
        try {
            m_unloadHook();
        } catch (...) {
        }
    }
    m_clock->stop();
    m_unloaded = true;
    m_state.gbUnloaded = true;
    hide();
    return true;
}

void MDIMain::changeEvent(QEvent* event)
{
    // Sent before the focus comes back, which goes to the widget that had it
    // last or, when that one was hidden or greyed meanwhile (an editor that
    // ends as the focus leaves, a step holding its window still), to the next
    // in the chain: the desktop's frame, which then covers the window in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        keepFocusInFront();
    QMainWindow::changeEvent(event);
}

void MDIMain::keepFocusInFront()
{
    QMdiSubWindow* front = m_mdi->currentSubWindow();
    if (!front || front == m_desktopWindow || front->isHidden() || front->isMinimized())
        return;
    // The frame itself has it when Qt moved it there as its widget went grey.
    if (const QWidget* had = focusWidget(); had && had != front && had->isVisible() && had->isEnabled())
        return;
    QWidget* to = front;
    for (QWidget* w = front->nextInFocusChain(); w && w != front; w = w->nextInFocusChain())
        if (front->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            to = w;
            break;
        }
    to->setFocus(Qt::ActiveWindowFocusReason);
}

void MDIMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A plain X server has no window manager to honour the maximised state:
    // the window takes the screen's available area itself.
    if (isMaximized() && screen()) {
        const QRect area = screen()->availableGeometry();
        if (frameGeometry().width() < area.width() || frameGeometry().height() < area.height()) {
            m_restored = QRect(pos(), size());
            setGeometry(area);
        }
    }
}

void MDIMain::closeEvent(QCloseEvent* event)
{
    if (Unload())
        event->accept();
    else
        event->ignore();
}

} // namespace wj::shell
