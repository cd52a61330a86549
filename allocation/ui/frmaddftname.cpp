/*
 * Edits the list of allocation types in a dialog. The entries, their order and the current row
 * live in m_list; the widgets only mirror it, so a handler changes m_list first and then calls
 * refill to draw both lists anew. Adding and changing go through the type wizard, which hands its
 * answers back in the site's typeWizard state. Moves stay in memory until done writes the list
 * back, whichever way the window closes.
 */
#include "allocation/ui/frmaddftname.h"

#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmjtbl.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/windowhelpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Item data role under which each row of both lists carries its type's id.
constexpr int TypeIdRole = Qt::UserRole;

} // namespace

// The site's store and grade must be set. Members are initialised in the order the class declares
// them, so m_notifier and m_store have to stay declared before m_list, which is built from them.
frmAddFTName::frmAddFTName(AllocationSite& site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_store(site.store->database())
    , m_list(*site.store, m_store, site.grade->cWjGradeNum, m_notifier,
             [](const QString& question) {
                 // Only an explicit Yes confirms; any other way of leaving the question counts as
                 // no.
                 return MessageService::current().message(question, MessageService::Icon::Information,
                                                          MessageService::defaultTitle(),
                                                          MessageService::Buttons::YesNo) == MessageService::Answer::Yes;
             })
{
    setObjectName(u"frmAddFTName"_s);
    setWindowTitle(u"分摊类型设置"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_txtMsg = new QLineEdit(this);
    m_txtMsg->setObjectName(u"txtMsg"_s);
    m_names = new QListWidget(this);
    m_names->setObjectName(u"lstMsg"_s);
    m_rates = new QListWidget(this);
    m_rates->setObjectName(u"lstRate"_s);
    m_names->setFixedWidth(180);
    m_rates->setFixedWidth(80);
    // The lists are worked with the mouse; the keyboard goes on to the buttons.
    for (QListWidget* l : {m_names, m_rates})
        l->setFocusPolicy(Qt::NoFocus);
    m_upDown = new shell::UpDown(this);
    m_upDown->setObjectName(u"updMsg"_s);
    m_add = new QPushButton(u"增加"_s, this);
    m_add->setObjectName(u"cmdAdd"_s);
    m_edit = new QPushButton(u"修改"_s, this);
    m_edit->setObjectName(u"CmdEdit"_s);
    m_del = new QPushButton(u"删除"_s, this);
    m_del->setObjectName(u"cmdDel"_s);
    m_cancel = new QPushButton(u"返回"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(u"类型名称："_s, this));
    nameRow->addWidget(m_txtMsg);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    lists->addWidget(m_names);
    lists->addWidget(m_upDown, 0, Qt::AlignVCenter);
    lists->addSpacing(6);
    lists->addWidget(m_rates);
    auto* left = new QVBoxLayout;
    left->addLayout(nameRow);
    left->addLayout(lists);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_edit, m_del, m_cancel}) {
        // Push buttons in a QDialog are auto-default, so Enter would press one of them; this turns
        // that off.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_names, &QListWidget::currentRowChanged, this, &frmAddFTName::selectRow);
    connect(m_rates, &QListWidget::currentRowChanged, this, &frmAddFTName::selectRow);
    connect(m_upDown, &shell::UpDown::stepped, this, &frmAddFTName::updMsg_Change);
    connect(m_add, &QPushButton::clicked, this, &frmAddFTName::cmdAdd_Click);
    connect(m_edit, &QPushButton::clicked, this, &frmAddFTName::CmdEdit_Click);
    connect(m_del, &QPushButton::clicked, this, &frmAddFTName::cmdDel_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmAddFTName::cmdCancel_Click);

    m_list.load();
    if (m_list.size() == 0)
        m_txtMsg->setEnabled(false);
    refill();
    m_txtMsg->setReadOnly(true);

    // The size hint counts only where it exceeds the minimum: a hint of 380 by 300 gives 420 by
    // 300.
    setFixedSize(sizeHint().expandedTo(QSize(420, 260)));
    shell::CenterForm(this);
}

// Rebuilds both lists from m_list. Row n of either list is entry n of m_list, which selectRow
// relies on when it passes a row number straight on.
void frmAddFTName::refill()
{
    // Clearing, filling and setting the row emit currentRowChanged, which would call selectRow on
    // half-built lists and move the current entry.
    const QSignalBlocker blockNames(m_names);
    const QSignalBlocker blockRates(m_rates);
    m_names->clear();
    m_rates->clear();
    for (const FtType& type : m_list.entries()) {
        auto* name = new QListWidgetItem(type.name, m_names);
        name->setData(TypeIdRole, type.id);
        auto* rate = new QListWidgetItem(type.ratio.toString() + u'%', m_rates);
        rate->setData(TypeIdRole, type.id);
    }
    m_names->setCurrentRow(m_list.current());
    m_rates->setCurrentRow(m_list.current());
    const FtType* current = m_list.currentType();
    m_txtMsg->setText(current ? current->name : QString());
}

void frmAddFTName::selectRow(int row)
{
    // QListWidget reports -1 when no row is current; the logic then keeps its selection.
    if (row < 0)
        return;
    m_list.select(row);
    // The lists are only followed here: this runs inside one of their signals.
    const QSignalBlocker blockNames(m_names);
    const QSignalBlocker blockRates(m_rates);
    m_names->setCurrentRow(row);
    m_rates->setCurrentRow(row);
    const FtType* current = m_list.currentType();
    m_txtMsg->setText(current ? current->name : QString());
}

void frmAddFTName::cmdAdd_Click()
{
    TypeWizardState& state = m_site.typeWizard;
    // Cleared first, so that a set flag after the wizard can only come from this pass.
    state.gbFtTypeAdded = false;
    state.iCurrentOperation = TypeWizardState::Operation::Add;
    runTypeWizard(m_site, m_list, this);
    if (state.gbFtTypeAdded) {
        FtType added;
        // The wizard's second step saves a new type under findFreeNum() of this same list. The
        // number has to be asked for before the append, which would take it.
        added.id = m_list.findFreeNum();
        added.name = state.gcFtTypeName;
        added.ratio = typewizard::ratioValue(state.gcFtRatio).value_or(money::Decimal());
        m_list.append(added);
        refill();
    }
    // The state is shared through the site, so the flag is not left set for a later user of the
    // wizard.
    state.gbFtTypeAdded = false;
}

void frmAddFTName::CmdEdit_Click()
{
    const FtType* current = m_list.currentType();
    if (!current) {
        MessageService::current().message(u"没有可修改的工资分摊类型！"_s, MessageService::Icon::Critical,
                                          u"工资分摊"_s);
        return;
    }
    m_site.typeWizard.iCurrentOperation = TypeWizardState::Operation::Modify;
    if (!runTypeWizard(m_site, m_list, this))
        return;
    // Works on a copy: id and name stay as they were and only the ratio is taken from the wizard.
    // A ratio text that cannot be read keeps the old value.
    FtType changed = *current;
    changed.ratio = typewizard::ratioValue(m_site.typeWizard.gcFtRatio).value_or(changed.ratio);
    m_list.replaceCurrent(changed);
    refill();
}

void frmAddFTName::cmdDel_Click()
{
    // Redrawn only after a real deletion; on another outcome the lists stay as they are.
    if (m_list.removeCurrent() == AllocationTypeList::Deletion::Deleted)
        refill();
}

void frmAddFTName::cmdCancel_Click()
{
    accept();
}

void frmAddFTName::updMsg_Change(int step)
{
    // A positive step moves the current type up, any other moves it down. The lists are redrawn
    // only when the move reports success.
    if (step > 0 ? m_list.moveUp() : m_list.moveDown())
        refill();
}

// Accepting, rejecting and the title bar's close box all end in done, which makes it the one place
// to save.
void frmAddFTName::done(int result)
{
    // Every way out writes the order and names back, once.
    if (!m_saved) {
        // Set before the saving, so a second done arriving while save runs does not write again.
        m_saved = true;
        m_list.save();
    }
    QDialog::done(result);
}

void frmAddFTName::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape; here it counts as 返回, so the caller sees the window as
    // accepted.
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape gives true as well, while the title bar's close box rejects the dialog and gives false.
bool showTypeList(AllocationSite& site, QWidget* parent)
{
    frmAddFTName window(site, parent);
    return MessageService::current().exec(window) == QDialog::Accepted;
}

} // namespace wj::allocation
