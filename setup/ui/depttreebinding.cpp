/*
 * Shows the ticks of a department picker as pictures on a tree. A click becomes a department code
 * for the picker, after which the pictures of all department nodes are set again from the picker's
 * answers; the tree itself decides nothing.
 */
#include "setup/ui/depttreebinding.h"

#include "platform/ui/messageservice.h"
#include "shell/gridtreehelpers.h"
#include "shell/ui/windowhelpers.h"

#include <QTreeWidget>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

DeptTreeBinding::DeptTreeBinding(QTreeWidget* tree, QObject* parent)
    : QObject(parent)
    , m_tree(tree)
{
    connect(m_tree, &QTreeWidget::itemClicked, this, &DeptTreeBinding::onClicked);
}

void DeptTreeBinding::setPicker(DeptPicker picker)
{
    m_picker = std::move(picker);
    // Has to come first, since the loop below finds the ticked departments by their pictures. It
    // opens only a node's ancestors, not the node itself.
    refresh();
    // Ticked departments are in sight from the start.
    for (QTreeWidgetItem* node : shell::deptNodes(m_tree))
        if (shell::nodeImage(node) == QString::fromUtf16(shell::kImageChecked))
            for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
                up->setExpanded(true);
}

void DeptTreeBinding::clickDept(const QString& code)
{
    for (const QString& notice : m_picker.click(code))
        ui::MessageService::current().message(notice, ui::MessageService::Icon::Critical, u"工资管理"_s);
    // The whole tree is redone because one click can change other departments too.
    refresh();
    // What a tick brought along below the department comes into sight.
    if (m_picker.isSelected(code))
        if (QTreeWidgetItem* node = shell::findNode(m_tree, shell::deptKey(code)))
            node->setExpanded(true);
}

void DeptTreeBinding::refresh()
{
    for (QTreeWidgetItem* node : shell::deptNodes(m_tree)) {
        const bool ticked = m_picker.isSelected(shell::codeOfDeptKey(shell::nodeKey(node)));
        shell::setNodeImage(node, QString::fromUtf16(ticked ? shell::kImageChecked : shell::kImageClosed));
    }
}

void DeptTreeBinding::onClicked(QTreeWidgetItem* item, int /*column*/)
{
    const QString key = shell::nodeKey(item);
    // The root and nodes without a key stand for no department, so no code can be cut from them.
    if (key.isEmpty() || key == QString::fromUtf16(shell::kDeptRootKey))
        return;
    clickDept(shell::codeOfDeptKey(key));
}

} // namespace wj::setup
