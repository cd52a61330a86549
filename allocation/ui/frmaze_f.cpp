/*
 * Edits, for each allocation type, which payroll items are added and which are subtracted. The
 * composition is read by load(), which has to succeed before the dialog is shown, then changed in
 * memory by the item picker and written only by the confirm button. The selected row of the type
 * list drives the rest: showEntry() derives the label, both item lists and the state of the picker
 * buttons from it. Rows follow the order of the composition's entries, while the type id travels
 * as item data.
 */
#include "allocation/ui/frmaze_f.h"

#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmaxx_f.h"
#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/ui/windowhelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kTitle = u"工资分摊"_s;
constexpr int IdRole = Qt::UserRole;

// Logs the error with what was being done, then shows its detail, or its general text when the
// detail is empty.
void showFailure(const Error& e, const QString& doing)
{
    logged(lcAllocation(), e, doing);
    MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail,
                                      MessageService::Icon::Critical, kTitle);
}

} // namespace

// The site is kept by reference and must outlive the dialog; its store and grade are dereferenced
// here, so both must be set. The composition is built on m_store, so that member has to stay
// declared before it.
FrmaZE_f::FrmaZE_f(AllocationSite& site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_store(site.store->database())
    , m_composition(*site.store, m_store, site.grade->cWjGradeNum)
{
    setObjectName(u"FrmaZE_f"_s);
    setWindowTitle(u"经费构成设置"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    const auto list = [this](const QString& name, int width) {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        l->setFixedSize(width, 200);
        return l;
    };
    m_types = list(u"List1"_s, 170);
    m_plus = list(u"List2"_s, 150);
    m_minus = list(u"List3"_s, 150);
    m_sumLabel = new QLabel(this);
    m_sumLabel->setObjectName(u"Label3"_s);
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_choosePlus = button(u"cmdPlus"_s, u"选择增加项"_s);
    m_chooseMinus = button(u"cmdMinus"_s, u"选择扣减项"_s);
    m_edit = button(u"cmdEdit"_s, u"编辑"_s);
    m_ok = button(u"cmdOK"_s, u"确认"_s);
    m_ok->setDefault(true);
    m_cancel = button(u"cmdCancel"_s, u"取消"_s);

    auto* grid = new QGridLayout;
    grid->addWidget(m_types, 1, 0);
    grid->addWidget(m_sumLabel, 1, 1, Qt::AlignVCenter);
    grid->addWidget(new QLabel(u"以下项目相加"_s, this), 0, 2);
    grid->addWidget(m_plus, 1, 2);
    grid->addWidget(new QLabel(u"并减去以下项目"_s, this), 0, 3);
    grid->addWidget(m_minus, 1, 3);
    grid->addWidget(m_edit, 2, 0);
    grid->addWidget(m_choosePlus, 2, 2);
    grid->addWidget(m_chooseMinus, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_types, &QListWidget::currentRowChanged, this, [this] { showEntry(); });
    connect(m_choosePlus, &QPushButton::clicked, this, [this] { chooseItems(true); });
    connect(m_chooseMinus, &QPushButton::clicked, this, [this] { chooseItems(false); });
    connect(m_edit, &QPushButton::clicked, this, &FrmaZE_f::cmdEdit_Click);
    connect(m_ok, &QPushButton::clicked, this, &FrmaZE_f::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FrmaZE_f::load()
{
    // Reading is kept out of the constructor so that a failure can be returned to the caller.
    if (const Status loaded = m_composition.load(); !loaded.ok()) {
        showFailure(loaded.error(), u"reading the fund composition"_s);
        return false;
    }
    listTypes();
    // The sum label has no fixed width, so the size is frozen only after listTypes() has given it
    // a text.
    setFixedSize(sizeHint());
    shell::CenterForm(this);
    return true;
}

void FrmaZE_f::listTypes()
{
    // clear() and setCurrentRow() would emit currentRowChanged and run showEntry() on a
    // half-filled list. The signals stay off until the end of the function, which is why
    // showEntry() is called by hand below, for an empty list too.
    const QSignalBlocker quiet(m_types);
    m_types->clear();
    for (const FundComposition::Entry& e : m_composition.entries()) {
        auto* entry = new QListWidgetItem(e.caption, m_types);
        entry->setData(IdRole, e.typeId);
    }
    if (m_types->count() > 0)
        m_types->setCurrentRow(0);
    showEntry();
}

// The id of the selected type, or 0 when no row is current; chooseItems() takes 0 as nothing to
// do.
int FrmaZE_f::currentType() const
{
    const QListWidgetItem* entry = m_types->currentItem();
    return entry ? entry->data(IdRole).toInt() : 0;
}

void FrmaZE_f::showEntry()
{
    const int row = m_types->currentRow();
    // The row indexes entries() directly. It is -1 for an empty list, and then the label and both
    // lists are emptied and the picker buttons disabled.
    const bool chosen = row >= 0 && row < m_composition.entries().size();
    m_sumLabel->setText(chosen ? FundComposition::sumLabel(m_composition.entries()[row]) : QString());
    static const QList<AllocationItem> none;
    showItems(m_plus, chosen ? m_composition.items(currentType(), true) : none);
    showItems(m_minus, chosen ? m_composition.items(currentType(), false) : none);
    m_choosePlus->setEnabled(chosen);
    m_chooseMinus->setEnabled(chosen);
}

void FrmaZE_f::chooseItems(bool plus)
{
    const int type = currentType();
    if (!type)
        return;
    // The items are read anew for each picker, so it offers what the database holds at that
    // moment.
    const Result<QList<AllocationItem>> numbers = m_store.numberItems(m_site.grade->cWjGradeNum);
    if (!numbers.ok()) {
        showFailure(numbers.error(), u"reading the number items"_s);
        return;
    }
    // The picker works on this dialog's own composition, so its changes are already here when it
    // closes and its result is not needed.
    frmaXX_f picker(m_composition, type, plus, numbers.value(), this);
    MessageService::current().exec(picker);
    // A refused confirmation keeps what it stored before the clash.
    showEntry();
}

void FrmaZE_f::cmdEdit_Click()
{
    if (!m_site.showTypeList)
        return;
    m_site.showTypeList();
    // Remembered before listTypes() rebuilds the list and selects row 0.
    const int type = currentType();
    // After a failed reload the list on screen is left as it was.
    if (const Status reloaded = m_composition.reloadTypes(); !reloaded.ok()) {
        showFailure(reloaded.error(), u"reading the allocation types"_s);
        return;
    }
    listTypes();
    // The selection is restored by id because rows can shift: with ids 3, 5, 8 and 5 selected,
    // removing 3 moves 5 from row 1 to row 0. If the selected type itself is gone nothing matches
    // and the first row stays selected.
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->data(IdRole).toInt() == type)
            m_types->setCurrentRow(i);
}

void FrmaZE_f::cmdOK_Click()
{
    // A failed save keeps the dialog open with the edited composition, so the operator can try
    // again.
    if (const Status saved = m_composition.save(); !saved.ok()) {
        showFailure(saved.error(), u"saving the fund composition"_s);
        return;
    }
    accept();
}

} // namespace wj::allocation
