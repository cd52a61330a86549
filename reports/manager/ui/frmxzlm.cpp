/*
 * Runs a two-list dialog for choosing columns and leaves the selection and move rules to the
 * ColumnChoice in m_choice. Data flows one way: a click or a move button changes m_choice first,
 * then the lists are refilled from it and the buttons are enabled from its answer. load() must run
 * before the dialog is shown, since the constructor leaves the instruction and both lists empty.
 * Once the dialog has ended, the outcome is read from m_choice through answer().
 */
#include "reports/manager/ui/frmxzlm.h"

#include "platform/ui/messageservice.h"
#include "reports/manager/ui/reportgrid.h"
#include "shell/ui/windowhelpers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QListWidget* list(QWidget* parent, const QString& name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    // A click selects or deselects one line; the dialog keeps the selection itself.
    l->setSelectionMode(QAbstractItemView::NoSelection);
    return l;
}

} // namespace

frmXZLM::frmXZLM(QList<ColumnLine> candidates, int iWjB_id, QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(candidates), iWjB_id)
    , m_iWjB_id(iWjB_id)
{
    setObjectName(u"frmXZLM"_s);
    setWindowTitle(u"选择栏目"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    shell::resizeTwips(this, 6480, 4320);
    // Fixes the size that resizeTwips has just set, so this has to follow it.
    setFixedSize(size());
    m_label1 = new QLabel(this);
    m_label1->setObjectName(u"Label1"_s);
    auto* available = new QLabel(u"可选栏目："_s, this);
    available->setObjectName(u"Label2"_s);
    auto* chosen = new QLabel(u"已选栏目："_s, this);
    chosen->setObjectName(u"Label3"_s);
    m_list1 = list(this, u"List1"_s);
    m_list2 = list(this, u"List2"_s);
    m_lToRAll = button(this, u">>"_s, u"cmdLToRAll"_s);
    m_lToRSel = button(this, u">"_s, u"cmdLToRSel"_s);
    m_rToLSel = button(this, u"<"_s, u"cmdRTolSel"_s);
    m_rToLAll = button(this, u"<<"_s, u"cmdRToLAll"_s);
    m_ok = button(this, u"确 认"_s, u"cmdOK"_s);
    m_cancel = button(this, u"取 消"_s, u"cmdCancel"_s);
    m_ok->setDefault(true);
    // The numbers are left, top, width and height in twips. Across the 6480 of the window, the
    // left list ends at 240 + 2130 = 2370, the move buttons span 2490 to 2940, the right list 3060
    // to 5190, and the two end buttons stop at 6345.
    placeTwips(m_label1, 240, 120, 4800, 255);
    placeTwips(available, 240, 480, 1500, 255);
    placeTwips(chosen, 3060, 480, 1500, 255);
    placeTwips(m_list1, 240, 780, 2130, 3240);
    placeTwips(m_list2, 3060, 780, 2130, 3240);
    placeTwips(m_lToRAll, 2490, 1200, 450, 375);
    placeTwips(m_lToRSel, 2490, 1740, 450, 375);
    placeTwips(m_rToLSel, 2490, 2280, 450, 375);
    placeTwips(m_rToLAll, 2490, 2820, 450, 375);
    placeTwips(m_ok, 5340, 780, 1005, 375);
    placeTwips(m_cancel, 5340, 1260, 1005, 375);

    // The row is worked out before clickLine runs, because the refill there clears the list and
    // deletes the clicked item.
    connect(m_list1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { clickLine(false, m_list1->row(item)); });
    connect(m_list2, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { clickLine(true, m_list2->row(item)); });
    connect(m_lToRAll, &QPushButton::clicked, this, [this] { after(&ColumnChoice::cmdLToRAll); });
    connect(m_lToRSel, &QPushButton::clicked, this, [this] { after(&ColumnChoice::cmdLToRSel); });
    connect(m_rToLSel, &QPushButton::clicked, this, [this] { after(&ColumnChoice::cmdRTolSel); });
    connect(m_rToLAll, &QPushButton::clicked, this, [this] { after(&ColumnChoice::cmdRToLAll); });
    connect(m_ok, &QPushButton::clicked, this, &frmXZLM::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmXZLM::cmdCancel_Click);
}

void frmXZLM::load()
{
    m_label1->setText(ColumnChoice::instruction(m_iWjB_id));
    shell::CenterForm(this);
    show(m_list1, m_choice.available());
    show(m_list2, m_choice.chosen());
    UpdateMoveButtons();
}

// Rebuilds the list from nothing on each call. Items are added in the order of lines, and clicks
// are reported by row, so the list must not be sorted or filtered or a row would name another
// column.
void frmXZLM::show(QListWidget* target, const QList<ColumnLine>& lines)
{
    target->clear();
    for (const ColumnLine& l : lines) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto* item = new QListWidgetItem(l.name, target);
        item->setData(Qt::UserRole, l.id);
        // The selection shows as the list's highlight colours.
        if (l.selected) {
            item->setBackground(palette().highlight());
            item->setForeground(palette().highlightedText());
        }
    }
}

void frmXZLM::UpdateMoveButtons()
{
    const ColumnChoice::Buttons b = m_choice.UpdateMoveButtons();
    m_lToRAll->setEnabled(b.cmdLToRAll);
    m_lToRSel->setEnabled(b.cmdLToRSel);
    m_rToLSel->setEnabled(b.cmdRTolSel);
    m_rToLAll->setEnabled(b.cmdRToLAll);
    m_ok->setEnabled(b.cmdOK);
}

// Takes the move as a member pointer so that the four buttons share one path. A move can change
// both lists, so both are refilled before the buttons are updated.
void frmXZLM::after(void (ColumnChoice::*move)())
{
    (m_choice.*move)();
    show(m_list1, m_choice.available());
    show(m_list2, m_choice.chosen());
    UpdateMoveButtons();
}

// A click changes the selection in one list only, so only that list is redrawn, but the buttons
// depend on the selection and are always updated.
void frmXZLM::clickLine(bool inChosen, int row)
{
    m_choice.click(inChosen, row);
    show(inChosen ? m_list2 : m_list1, inChosen ? m_choice.chosen() : m_choice.available());
    UpdateMoveButtons();
}

void frmXZLM::cmdOK_Click()
{
    // A refused confirmation leaves the dialog open with the lists unchanged, so the user can go
    // on choosing.
    if (!m_choice.confirm()) {
        MessageService::current().message(ColumnChoice::noneChosenText(), MessageService::Icon::Information);
        return;
    }
    accept();
}

void frmXZLM::cmdCancel_Click()
{
    // Records the cancellation first, so that reject() below finds a state other than 0 and does
    // not cancel a second time.
    m_choice.cancel();
    reject();
}

// QDialog sends Esc and the close box here without passing through cmdCancel_Click, which is why
// the state is checked again.
void frmXZLM::reject()
{
    // The close box and Esc are a 取 消: an earlier confirmation never opens the change window.
    if (m_choice.answer().iSelState == 0)
        m_choice.cancel();
    QDialog::reject();
}

} // namespace wj::reports
