#pragma once

#include <QString>
#include <QTreeWidget>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::ui {

// The suite's report tree: the folders of one system's reports in the
// account's report list, each with its reports, by id. It answers what the
// current node is (id, name, folder, kind), deletes the current report when
// told to, and raises three events: a node became current; a report was
// opened (double click or Enter; a folder only opens or closes); a delete was
// asked for (the Delete key or 删除 of the context menu). Asking deletes
// nothing: the tree's owner decides and calls DeleteNode.
class ReportTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    enum NodeKind
    {
        NoNode = 0,
        FolderNode = 1,
        ReportNode = 2,
    };

    explicit ReportTreeWidget(QWidget* parent = nullptr);

    // Database and SystemId: where the tree reads from, and whose reports.
    void setDatabase(db::SuiteDatabase* db) { m_db = db; }
    db::SuiteDatabase* database() const { return m_db; }
    void setSystemId(const QString& id) { m_systemId = id; }
    QString systemId() const { return m_systemId; }

    // (Re)loads the tree, folders open; the current node stays current while it
    // still exists. False, the tree as it was, when the list cannot be read
    // (lastError() says why).
    bool Refresh();

    // The current node: its id as text (a report's id, a folder's own id),
    // its name, the name and id of its folder (a folder is its own), its kind.
    // Empty, 0 and NoNode without a current node; a report outside every
    // folder has an empty folder name.
    QString NodeId() const;
    QString NodeName() const;
    QString FolderName() const;
    qint64 FolderId() const;
    int NodeType() const;
    QTreeWidgetItem* SelectedNode() const { return currentItem(); }

    // Deletes the current report from the list, with its definition. False,
    // nothing deleted, without a current report or when the list refuses
    // (lastError()).
    bool DeleteNode();

    // Makes a node current as a click does; false when there is none such.
    bool selectReport(qint64 id);
    bool selectFolder(const QString& name);
    // Opens the current report as a double click does.
    void openCurrent();

    QString lastError() const { return m_error; }

Q_SIGNALS:
    void nodeSelected(QTreeWidgetItem* node);
    void nodeOpened();
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTreeWidgetItem* folderOf(QTreeWidgetItem* node) const;

    db::SuiteDatabase* m_db = nullptr;
    QString m_systemId;
    QString m_error;
};

} // namespace wj::ui
