/*
 * Shows the payroll tables of one category and opens the chosen one through the window registry,
 * passing itself as the caller that the opener can hide, disable, reload or close. The same window
 * doubles as a progress display: while it is active it is registered in the shared run as
 * activeList. load() fills the list after construction. Closing releases the table use once, and
 * m_closed then keeps showWindow() from bringing the window back.
 */
#include "reports/manager/ui/frmselecttable.h"

#include "platform/core/log.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/ui/reportgrid.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

void fixTwips(QWidget* window, int width, int height)
{
    // A fixed size bounds the resize itself: the progress look is smaller.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    shell::resizeTwips(window, width, height);
    window->setFixedSize(window->size());
}

} // namespace

// m_list is built from the member m_services, as the parameter has been moved from by then, so
// m_services must stay declared before m_list. db, state and run are dereferenced here and must
// not be null.
frmSelectTable::frmSelectTable(TableListServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_list(*m_services.db, m_services.state->gGrade.cWjGradeNum, *m_services.run, m_services.initWjbDefs)
{
    setObjectName(u"frmSelectTable"_s);
    setWindowTitle(u"工资表"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    fixTwips(this, 5880, 3345);
    m_lblName = new QLabel(u"请从下列表中选择要查看的表..."_s, this);
    m_lblName->setObjectName(u"lblName"_s);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(u"List1"_s);
    m_ok = button(this, u"查 看"_s, u"cmdOK"_s);
    m_ok->setDefault(true);
    m_exit = button(this, u"退 出"_s, u"cmdExit"_s);
    m_lblProgress = new QLabel(u"正在处理数据，请稍候....."_s, this);
    m_lblProgress->setObjectName(u"lblProgress"_s);
    QFont font(u"宋体"_s);
    font.setPointSizeF(10.5);
    m_lblProgress->setFont(font);
    m_lblProgress->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setRange(0, 100);
    m_progress->hide();
    // Hidden: nothing shows them; the progress look names them.
    m_cmdNew = button(this, u"新建表"_s, u"cmdNew"_s);
    m_cmdDel = button(this, u"删除表"_s, u"cmdDel"_s);
    m_cmdModify = button(this, u"修改表"_s, u"cmdModify"_s);
    for (QPushButton* hidden : {m_cmdNew, m_cmdDel, m_cmdModify})
        hidden->hide();
    placeTwips(m_lblName, 840, 315, 2760, 195);
    placeTwips(m_list1, 375, 570, 3990, 1680);
    placeTwips(m_ok, 4545, 540, 1125, 315);
    placeTwips(m_exit, 4545, 990, 1125, 330);
    placeTwips(m_lblProgress, 420, 600, 3255, 255);
    placeTwips(m_progress, 420, 1140, 3495, 255);
    connect(m_ok, &QPushButton::clicked, this, &frmSelectTable::cmdOK_Click);
    connect(m_exit, &QPushButton::clicked, this, &frmSelectTable::cmdExit_Click);
    connect(m_list1, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });
}

frmSelectTable::~frmSelectTable()
{
    // Only its own registration is cleared, as another list may have become the active one. This
    // also covers a window destroyed without a close event.
    if (m_services.run && m_services.run->activeList == this)
        m_services.run->activeList = nullptr;
}

void frmSelectTable::load()
{
    shell::CenterForm(this);
    // A failed read is only logged; the list is then filled from whatever names m_list holds, and
    // the title is still set.
    if (const Status loaded = m_list.load(); !loaded.ok())
        logged(lcReports(), loaded.error(), u"reading the payroll-table list"_s);
    fillList(0);
    setWindowTitle(u"工资表"_s + u"-(工资类别："_s + m_services.state->gGrade.cWjGradeName + u')');
}

void frmSelectTable::fillList(int select)
{
    m_list1->clear();
    m_list1->addItems(m_list.names());
    // An empty list stays without a current row, which cmdOK_Click treats as nothing to open.
    if (m_list1->count() > 0)
        m_list1->setCurrentRow(select);
}

void frmSelectTable::ReloadList()
{
    // The old row goes in and the row to select after the reload comes back, so it must be read
    // before fillList clears the widget.
    const Result<int> index = m_list.ReloadList(m_list1->currentRow());
    // A list that cannot be read keeps what it showed.
    if (index.ok())
        fillList(*index);
}

void frmSelectTable::cmdOK_Click()
{
    const int index = m_list1->currentRow();
    if (index < 0 || !m_services.windows)
        return;
    // The opening may close this list (a condition report replaces it, a table
    // window unloads it) and go on with dialogs whose event loop would delete
    // it under the view that was clicked: it goes once the opening returned.
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_services.windows->call(hooks::OpenFromTableList, index, m_list1->currentItem()->text(),
                             static_cast<OpenerCaller*>(this));
    setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    // m_closed tells that closeEvent ran, and deleteLater then makes up for the deletion that the
    // switched-off attribute skipped, once control is back in an event loop.
    if (deleteOnClose && m_closed)
        deleteLater();
}

void frmSelectTable::cmdExit_Click()
{
    close();
}

void frmSelectTable::waitBegin()
{
    shell::WaitBegin(this);
}

void frmSelectTable::waitEnd()
{
    shell::WaitEnd();
}

void frmSelectTable::hideWindow()
{
    hide();
}

void frmSelectTable::showWindow()
{
    if (!m_closed)
        show();
}

void frmSelectTable::setListEnabled(bool enabled)
{
    m_list1->setEnabled(enabled);
    m_ok->setEnabled(enabled);
    m_exit->setEnabled(enabled);
}

void frmSelectTable::closeSelf()
{
    // A hidden widget still gets its close event, so closeEvent does its release on this path as
    // well.
    hide();
    close();
}

void frmSelectTable::setProgress(int percent)
{
    // QProgressBar ignores a value outside its range, so 120 is clamped to 100 and still moves the
    // bar.
    m_progress->setValue(std::clamp(percent, 0, 100));
}

void frmSelectTable::showProgressLook()
{
    // Remembered for showListLook. Call this only from the list look: a second call in a row would
    // store the small progress size instead.
    m_listSize = size();
    for (QWidget* w : {static_cast<QWidget*>(m_lblName), static_cast<QWidget*>(m_list1), static_cast<QWidget*>(m_ok),
                       static_cast<QWidget*>(m_exit)})
        w->hide();
    m_progress->setValue(0);
    m_lblProgress->show();
    m_progress->show();
    fixTwips(this, 4500, 2400);
}

void frmSelectTable::showListLook()
{
    for (QWidget* w : {static_cast<QWidget*>(m_lblName), static_cast<QWidget*>(m_list1), static_cast<QWidget*>(m_ok),
                       static_cast<QWidget*>(m_exit)})
        w->show();
    m_lblProgress->hide();
    m_progress->hide();
    m_progress->setValue(100);
    if (m_listSize.isValid())
        setFixedSize(m_listSize);
    shell::CenterForm(this);
}

bool frmSelectTable::event(QEvent* event)
{
    // The progress look follows the builds only while this window is in front.
    if (m_services.run) {
        // Deactivation clears the pointer only if it still names this window, so the order in
        // which two lists receive their events does not matter.
        if (event->type() == QEvent::WindowActivate)
            m_services.run->activeList = this;
        else if (event->type() == QEvent::WindowDeactivate && m_services.run->activeList == this)
            m_services.run->activeList = nullptr;
    }
    return QDialog::event(event);
}

void frmSelectTable::closeEvent(QCloseEvent* event)
{
    m_closed = true;
    // A window can be closed more than once, so m_released limits the release to the first close.
    // It is set before the call, which also covers a close from inside releaseTableUse.
    if (!m_released && m_services.releaseTableUse) {
        m_released = true;
        m_services.releaseTableUse();
    }
    if (m_services.run && m_services.run->activeList == this)
        m_services.run->activeList = nullptr;
    QDialog::closeEvent(event);
}

} // namespace wj::reports
