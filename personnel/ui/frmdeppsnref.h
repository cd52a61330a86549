#pragma once

#include "personnel/personrecord.h"
#include "setup/personcategorystore.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace wj::personnel {

// "部门名称参照": one leaf department of the open category, or one person category,
// ticked in a tree under the account's name.
class frmDepPsnRef : public QDialog
{
    Q_OBJECT

public:
    // departments: the category's leaf departments the operator may see, in the
    // order read; grades: the person categories by id.
    frmDepPsnRef(bool isDepRef, const QString& accountName, const QList<Department>& departments,
                 const QList<setup::PersonCategory>& grades, QWidget* parent = nullptr);

    // The tree's pictures, kept on every node (Qt::UserRole + 1).
    enum Image
    {
        Ticked = 1,
        Unticked = 2,
        Root = 3
    };

    bool IsDepRef = true;
    bool ReturnValue = false;
    QString DepCode;
    QString DepName;
    int PsnGrdID = 0;
    QString PsnGrdName;

    QTreeWidget* Twv() const { return m_tree; }
    // The node of a key ("A" the root, "K" and a code or id for the others).
    QTreeWidgetItem* node(const QString& key) const;
    static int image(const QTreeWidgetItem* item);

    void nodeClick(QTreeWidgetItem* item);
    void cmdOK_Click();

private:
    void setImage(QTreeWidgetItem* item, Image image);

    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_current = nullptr;
};

} // namespace wj::personnel
