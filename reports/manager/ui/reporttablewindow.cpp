/*
 * Common frame of the report windows: toolbar, title band, grid and print support, with the steps
 * for showing, laying out and closing. The parts have to be built first; buildFrame then stacks
 * them and takes over the printer and the grid access that the layout and print methods
 * dereference. Things outside the window are reached through reportServices(), where a null print
 * run or main window makes the step that needs it do nothing. Layout and margins are read and
 * saved through the print run, and a failure there is logged without stopping the work.
 */
#include "reports/manager/ui/reporttablewindow.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "reports/manager/monthnotice.h"
#include "reports/manager/tabledefinitions.h"
#include "shell/grade.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmsetrowcol.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

// The gate and the main window are checked apart, so the task is ended even without a main window
// and the menus are reset even without a gate.
void endReportTask(shell::ModuleRun& moduleRun, const QString& task)
{
    if (shell::TaskGate* gate = moduleRun.taskGate())
        gate->TaskEnd(task);
    if (shell::MDIMain* main = moduleRun.mainWindow()) {
        main->menus().SetReportMenus(false);
        main->menus().setReportTask(false);
    }
}

// The result holds plain pointers into moduleRun and a callback that captures its address, so
// moduleRun and run must outlive every window using it. The print run and the main window may be
// null.
ReportWindowServices reportWindowServices(shell::ModuleRun& moduleRun, WjbRun* run)
{
    shell::ModuleRun* m = &moduleRun;
    ReportWindowServices s;
    s.db = &moduleRun.model();
    s.session = &moduleRun.session();
    s.state = &moduleRun.state();
    s.run = run;
    s.calendar = &moduleRun.calendar();
    s.print = moduleRun.printRun();
    s.main = moduleRun.mainWindow();
    s.endReportTask = [m] { endReportTask(*m); };
    return s;
}

// The window deletes itself on closing, so a caller must not keep the pointer past that. load()
// runs after the window has been added to the main window and before it is shown.
void showReportWindow(shell::MDIMain& main, ReportTableWindow* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    main.addChildWindow(window);
    window->load();
    main.showChildWindow(window);
}

ReportTableWindow::ReportTableWindow(QWidget* parent)
    : QWidget(parent)
{
}

ReportTableWindow::~ReportTableWindow() = default;

// An entry with a null key parts the groups: with own holding Set the order is Print, Preview,
// Export, gap, Set, gap, Help, Exit.
QList<ReportTableWindow::Key> ReportTableWindow::toolbarKeys(const QList<Key>& own)
{
    QList<Key> keys{
        {u"Print", u"打印", QStyle::SP_FileDialogDetailedView},
        {u"Preview", u"预览", QStyle::SP_FileDialogContentsView},
        {u"Export", u"输出", QStyle::SP_DialogSaveButton},
        {nullptr, nullptr, QStyle::SP_CustomBase},
    };
    keys << own;
    keys << Key{nullptr, nullptr, QStyle::SP_CustomBase} << Key{u"Help", u"帮助", QStyle::SP_DialogHelpButton}
         << Key{u"Exit", u"退出", QStyle::SP_DialogCloseButton};
    return keys;
}

// Has to run before button() and buildFrame, which use m_toolbar. Keys beyond the six looked up
// here get no action connected and are left to the caller.
void ReportTableWindow::buildToolbar(QList<Key> keys)
{
    m_keys = std::move(keys);
    m_toolbar = shell::captionedToolbar(this, m_keys);
    // With this policy Qt delivers the right press as an ordinary mouse event, which eventFilter
    // needs for its pop-up.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    // A press on a button goes to the button's own widget, not to the toolbar, so the children
    // need the filter too.
    for (QWidget* w : m_toolbar->findChildren<QWidget*>())
        w->installEventFilter(this);

    // Matches without regard to case, then asks button() with the list's own spelling, as
    // findChild compares object names exactly. A key absent from the list gives null and stays
    // unconnected.
    const auto key = [this](const QString& name) -> QAction* {
        for (const Key& k : m_keys)
            if (k.key && QString::fromUtf16(k.key).compare(name, Qt::CaseInsensitive) == 0)
                return button(QString::fromUtf16(k.key));
        return nullptr;
    };
    if (QAction* a = key(u"Print"_s))
        connect(a, &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    if (QAction* a = key(u"Preview"_s))
        connect(a, &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    if (QAction* a = key(u"Export"_s))
        connect(a, &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    if (QAction* a = key(u"Set"_s))
        connect(a, &QAction::triggered, this, &ReportTableWindow::setRowHeights);
    if (QAction* a = key(u"Help"_s))
        connect(a, &QAction::triggered, this, &ReportTableWindow::showHelp);
    // Bound to this window and its children, so F1 in one report window does not collide with the
    // same shortcut in another.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &ReportTableWindow::showHelp);
    if (QAction* a = key(u"Exit"_s))
        connect(a, &QAction::triggered, this, [this] { shell::closeWindow(this); });
}

QLabel* ReportTableWindow::bandTitle(const QString& name, const QString& text, QWidget* band)
{
    auto* title = new QLabel(text, band);
    title->setObjectName(name);
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    title->setFont(titleFont);
    title->setStyleSheet(u"color: #000080;"_s);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

// Returns the empty row between the date and the month notice for the caller to fill. The title is
// blank at this point and the notice hidden.
QHBoxLayout* ReportTableWindow::buildBand(const QString& titleName, const QString& dateName)
{
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    auto* band = new QVBoxLayout(m_picture1);
    band->setContentsMargins(6, 2, 6, 2);
    m_title = bandTitle(titleName, QString(), m_picture1);
    m_date = new QLabel(m_picture1);
    m_date->setObjectName(dateName);
    m_date->setAlignment(Qt::AlignCenter);
    auto* line = new QHBoxLayout;
    band->addWidget(m_title);
    band->addWidget(m_date);
    band->addLayout(line);
    band->addWidget(makeMonthNotice(m_picture1));
    return line;
}

QLabel* ReportTableWindow::makeMonthNotice(QWidget* band)
{
    m_monthNotice = new QLabel(band);
    m_monthNotice->setObjectName(u"lblMonthNotice"_s);
    m_monthNotice->setAlignment(Qt::AlignCenter);
    m_monthNotice->setWordWrap(true);
    QPalette warning = m_monthNotice->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    m_monthNotice->setPalette(warning);
    m_monthNotice->hide();
    return m_monthNotice;
}

// An empty notice hides the label, so a call for another month also clears the earlier warning.
// Does nothing if the band was built without a notice label.
void ReportTableWindow::showSummaryNotice(int month)
{
    const ReportWindowServices& s = reportServices();
    if (!m_monthNotice || !s.db || !s.state || !s.session)
        return;
    const QString notice =
        summaryMonthNotice(*s.db, {s.state->gGrade.cWjGradeNum, month, s.session->giAccYear});
    m_monthNotice->setText(notice);
    m_monthNotice->setVisible(!notice.isEmpty());
}

// SortReportGrid finds some grids by this object name (dbgd, MSFlexGrid1), so a different name
// there would stop their sorting.
void ReportTableWindow::buildGrid(const QString& name)
{
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(name);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHighLight(ui::FlexGrid::HighLight::Never);
}

void ReportTableWindow::sortOnRightClick()
{
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (shell::MDIMain* main = reportServices().main)
            main->showPopup(u"popper10"_s, this, m_grid->viewport()->mapToGlobal(pos));
    });
}

// Toolbar, m_picture1, m_grid and m_picture2 must exist by now. The grid alone has a stretch
// factor and takes the spare height. RTPrn1, applyLayout and saveLayout dereference m_printer or
// m_access, so they need this to have run.
void ReportTableWindow::buildFrame(std::unique_ptr<ui::GridPrinter> printer, std::unique_ptr<print::GridAccess> access)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_picture1);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_picture2);
    m_printer = std::move(printer);
    m_access = std::move(access);
}

QAction* ReportTableWindow::button(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void ReportTableWindow::LoadTbrCap()
{
    shell::loadToolbarCaptions(m_toolbar, m_keys);
}

bool ReportTableWindow::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* ReportTableWindow::previewOwner()
{
    shell::MDIMain* main = reportServices().main;
    return main ? static_cast<QObject*>(main) : this;
}

print::PrintControl& ReportTableWindow::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* ReportTableWindow::printGrid()
{
    return m_access.get();
}

QString ReportTableWindow::category() const
{
    return reportServices().state->gGrade.cWjGradeNum;
}

// Order matters: the stored layout is read first, then the figure columns are widened on top of
// it, then the hook runs. A failed read is logged and the other two still run; without a print run
// none of the three does.
void ReportTableWindow::applyLayout(bool keptWidths)
{
    shell::PrintRun* print = reportServices().print;
    if (!print)
        return;
    if (const Status applied = print->layouts.RowColInit(layoutNumber(), category(), *m_access, keptWidths);
        !applied.ok())
        logged(lcReports(), applied.error(), u"reading the grid's layout"_s);
    fitFigures();
    afterLayout();
}

void ReportTableWindow::fitFigures()
{
    ui::widenFigureColumns(*m_grid, unreadRows());
}

void ReportTableWindow::keepWidths()
{
    if (shell::PrintRun* print = reportServices().print)
        shell::GridLayouts::ColWidthKeep(*m_access, print->layouts.gColWidths);
}

void ReportTableWindow::applyToolbarCaptions()
{
    if (shell::MDIMain* main = reportServices().main)
        main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grid);
}

// Uses the same marginTable() key as saveLayout, so what is saved there is what is read here.
void ReportTableWindow::readMargins()
{
    if (shell::PrintRun* print = reportServices().print)
        if (const Status margins = print->margins.MarginInit(*m_printer, marginTable()); !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
}

// Adds to the current title, so it must run once per title; a second call would append the
// category again.
void ReportTableWindow::appendCategoryName()
{
    setWindowTitle(windowTitle() + u"-(工资类别："_s + reportServices().state->gGrade.cWjGradeName + u')');
}

void ReportTableWindow::setRowHeights()
{
    const ReportWindowServices& s = reportServices();
    if (!s.print)
        return;
    shell::GridLayouts& layouts = s.print->layouts;
    // The services may supply their own dialog; otherwise the standard one is opened for this
    // window.
    layouts.RowColSet(*m_access, s.rowColDialog ? s.rowColDialog : shell::frmSetRowCol::asker(this));
    rowHeightsSet();
    ++m_iSetCount;
    if (const Status saved = layouts.RowColSave(layoutNumber(), category(), *m_access, layouts.isSaveColWidth());
        !saved.ok())
        logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
}

void ReportTableWindow::syncColWidths(int table, bool toGrid)
{
    if (db::SuiteDatabase* db = reportServices().db) {
        TableDefinitions definitions(*db);
        SyncColWidths(definitions, category(), toGrid, table, *m_access);
    }
}

void ReportTableWindow::endReportTask()
{
    if (const auto& end = reportServices().endReportTask)
        end();
}

void ReportTableWindow::saveLayout()
{
    shell::PrintRun* print = reportServices().print;
    if (!print)
        return;
    if (const Status saved = print->layouts.RowColClose(*m_access, m_iSetCount, layoutNumber(), category());
        !saved.ok())
        logged(lcReports(), saved.error(), u"saving the grid's layout"_s);
    // Runs even when saving the layout failed; the margins do not depend on its outcome.
    if (const Status margins = print->margins.MarginSave(*m_printer, marginTable()); !margins.ok())
        logged(lcReports(), margins.error(), u"saving the print margins"_s);
}

void ReportTableWindow::showHelp()
{
    shell::ShowHelpPage(reportServices().session->gcAppPath, QString::number(helpContext()));
}

// A mouse press on the toolbar or one of its buttons: the right button shows
// popper9 with the caption tick, either button leaves the captions as the tick
// says and the window laid out again. Nothing without the main window.
bool ReportTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QMouseEvent* mouse = shell::toolbarMouse(watched, event, QEvent::MouseButtonPress, m_toolbar);
    // Left null for events that are not a press on the toolbar, so mouse is valid wherever main
    // is.
    shell::MDIMain* main = mouse ? reportServices().main : nullptr;
    if (main) {
        if (mouse->button() == Qt::RightButton) {
            main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr, mouse->globalPosition().toPoint());
        } else {
            shell::ClsChangeTbr& tbr = main->toolbarCaptions();
            tbr.MnuInit(m_toolbar);
            tbr.ChangTbr(*this, m_toolbar, m_grid, nullptr, true);
        }
        m_toolbar->updateGeometry();
        if (layout())
            layout()->activate();
    }
    // The press is not swallowed: the base filter returns false and the button still gets it.
    return QWidget::eventFilter(watched, event);
}

void ReportTableWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusGridOnShow)
        m_grid->setFocus();
    if (shell::MDIMain* main = reportServices().main)
        main->toolbarCaptions().ResizeInit(m_toolbar);
}

void ReportTableWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (shell::MDIMain* main = reportServices().main)
        main->toolbarCaptions().ResizeInit(m_toolbar);
}

void ReportTableWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        // Set before closeSteps, so a second close event, even one raised inside it, does not
        // repeat the steps. The event is accepted either way; closeSteps cannot keep the window
        // open.
        m_closed = true;
        closeSteps();
    }
    event->accept();
}

} // namespace wj::reports
