/*
 * Fills a two-level tree with one system's folders and reports and turns mouse and key input into
 * signals for its owner. Every node built here carries its kind and id as item data on column 0;
 * the getters, the selection calls and the deletion read these back instead of keeping a list of
 * their own. A database and system id have to be set before Refresh, which rebuilds all nodes, so
 * item pointers held from before it are dead afterwards. Refresh and DeleteNode clear m_error
 * first and leave the reason there when they fail.
 */
#include "platform/ui/reporttreewidget.h"

#include "platform/suite/reportdictionary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;

namespace {

// Both roles sit on column 0. Folder and report ids come from separate lists, so an id is compared
// only together with its kind.
constexpr int kKindRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

// Accepts null, so callers can pass currentItem() or a parent unchecked; an item without the role
// reads as 0, which is NoNode too.
int kindOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKindRole).toInt() : ReportTreeWidget::NoNode;
}

qint64 idOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kIdRole).toLongLong() : 0;
}

} // namespace

ReportTreeWidget::ReportTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    // Losing the current node altogether raises nothing, so a receiver gets a non-null node.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (current)
            Q_EMIT nodeSelected(current);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node, int) {
        if (kindOf(node) == ReportNode)
            Q_EMIT nodeOpened();
    });
}

// Reads both lists before touching the tree, so a failed read leaves the old nodes in place.
bool ReportTreeWidget::Refresh()
{
    m_error.clear();
    if (!m_db) {
        m_error = u"no database"_s;
        return false;
    }
    suite::ReportDictionary dictionary(*m_db);
    const Result<QList<suite::ReportFolder>> folders = dictionary.folders(m_systemId);
    const Result<QList<suite::ReportEntry>> reports = dictionary.reports(m_systemId);
    if (!folders.ok() || !reports.ok()) {
        m_error = (folders.ok() ? reports.error() : folders.error()).text();
        return false;
    }
    // Must be taken before clear(), which destroys the item they are read from.
    const int kind = kindOf(currentItem());
    const qint64 id = idOf(currentItem());

    // Filling makes nodes current; the owner hears only of the node it ends on.
    const QSignalBlocker quiet(this);
    clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon reportIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QHash<qint64, QTreeWidgetItem*> byId;
    for (const suite::ReportFolder& f : *folders) {
        auto* node = new QTreeWidgetItem(this, {f.name});
        node->setIcon(0, folderIcon);
        node->setData(0, kKindRole, FolderNode);
        node->setData(0, kIdRole, f.id);
        byId.insert(f.id, node);
    }
    QTreeWidgetItem* again = nullptr;
    for (const suite::ReportEntry& r : *reports) {
        // A report whose folder id matches no loaded folder goes to the top level, beside the
        // folders.
        QTreeWidgetItem* folder = byId.value(r.folderId, nullptr);
        auto* node = folder ? new QTreeWidgetItem(folder, {r.name}) : new QTreeWidgetItem(this, {r.name});
        node->setIcon(0, reportIcon);
        node->setData(0, kKindRole, ReportNode);
        node->setData(0, kIdRole, r.id);
        if (kind == ReportNode && r.id == id)
            again = node;
    }
    if (kind == FolderNode)
        again = byId.value(id, nullptr);
    expandAll();
    // When the former node is gone, again is null and the tree ends without a current node.
    setCurrentItem(again);
    return true;
}

// A folder answers itself and a report its parent; a top-level report has no parent and gives
// null.
QTreeWidgetItem* ReportTreeWidget::folderOf(QTreeWidgetItem* node) const
{
    if (kindOf(node) == FolderNode)
        return node;
    QTreeWidgetItem* parent = node ? node->parent() : nullptr;
    return kindOf(parent) == FolderNode ? parent : nullptr;
}

QString ReportTreeWidget::NodeId() const
{
    return currentItem() ? QString::number(idOf(currentItem())) : QString();
}

QString ReportTreeWidget::NodeName() const
{
    return currentItem() ? currentItem()->text(0) : QString();
}

QString ReportTreeWidget::FolderName() const
{
    const QTreeWidgetItem* folder = folderOf(currentItem());
    return folder ? folder->text(0) : QString();
}

qint64 ReportTreeWidget::FolderId() const
{
    return idOf(folderOf(currentItem()));
}

int ReportTreeWidget::NodeType() const
{
    return kindOf(currentItem());
}

// The list is changed first and the node removed only on success, so a refused deletion leaves the
// report visible. A current folder is refused as well.
bool ReportTreeWidget::DeleteNode()
{
    m_error.clear();
    QTreeWidgetItem* node = currentItem();
    if (kindOf(node) != ReportNode || !m_db) {
        m_error = u"no report is current"_s;
        return false;
    }
    if (const Status deleted = suite::ReportDictionary(*m_db).deleteReport(idOf(node)); !deleted.ok()) {
        m_error = deleted.error().text();
        return false;
    }
    // Destroying the item also takes it out of the tree.
    delete node;
    return true;
}

bool ReportTreeWidget::selectReport(qint64 id)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (kindOf(*it) == ReportNode && idOf(*it) == id) {
            setCurrentItem(*it);
            return true;
        }
    return false;
}

// Looks at the top level only, where Refresh puts every folder. The kind test keeps a folderless
// report of the same name from matching; of equally named folders the first wins.
bool ReportTreeWidget::selectFolder(const QString& name)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (kindOf(topLevelItem(i)) == FolderNode && topLevelItem(i)->text(0) == name) {
            setCurrentItem(topLevelItem(i));
            return true;
        }
    return false;
}

void ReportTreeWidget::openCurrent()
{
    if (kindOf(currentItem()) == ReportNode)
        Q_EMIT nodeOpened();
}

// Enter on a folder falls through to the base class, while Delete is announced for folders too.
void ReportTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && kindOf(currentItem()) == ReportNode) {
        Q_EMIT nodeOpened();
        return;
    }
    if (event->key() == Qt::Key_Delete && currentItem()) {
        Q_EMIT deleteRequested();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void ReportTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* node = itemAt(event->pos());
    if (!node)
        return;
    // The clicked node becomes current before the menu opens, because DeleteNode works on the
    // current node.
    setCurrentItem(node);
    QMenu menu(this);
    QAction* remove = menu.addAction(u"删除"_s);
    remove->setObjectName(u"mnuDelete"_s);
    // A dismissed menu returns null, which never equals the action.
    if (menu.exec(event->globalPos()) == remove)
        Q_EMIT deleteRequested();
}

} // namespace wj::ui
