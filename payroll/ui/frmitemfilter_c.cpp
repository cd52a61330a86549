/*
 * Lets the operator pick items by moving their names between two lists, and save or delete such
 * picks as named filters. The main dialog moves names only as text, keeps OK in step with the
 * chosen list, and gives the caller that list through chosen(). Saving opens a second dialog that
 * checks the name before it writes; deleting opens a third that lists the stored names. All three
 * work on one ItemFilterStore held by reference, which must outlive them.
 */
#include "payroll/ui/frmitemfilter_c.h"

#include "payroll/itemfilterstore.h"
#include "platform/ui/messageservice.h"
#include "shell/texthelpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Auto-default is off so that Return does not pick whichever button has the focus or comes first;
// a dialog that wants a default button sets it itself.
QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmItemFilter_c::frmItemFilter_c(ItemFilterStore& store, QList<ChangeItem> items, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_items(std::move(items))
{
    setObjectName(u"frmItemFilter_c"_s);
    setWindowTitle(u"项目过滤"_s);
    auto* frame = new QGroupBox(u"选择框"_s, this);
    frame->setObjectName(u"Frame1"_s);
    m_available = new QListWidget(frame);
    m_available->setObjectName(u"List1"_s);
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen = new QListWidget(frame);
    m_chosen->setObjectName(u"List2"_s);
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* add = button(u"cmdAdd"_s, u">"_s, frame);
    auto* addAll = button(u"cmdAddAll"_s, u">>"_s, frame);
    auto* remove = button(u"cmdRemove"_s, u"<"_s, frame);
    auto* removeAll = button(u"cmdRemoveAll"_s, u"<<"_s, frame);
    auto* grid = new QGridLayout(frame);
    auto* label1 = new QLabel(u"工资项目："_s, frame);
    label1->setObjectName(u"Label1"_s);
    auto* label2 = new QLabel(u"已选项目："_s, frame);
    label2->setObjectName(u"Label2"_s);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(label2, 0, 2);
    grid->addWidget(m_available, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {add, addAll, remove, removeAll})
        moves->addWidget(b);
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    grid->addWidget(m_chosen, 1, 2);

    m_ok = button(u"cmdOK"_s, u"确认"_s, this);
    m_ok->setDefault(true);
    auto* cancel = button(u"cmdCancel"_s, u"取消"_s, this);
    auto* save = button(u"cmdSave"_s, u"保存"_s, this);
    auto* del = button(u"cmdDelete"_s, u"删除"_s, this);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_ok, cancel, save, del})
        side->addWidget(b);
    side->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addWidget(frame, 1);
    top->addLayout(side);

    for (const ChangeItem& item : m_items)
        m_available->addItem(item.name);
    // Nothing is chosen at the start; from here on updateOk() decides.
    m_ok->setEnabled(false);

    connect(add, &QPushButton::clicked, this, [this] { moveSelected(true); });
    connect(remove, &QPushButton::clicked, this, [this] { moveSelected(false); });
    connect(addAll, &QPushButton::clicked, this, [this] { moveAll(true); });
    connect(removeAll, &QPushButton::clicked, this, [this] { moveAll(false); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &frmItemFilter_c::saveClicked);
    connect(del, &QPushButton::clicked, this, &frmItemFilter_c::deleteClicked);
    resize(460, 300);
}

// The names come in the order in which they were moved over, not in the order of the original item
// list.
QStringList frmItemFilter_c::chosen() const
{
    QStringList out;
    for (int i = 0; i < m_chosen->count(); ++i)
        out << m_chosen->item(i)->text();
    return out;
}

// The index moves on only when an entry stays, because taking one shifts the rest up. With A and B
// selected out of A, B, C, row 0 is taken twice, C stays and the loop ends at i = 1. Moved names
// go to the end of the other list, so moving one there and back does not restore its old place.
void frmItemFilter_c::moveSelected(bool toChosen)
{
    QListWidget* from = toChosen ? m_available : m_chosen;
    QListWidget* to = toChosen ? m_chosen : m_available;
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected())
            to->addItem(from->takeItem(i)->text());
        else
            ++i;
    }
    updateOk();
}

// Taking row 0 each time keeps the order of the moved names.
void frmItemFilter_c::moveAll(bool toChosen)
{
    QListWidget* from = toChosen ? m_available : m_chosen;
    QListWidget* to = toChosen ? m_chosen : m_available;
    while (from->count() > 0)
        to->addItem(from->takeItem(0)->text());
    updateOk();
}

void frmItemFilter_c::updateOk()
{
    m_ok->setEnabled(m_chosen->count() > 0);
}

// The save button stays enabled with an empty list, unlike OK, so the test is made here. The name
// dialog gets its own copy of the names, and this dialog stays open afterwards.
void frmItemFilter_c::saveClicked()
{
    if (m_chosen->count() == 0) {
        MessageService::current().message(u"没有选择过滤项目！"_s, MessageService::Icon::Information);
        return;
    }
    frmItemFilterSaveName_c dialog(m_store, chosen(), this);
    MessageService::current().exec(dialog);
}

// Deleting a stored filter leaves the two lists of this dialog as they are.
void frmItemFilter_c::deleteClicked()
{
    frmFilterEdit_c dialog(m_store, this);
    MessageService::current().exec(dialog);
}

frmItemFilterSaveName_c::frmItemFilterSaveName_c(ItemFilterStore& store, QStringList items, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_items(std::move(items))
{
    setObjectName(u"frmItemFilterSaveName_c"_s);
    setWindowTitle(u"过滤器名称"_s);
    auto* label = new QLabel(u"请输入过滤器名称："_s, this);
    label->setObjectName(u"Label1"_s);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"Text1"_s);
    m_name->setMaxLength(20);
    m_name->installEventFilter(this);
    m_ok = button(u"cmdOK"_s, u"确 认"_s, this);
    auto* cancel = button(u"cmdCancel"_s, u"取 消"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(label);
    top->addWidget(m_name);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &frmItemFilterSaveName_c::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 120);
}

// Filters the typing in the name box; returning true swallows a key and false lets the box have
// it. Backspace is let through before the length test, or a full name could not be shortened with
// it. Return only moves the focus to OK and does not save.
bool frmItemFilterSaveName_c::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_ok->setFocus();
            return true;
        }
        const QString text = key->text();
        // Arrows, Tab and control combinations carry no printable text and pass untouched.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // setMaxLength counts characters, while this test goes by AnsiLen, so it can stop the
        // typing earlier. It comes before the character test, so a quote typed into a full box
        // beeps too.
        if (shell::AnsiLen(m_name->text()) >= 20) {
            QApplication::beep();
            return true;
        }
        // These two characters are dropped without a beep.
        if (text.contains(u'\'') || text.contains(u'|'))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The duplicate test comes first because filterNameRefusal needs its answer, and the write comes
// last. Any failure is told and leaves the dialog open for another name. Spaces around the name do
// not hide a duplicate: " A " is looked up as "A".
void frmItemFilterSaveName_c::okClicked()
{
    const QString typed = m_name->text();
    const Result<bool> duplicate = m_store.nameTaken(typed.trimmed());
    if (!duplicate.ok()) {
        MessageService::current().message(duplicate.error().text(), MessageService::Icon::Critical);
        return;
    }
    if (const QString refusal = filterNameRefusal(typed, duplicate.value()); !refusal.isEmpty()) {
        MessageService::current().message(refusal, MessageService::Icon::Critical);
        return;
    }
    if (const Result<int> saved = m_store.save(typed, m_items); !saved.ok()) {
        MessageService::current().message(saved.error().text(), MessageService::Icon::Critical);
        return;
    }
    // Reached only once the store has reported the save as done, so an accepted dialog means a
    // saved filter.
    accept();
}

frmFilterEdit_c::frmFilterEdit_c(ItemFilterStore& store, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(u"frmFilterEdit_c"_s);
    setWindowTitle(u"删除"_s);
    auto* label = new QLabel(u"过滤器名称："_s, this);
    label->setObjectName(u"Label1"_s);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"List1"_s);
    auto* del = button(u"cmdDelete"_s, u"删 除"_s, this);
    del->setDefault(true);
    auto* back = button(u"cmdReturn"_s, u"返 回"_s, this);
    auto* side = new QVBoxLayout;
    side->addWidget(del);
    side->addWidget(back);
    side->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(side);
    // The entry 所有项目 is left out of the list, so it cannot be chosen for deletion here.
    for (const QString& name : m_store.names().valueOr())
        if (name != u"所有项目")
            m_list->addItem(name);
    connect(del, &QPushButton::clicked, this, &frmFilterEdit_c::deleteClicked);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 220);
}

void frmFilterEdit_c::deleteClicked()
{
    QListWidgetItem* item = m_list->currentItem();
    // A list can have a current item that is not selected, so both are asked for before anything
    // is deleted.
    if (!item || !item->isSelected())
        return;
    const QString name = item->text();
    // The store goes first: if it fails, the name stays in the list, which so keeps showing a
    // filter that was not removed.
    if (const Result<bool> removed = m_store.remove(name); !removed.ok()) {
        MessageService::current().message(removed.error().text(), MessageService::Icon::Critical);
        return;
    }
    // takeItem hands the item over to the caller, so it is deleted here.
    delete m_list->takeItem(m_list->row(item));
}

} // namespace wj::payroll
