/*
 * Gives the pay-out windows their shared toolbar, printing and closing. buildToolbar has to run
 * before wireCommonButtons, which looks its actions up in the map the first one fills. The print
 * keys end in print, which has the derived window fill the head. readMargins and releaseWindow
 * load and save the margins of one print table, and steps that need an absent main window, task
 * gate or print run are skipped.
 */
#include "payout/ui/payoutwindow.h"

#include "platform/core/log.h"
#include "shell/printrun.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/taskcls.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

PayoutWindow::PayoutWindow(shell::MDIMain* main, shell::TaskGate* tasks, shell::PrintRun* print, QString task,
                           int printTable, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_tasks(tasks)
    , m_print(print)
    , m_task(std::move(task))
    , m_printTable(printTable)
{}

PayoutWindow::~PayoutWindow() = default;

void PayoutWindow::buildToolbar(const QString& name, std::span<const Button> buttons)
{
    // The span does not own the keys and LoadTbrCap reads it again later, so the caller's array
    // must outlive the window.
    m_toolButtons = buttons;
    m_toolbar = shell::captionedToolbar(this, buttons, name);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->installEventFilter(this);
    const QList<QAction*> keys = shell::toolbarKeyActions(m_toolbar, buttons);
    // Numbers follow the position in the key list, and an empty entry still uses one up: with
    // nothing at index 3, index 4 becomes button 5 and button(4) gives null.
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i])
            m_buttons.insert(int(i) + 1, keys[i]);
}

void PayoutWindow::wireCommonButtons()
{
    connect(m_buttons.value(1), &QAction::triggered, this, [this] { print(shell::PrintService::Print); });
    connect(m_buttons.value(2), &QAction::triggered, this, [this] { print(shell::PrintService::Preview); });
    connect(m_buttons.value(3), &QAction::triggered, this, [this] { print(shell::PrintService::Export); });
    for (QAction* a : std::as_const(m_buttons)) {
        if (a->objectName() == u"help"_s)
            connect(a, &QAction::triggered, this, [this] { help(); });
        else if (a->objectName() == u"exit"_s)
            connect(a, &QAction::triggered, this, [this] { shell::closeWindow(this); });
    }
}

void PayoutWindow::help()
{
    if (m_main)
        m_main->showHelpOf(this);
}

void PayoutWindow::LoadTbrCap()
{
    shell::loadToolbarCaptions(m_toolbar, m_toolButtons);
}

void PayoutWindow::setTitleLook(QLabel* title)
{
    QFont titleFont(u"宋体"_s);
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    title->setFont(titleFont);
    title->setStyleSheet(u"color: #000080;"_s);
}

void PayoutWindow::print(int mode)
{
    if (!m_print)
        return;
    shell::runPrintKey(m_print->service, *this, m_printTable, mode, [this](shell::PrnHead& head) {
        fillPrintHead(head);
        return true;
    });
}

QObject* PayoutWindow::previewOwner()
{
    // The cast gives both branches one type, as neither pointer converts to the other's.
    return m_main ? static_cast<QObject*>(m_main) : this;
}

void PayoutWindow::readMargins()
{
    if (!m_print)
        return;
    // A failure is only logged; the table number is set all the same.
    if (const Status margins = m_print->margins.MarginInit(RTPrn1(), m_printTable); !margins.ok())
        logged(lcPayout(), margins.error(), u"reading the print margins"_s);
    m_print->service.giPrnTableNum = m_printTable;
}

void PayoutWindow::releaseWindow()
{
    if (m_main)
        m_main->menus().SetGradeMenus();
    // The flag lets a repeated call end the task just once; the menus and margins are handled
    // again each time.
    if (m_taskHeld && m_tasks)
        m_tasks->TaskEnd(m_task);
    m_taskHeld = false;
    if (m_print)
        if (const Status margins = m_print->margins.MarginSave(RTPrn1(), m_printTable); !margins.ok())
            logged(lcPayout(), margins.error(), u"saving the print margins"_s);
}

} // namespace wj::payout
