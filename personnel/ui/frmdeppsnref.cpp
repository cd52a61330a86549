/*
 * Lets the user tick one department or one person category in a two-level tree and hands the
 * choice back through public fields. The constructor fills the tree from one of the two lists,
 * depending on IsDepRef, and gives every node a key and an image number. nodeClick keeps at most
 * one node ticked, and cmdOK_Click reads the key and text of that node into the result fields.
 */
#include "personnel/ui/frmdeppsnref.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kKeyRole = Qt::UserRole;
// The image number is stored beside the icon because an icon can't be compared; image() reads the
// ticked state from here.
constexpr int kImageRole = Qt::UserRole + 1;
} // namespace

frmDepPsnRef::frmDepPsnRef(bool isDepRef, const QString& accountName, const QList<Department>& departments,
                           const QList<setup::PersonCategory>& grades, QWidget* parent)
    : QDialog(parent)
    , IsDepRef(isDepRef)
{
    setObjectName(u"frmDepPsnRef"_s);
    setWindowTitle(u"部门名称参照"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"Twv"_s);
    m_tree->setHeaderHidden(true);
    auto* ok = new QPushButton(u"确 定"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取 消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    shell::resizeTwips(this, 2535, 3480);
    setFixedSize(size());

    m_root = new QTreeWidgetItem(m_tree, {accountName});
    m_root->setData(0, kKeyRole, u"A"_s);
    setImage(m_root, Root);
    // Starting from the root gives the scroll below an item even when the list is empty.
    QTreeWidgetItem* last = m_root;
    const auto add = [&](const QString& key, const QString& text) {
        last = new QTreeWidgetItem(m_root, {text});
        last->setData(0, kKeyRole, key);
        setImage(last, Unticked);
    };
    // The prefix keeps codes apart from the root's key: department 01 becomes K01, category 3
    // becomes K3, and cmdOK_Click strips the first character again.
    if (IsDepRef)
        for (const Department& d : departments)
            add(u"K"_s + d.code, d.name);
    else
        for (const setup::PersonCategory& g : grades)
            add(u"K"_s + QString::number(g.id), g.name);
    m_root->setExpanded(true);
    m_tree->scrollToItem(last);
    m_tree->setCurrentItem(m_root);
    m_current = m_root;

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClick(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &frmDepPsnRef::cmdOK_Click);
    connect(ok, &QPushButton::clicked, this, &frmDepPsnRef::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    shell::CenterForm(this);
}

QTreeWidgetItem* frmDepPsnRef::node(const QString& key) const
{
    if (key == u"A"_s)
        return m_root;
    for (int i = 0; i < m_root->childCount(); ++i)
        if (m_root->child(i)->data(0, kKeyRole).toString() == key)
            return m_root->child(i);
    return nullptr;
}

int frmDepPsnRef::image(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toInt() : 0;
}

void frmDepPsnRef::setImage(QTreeWidgetItem* item, Image which)
{
    const QStyle::StandardPixmap pixmap = which == Ticked     ? QStyle::SP_DialogApplyButton
                                          : which == Unticked ? QStyle::SP_FileIcon
                                                              : QStyle::SP_DirHomeIcon;
    item->setIcon(0, QApplication::style()->standardIcon(pixmap));
    item->setData(0, kImageRole, int(which));
}

void frmDepPsnRef::nodeClick(QTreeWidgetItem* item)
{
    if (!item || item == m_root)
        return;
    // By key, not by text: two departments of one name are two nodes.
    const QString key = item->data(0, kKeyRole).toString();
    // Unticks the previous choice before the new one is ticked. The root never counts as ticked,
    // as its image is Root.
    if (m_current && m_current->data(0, kKeyRole).toString() != key && image(m_current) == Ticked)
        setImage(m_current, Unticked);
    // Clicking the ticked node again unticks it, which leaves nothing chosen and makes cmdOK_Click
    // refuse.
    setImage(item, image(item) == Ticked ? Unticked : Ticked);
    m_current = item;
    m_tree->setCurrentItem(item);
}

void frmDepPsnRef::cmdOK_Click()
{
    // The root is the current node at the start, so confirming without a choice ends here and the
    // dialog stays open.
    if (!m_current || image(m_current) != Ticked) {
        ui::MessageService::current().error(IsDepRef ? u"必须选中一个部门！"_s : u"必须选中一个人员类别！"_s);
        return;
    }
    const QString value = m_current->data(0, kKeyRole).toString().mid(1);
    if (IsDepRef) {
        DepCode = value;
        DepName = m_current->text(0);
    } else {
        PsnGrdID = value.toInt();
        PsnGrdName = m_current->text(0);
    }
    // Set on this path only; after a cancel it is still false and the result fields keep their
    // defaults.
    ReturnValue = true;
    accept();
}

} // namespace wj::personnel
