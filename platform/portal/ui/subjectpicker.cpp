/*
 * Shows a flat list of subjects as a tree, narrows it as the operator types and returns the code
 * picked. The constructor builds the tree once and keeps its nodes in m_items in list order;
 * select and filter walk that list, and filter hides and reveals nodes without removing them.
 * accept stores the current visible code as the answer, which ShowSubjectRef reads only after the
 * dialog was accepted. Nesting depends on a parent standing before its children in the list.
 */
#include "platform/portal/ui/subjectpicker.h"

#include "platform/ui/messageservice.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// Data kept on column 0 of each node: the code that select, filter and accept compare or return,
// and the mnemonic, which is searched but not displayed.
enum Role
{
    CodeRole = Qt::UserRole,
    MnemonicRole
};

} // namespace

SubjectPickerDialog::SubjectPickerDialog(QList<PortalSubject> subjects, const QString& start, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"SubjectPickerDialog"_s);
    setWindowTitle(u"科目参照"_s);
    resize(460, 420);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"txtSearch"_s);
    m_search->setPlaceholderText(u"科目编码、名称或助记码"_s);
    auto* searchLabel = new QLabel(u"查找："_s, this);
    searchLabel->setBuddy(m_search);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"tvwCode"_s);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({u"科目编码"_s, u"科目名称"_s});
    m_tree->header()->resizeSection(0, 150);
    m_tree->setUniformRowHeights(true);

    // A subject hangs under the nearest subject before it of a lower grade whose
    // code begins its own; one without such a parent stands at the top.
    QList<std::pair<QTreeWidgetItem*, int>> open;
    for (const PortalSubject& s : subjects) {
        auto* item = new QTreeWidgetItem({s.code, s.name});
        item->setData(0, CodeRole, s.code);
        item->setData(0, MnemonicRole, s.mnemonic);
        // open is the path from a top node down to the latest one. After 1001 (grade 1) and 100101
        // (grade 2), 100102 (grade 2) removes 100101 and hangs under 1001; 1002 (grade 1) then
        // removes both and stands at the top.
        while (!open.isEmpty() && (open.last().second >= s.grade ||
                                   !s.code.startsWith(open.last().first->data(0, CodeRole).toString())))
            open.removeLast();
        if (open.isEmpty())
            m_tree->addTopLevelItem(item);
        else
            open.last().first->addChild(item);
        open.append({item, s.grade});
        // The tree owns the nodes; these pointers stay valid because no node is removed while the
        // dialog lives.
        m_items << item;
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"cmdOK"_s);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole)->setObjectName(u"cmdCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &SubjectPickerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // On a node with children a double click only folds or unfolds it; such a subject can still be
    // taken with the OK button.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0)
            accept();
    });
    // textEdited follows typing only; setting the text from code does not run the filter.
    connect(m_search, &QLineEdit::textEdited, this, &SubjectPickerDialog::filter);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);

    // An empty or unknown start value selects nothing and leaves the tree folded.
    if (!select(start.trimmed()))
        m_tree->collapseAll();
}

// A current node hidden by the filter counts as none, so that accept cannot return a subject the
// operator does not see.
QString SubjectPickerDialog::currentCode() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item && !item->isHidden() ? item->data(0, CodeRole).toString() : QString();
}

bool SubjectPickerDialog::select(const QString& code)
{
    if (code.isEmpty())
        return false;
    for (QTreeWidgetItem* item : std::as_const(m_items)) {
        if (item->data(0, CodeRole).toString() != code)
            continue;
        // Opens the whole path above the node, since a node under a folded parent would not show.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
        return true;
    }
    return false;
}

// Hides every node for a non-empty text, then lets each hit reveal itself and its ancestors,
// because a hidden parent would hide the hit too. With an empty text every node is a hit and the
// current one is kept.
void SubjectPickerDialog::filter(const QString& text)
{
    const QString wanted = text.trimmed();
    QTreeWidgetItem* first = nullptr;
    for (QTreeWidgetItem* item : std::as_const(m_items))
        item->setHidden(!wanted.isEmpty());
    for (QTreeWidgetItem* item : std::as_const(m_items)) {
        // The code must match from its start: "10" finds 1001, but 2110 only if its name or
        // mnemonic contains "10".
        const bool hit = wanted.isEmpty() || item->data(0, CodeRole).toString().startsWith(wanted) ||
                         item->text(1).contains(wanted, Qt::CaseInsensitive) ||
                         item->data(0, MnemonicRole).toString().contains(wanted, Qt::CaseInsensitive);
        if (!hit)
            continue;
        item->setHidden(false);
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
            p->setHidden(false);
            if (!wanted.isEmpty())
                p->setExpanded(true);
        }
        if (!first && !wanted.isEmpty())
            first = item;
    }
    // Without a hit the current node stays as it was but is hidden, so currentCode gives an empty
    // text.
    if (first)
        m_tree->setCurrentItem(first);
}

void SubjectPickerDialog::accept()
{
    const QString code = currentCode();
    // Nothing visible is selected: the window stays open and the answer stays unset.
    if (code.isEmpty())
        return;
    m_answer = {true, code};
    QDialog::accept();
}

SubjectRef ShowSubjectRef(PortalServices& services, const QString& value, QWidget* parent)
{
    SubjectPickerDialog dialog(services.Subjects(), value, parent);
    // Cancelling gives a default answer, with Chosen false and an empty code.
    if (ui::MessageService::current().exec(dialog) != QDialog::Accepted)
        return {};
    return dialog.answer();
}

} // namespace wj::portal
