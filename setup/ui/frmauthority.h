#pragma once

#include "setup/authority.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::setup {

// "权限设置": the departments and payroll items each operator may see and change
// in each category, and who administers a category. Opens in query mode on the
// first operator and category; "Update" allows changes, "Save" writes them.
class frmAuthority : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHelpContextId = 36020207;

    // accountName names the tree's root; appPath is where the help lies.
    frmAuthority(RightsStore& store, OperatorDirectory& directory, const QString& loginUserId,
                 const QString& accountName, const QString& appPath, QWidget* parent = nullptr);

    AuthorityEditor& editor() { return m_editor; }

    void Save_Click();
    void Update_Click();
    void Help_Click();
    void Exit_Click();

    // Picture numbers of the tree: granted, not granted, the root.
    static constexpr int kGranted = 1;
    static constexpr int kNotGranted = 2;
    static constexpr int kRoot = 3;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildToolbar();
    void fillOperators();
    void fillCategories();
    void showRights();
    void fillTree();
    void fillItems();
    void refreshMarks();
    void refreshMode();
    // Asks to save when editing; false when the change must not happen (the save failed).
    bool leaveEditMode();
    bool saveNow();
    void operatorChanged(int row);
    void categoryChanged(int index);
    void adminToggled(bool checked);
    void deptClicked(QTreeWidgetItem* node);
    void itemChanged(QListWidgetItem* item);

    AuthorityEditor m_editor;
    QString m_accountName;
    QString m_appPath;
    bool m_filling = false;
    bool m_closing = false;
    int m_operatorRow = -1;
    int m_categoryIndex = -1;

    QToolBar* m_toolbar = nullptr;
    QAction* m_save = nullptr;
    QAction* m_update = nullptr;
    QAction* m_help = nullptr;
    QAction* m_exit = nullptr;
    QCheckBox* m_admin = nullptr;
    QComboBox* m_grades = nullptr;
    QTableWidget* m_operators = nullptr;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_items = nullptr;
    QListWidget* m_itemIds = nullptr;
    QLabel* m_state = nullptr;
};

} // namespace wj::setup
