/*
 * Shows one user report in a window with its own toolbar, and opens such windows for the report
 * manager. Toolbar clicks go to toolbarKey, which drives the report control; the control's print
 * requests come back through its print sink to print(), which passes the headings and the window
 * itself to the print service. UserReportLauncher builds the data sources, prepares a window and
 * shows it only once the report has opened. The launcher turns the report menus on and, for an
 * existing report, begins the task; the window's first close event ends both.
 */
#include "reports/manager/ui/frmuseredit.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/userreportdesigner.h"
#include "reports/manager/reporttree.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/toolbarswitch.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The key does triple duty: it is the action's object name, the index into m_buttons and the
// string toolbarKey compares.
struct ToolButton
{
    const char16_t* key;
    const char16_t* caption;
    int picture;           // the module's resource picture
    const char16_t* image; // its key in the image list
    QStyle::StandardPixmap stand; // what the platform draws for it
};

// Toolbar order, left to right. A new row also needs a branch in toolbarKey, since a key without
// one does nothing there. The image key is a separate string and may differ from the button key,
// as with "DesignData" and "Design Data".
const ToolButton kButtons[] = {
    {u"Print", u"打印", 314, u"Print", QStyle::SP_FileDialogDetailedView},
    {u"Preview", u"预览", 312, u"Preview", QStyle::SP_FileDialogContentsView},
    {u"Export", u"输出", 307, u"Export", QStyle::SP_DialogSaveButton},
    {u"DesignData", u"数据", 1102, u"Design Data", QStyle::SP_FileDialogListView},
    {u"DesignTitle", u"标题", 1132, u"Design Title", QStyle::SP_FileDialogInfoView},
    {u"Save", u"存盘", 1145, u"Save", QStyle::SP_DriveFDIcon},
    {u"SaveAs", u"另存", 1106, u"Save as", QStyle::SP_FileDialogNewFolder},
    {u"Delete", u"删除", 326, u"Delete", QStyle::SP_TrashIcon},
    {u"Help", u"帮助", 396, u"Help", QStyle::SP_DialogHelpButton},
    {u"Exit", u"退出", 1118, u"exit", QStyle::SP_DialogCloseButton},
};

// Shared by closeEvent and the launcher, so that the task begun is the one ended.
const QString kTask = u"WA04013"_s;

int twipsToPixels(int twips, int dpi)
{
    // A twip is 1/1440 inch, so 1000 twips at 96 dpi give 66.67, rounded to 67 pixels.
    return int(std::lround(twips * dpi / 1440.0));
}

int pixelsToTwips(int pixels, int dpi)
{
    // Rounding makes the round trip inexact: 67 pixels at 96 dpi come back as 1005 twips, not
    // 1000. The lower bound of 1 keeps a zero dpi from dividing by zero.
    return int(std::lround(pixels * 1440.0 / std::max(1, dpi)));
}

} // namespace

frmUserEdit::frmUserEdit(UserEditServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(u"frmUserEdit"_s);
    setWindowTitle(u"自定义报表"_s);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"tbrRpt"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButton& b : kButtons) {
        QAction* a = m_toolbar->addAction(QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromUtf16(b.key));
        a->setToolTip(QString::fromUtf16(b.caption));
        a->setProperty("picture", b.picture);
        a->setProperty("imageKey", QString::fromUtf16(b.image));
        m_buttons.insert(a->objectName(), a);
        // Captured by value, because the lambda outlives this loop pass.
        const QString key = a->objectName();
        connect(a, &QAction::triggered, this, [this, key] { toolbarKey(key); });
    }
    // Right clicks on the toolbar are handled in eventFilter.
    m_toolbar->installEventFilter(this);

    m_rpt = new ui::UserReportDesigner(this);
    // Print, preview and output requests of the control arrive here with their mode and go on to
    // the print service.
    m_rpt->setPrintSink([this](int mode) { print(mode); });
    // Only the toolbar switch moves these; nobody sees them.
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->hide();
    m_hiddenGrid = new ui::FlexGrid(this);
    m_hiddenGrid->setObjectName(u"MSFlexGrid1"_s);
    m_hiddenGrid->hide();
    m_printer = std::make_unique<ui::GridPrinter>();
}

// Defined here because destroying m_printer needs the complete GridPrinter, which the header only
// declares.
frmUserEdit::~frmUserEdit() = default;

void frmUserEdit::LoadTbrCap()
{
    // Looks each action up by key and restores its full caption from the table.
    for (const ToolButton& b : kButtons)
        if (QAction* a = m_buttons.value(QString::fromUtf16(b.key)))
            a->setText(QString::fromUtf16(b.caption));
}

// Runs once after construction and before a report is opened, since it gives the control its
// connection and temporary database. Missing services are skipped.
void frmUserEdit::load()
{
    shell::CenterForm(this);
    LoadTbrCap();
    // The image list: each button's picture under its key.
    QHash<QString, QIcon> images;
    // Several steps on one path: the table gives image key to icon, and each action finds its icon
    // through the "imageKey" property set in the constructor.
    for (const ToolButton& b : kButtons)
        images.insert(QString::fromUtf16(b.image), style()->standardIcon(b.stand));
    for (QAction* a : std::as_const(m_buttons))
        a->setIcon(images.value(a->property("imageKey").toString()));

    m_rpt->setPicture(style()->standardPixmap(QStyle::SP_FileIcon));
    m_rpt->setConnection(m_services.db);
    m_rpt->setTempDatabase(m_services.temp);
    m_rpt->setGridFont(QFont(u"宋体"_s, 12));
    m_rpt->setGridColors(Qt::white, Qt::black, Qt::white, Qt::black);

    // Without the caption switch the toolbar offset is worked out here from whether the buttons
    // have captions, because relayout reads it from the shared layout.
    if (m_services.tbr)
        m_services.tbr->ChangTbr(*this, m_toolbar, m_hiddenGrid, m_rpt);
    else if (m_services.state)
        m_services.state->gLayout.iTbrOffset = shell::toolbar::offsetFor(shell::ClsChangeTbr::hasCaption(m_toolbar));
    // Unreadable margins are only logged; the window opens all the same.
    if (m_services.print)
        if (const Status margins = m_services.print->margins.MarginInit(*m_printer, kPrintTable); !margins.ok())
            logged(lcReports(), margins.error(), u"reading the print margins"_s);
    // Last, so that it measures the toolbar with its final captions and icons and uses the offset
    // set above.
    relayout();
}

// Runs the command and collects its success in ok; an unknown key leaves ok true and has no
// effect. Save, save as and delete announce reportsChanged only after they succeed.
void frmUserEdit::toolbarKey(const QString& key)
{
    ui::UserReportDesigner& rpt = *m_rpt;
    bool ok = true;
    if (key == u"Print"_s)
        ok = rpt.DoCommand(u"Print"_s);
    else if (key == u"Preview"_s)
        ok = rpt.DoCommand(u"Preview"_s);
    else if (key == u"Export"_s)
        ok = rpt.DoCommand(u"Print To File"_s);
    else if (key == u"DesignData"_s)
        ok = rpt.Design(0);
    else if (key == u"DesignTitle"_s)
        ok = rpt.Design(1);
    else if (key == u"Save"_s) {
        ok = rpt.SaveReport(rpt.reportName());
        if (ok)
            Q_EMIT reportsChanged();
    } else if (key == u"SaveAs"_s) {
        ok = rpt.DoCommand(u"Save as"_s);
        if (ok)
            Q_EMIT reportsChanged();
    } else if (key == u"Delete"_s) {
        ok = rpt.DeleteReport(true);
        if (ok) {
            Q_EMIT reportsChanged();
            // The report is gone, so the window goes too; returning at once skips the error check
            // below.
            close();
            return;
        }
    } else if (key == u"Help"_s) {
        if (m_services.help)
            m_services.help();
    } else if (key == u"Exit"_s) {
        close();
        return;
    }
    // A cancelled dialog or question has nothing to say.
    if (!ok && !rpt.lastError().isEmpty())
        MessageService::current().message(rpt.lastError(), MessageService::Icon::Critical, MessageService::defaultTitle());
}

// Translates a print service mode into the control's command and ignores other modes. It goes
// through the control, as the toolbar buttons do, rather than calling print() directly.
void frmUserEdit::reportCommand(int mode)
{
    static const QHash<int, QString> commands{{shell::PrintService::Print, u"Print"_s},
                                              {shell::PrintService::Preview, u"Preview"_s},
                                              {shell::PrintService::Export, u"Export"_s}};
    if (!commands.contains(mode))
        return;
    if (!m_rpt->DoCommand(commands.value(mode)) && !m_rpt->lastError().isEmpty())
        MessageService::current().message(m_rpt->lastError(), MessageService::Icon::Critical,
                                          MessageService::defaultTitle());
}

void frmUserEdit::print(int mode)
{
    if (!m_services.print)
        return;
    // The first title line becomes the heading, or the report name if there are no lines at all.
    // The rest are joined by two spaces: titles A, B, C give cTitle "A" and cStr2 "B  C".
    const QStringList titles = m_rpt->definition().titles;
    const QString name = m_rpt->reportName();
    // The callback borrows titles and name by reference, so it is valid only while this call runs.
    shell::runPrintKey(m_services.print->service, *this, kPrintTable, mode, [&](shell::PrnHead& head) {
        head.cFlag = u"工资打印标志"_s;
        head.cTitle = titles.value(0, name);
        head.cStr2 = titles.mid(1).join(u"  "_s);
        head.cDept.clear();
        head.cPsnAmt.clear();
        head.cDate.clear();
        return true;
    });
}

bool frmUserEdit::isMdiChild() const
{
    // True only once the window sits inside an MDI subwindow; shown on its own, as the launcher
    // does without a main window, it is false.
    return qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
}

QObject* frmUserEdit::previewOwner()
{
    // The cast gives both branches the common type QObject*, which the two pointer types lack on
    // their own.
    return m_services.main ? static_cast<QObject*>(m_services.main) : this;
}

print::PrintControl& frmUserEdit::RTPrn1()
{
    // The same printer object whose margins load() reads and closeEvent saves.
    return *m_printer;
}

print::GridAccess* frmUserEdit::printGrid()
{
    // The report control's grid is printed, not m_hiddenGrid.
    return &m_rpt->gridAccess();
}

void frmUserEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Puts the toolbar across the top and the report control below it. Sizes are compared and reduced
// in twips, then turned back into pixels for the widgets.
void frmUserEdit::relayout()
{
    if (m_services.tbr)
        m_services.tbr->ResizeInit(m_toolbar);
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, width(), toolbarHeight);
    const shell::Layout layout = m_services.state ? m_services.state->gLayout : shell::Layout{};
    // An offset of zero or less counts as not set and falls back to the captioned toolbar's.
    const int offset = layout.iTbrOffset > 0 ? layout.iTbrOffset : shell::toolbar::kOffsetWithCaptions;
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    const int widthTwips = pixelsToTwips(width(), dpiX);
    const int heightTwips = pixelsToTwips(height(), dpiY);
    QRect r = m_rpt->geometry();
    // Half the margin goes to the left. At 96 dpi with a margin of 120 twips (8 pixels), a window
    // 1000 pixels wide is 15000 twips; the control starts at x = 4 and is 992 pixels wide, leaving
    // 4 on the right.
    r.moveTo(twipsToPixels(layout.iMargin, dpiX) / 2, toolbarHeight);
    // Below the minimum width or height the control keeps its former size in that direction
    // instead of shrinking further.
    if (widthTwips >= layout.iMinWidth)
        r.setWidth(twipsToPixels(widthTwips - layout.iMargin, dpiX));
    // The cap stops the control from reaching below the window's lower edge.
    if (heightTwips >= layout.iMinHeight)
        r.setHeight(std::min(height() - toolbarHeight, twipsToPixels(heightTwips - offset + 1350, dpiY)));
    m_rpt->setGeometry(r);
}

bool frmUserEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Replaces the toolbar's context menu: the menu is prepared, shown, and then the caption
    // switch is applied again. The toolbar's height may differ afterwards, hence the new layout;
    // returning true keeps the toolbar from handling the event as well.
    if (watched == m_toolbar && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (m_services.tbr)
            m_services.tbr->MnuInit(m_toolbar);
        if (m_services.main)
            m_services.main->showPopup(u"popper9"_s, this, menuEvent->globalPos());
        if (m_services.tbr)
            m_services.tbr->ChangTbr(*this, m_toolbar, m_hiddenGrid, m_rpt, true);
        relayout();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmUserEdit::closeEvent(QCloseEvent* event)
{
    // A window can receive more than one close event; the flag lets the task, the menus, the
    // control's termination and the margins be dealt with once only.
    if (!m_closed) {
        m_closed = true;
        if (m_services.tasks)
            m_services.tasks->TaskEnd(kTask);
        if (m_services.reportMenus)
            m_services.reportMenus(false);
        m_rpt->DoCommand(u"Terminate"_s);
        if (m_services.print)
            if (const Status margins = m_services.print->margins.MarginSave(*m_printer, kPrintTable); !margins.ok())
                logged(lcReports(), margins.error(), u"saving the print margins"_s);
    }
    QWidget::closeEvent(event);
}

// --- opening from the report manager -----------------------------------------

UserReportLauncher::UserReportLauncher(UserEditServices services, std::function<UserReportEnv()> sourcesEnv)
    : m_services(std::move(services))
    , m_sourcesEnv(std::move(sourcesEnv))
{
}

// Common path of both openers. Returns true only when the window is shown; ending the task after a
// failure is left to the caller.
bool UserReportLauncher::open(const std::function<void(ui::UserReportDesigner&)>& prepare,
                              const std::function<void()>& hideManager)
{
    if (UserReportSources(m_sourcesEnv()).InitRep() != InitRepOutcome::Built)
        return false;
    // Owned here until the report has opened. On failure the window is destroyed without having
    // been shown or closed, so closeEvent does not run for it.
    auto window = std::make_unique<frmUserEdit>(m_services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->load();
    // After load(), so the control has its connection, and before OpenReport, which works from the
    // ids set here.
    prepare(*window->RPT());
    if (!window->RPT()->OpenReport()) {
        MessageService::current().message(window->RPT()->lastError(), MessageService::Icon::Critical,
                                          MessageService::defaultTitle());
        return false;
    }
    // Only now, so a report that fails to open leaves the manager in view.
    if (hideManager)
        hideManager();
    if (m_services.reportMenus)
        m_services.reportMenus(true);
    // From here WA_DeleteOnClose frees the window, and the QPointer turns null when that happens.
    // Only the window opened last is held.
    m_window = window.release();
    if (m_services.main)
        m_services.main->showChildWindow(m_window);
    else
        m_window->show();
    return true;
}

bool UserReportLauncher::openExisting(qint64 reportId, const std::function<void()>& hideManager)
{
    // A refused task was never begun, so there is nothing to end.
    if (m_services.tasks && !m_services.tasks->TaskBegin(kTask))
        return false;
    if (open([reportId](ui::UserReportDesigner& rpt) { rpt.setReportId(reportId); }, hideManager))
        return true;
    // Does what closeEvent would have done, since no window is left to do it.
    if (m_services.tasks)
        m_services.tasks->TaskEnd(kTask);
    if (m_services.reportMenus)
        m_services.reportMenus(false);
    return false;
}

bool UserReportLauncher::openNew(qint64 folderId, const std::function<void()>& hideManager)
{
    // Neither begins nor ends the task, even on failure. Report id 0 with an empty name stands for
    // a report not yet stored.
    return open(
        [folderId](ui::UserReportDesigner& rpt) {
            rpt.setSystemId(kSystemId);
            rpt.setFolderId(folderId);
            rpt.setReportName({});
            rpt.setReportId(0);
        },
        hideManager);
}

void UserReportLauncher::close()
{
    if (m_window)
        m_window->close();
}

} // namespace wj::reports
