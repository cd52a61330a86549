#pragma once

#include "reports/manager/tablemanager.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QPushButton;

namespace wj::ui {
class ReportTreeWidget;
}

namespace wj::reports {

class UserReportLauncher;

// What the report manager works with besides the definition commands.
struct TableManagerServices
{
    ManagerEnv env;
    // Opens a user report of the tree, or a new one in a folder (frmUserEdit).
    UserReportLauncher* userReports = nullptr;
};

// "账表管理": the report tree of the module's folders over the four definition
// commands. Opening a node runs its table, its analysis or its user report;
// the window hides before an output window shows and closes once an
// analysis's dialogs were confirmed. While those dialogs run it refuses to close.
class frmTableManager final : public QDialog
{
    Q_OBJECT

public:
    explicit frmTableManager(TableManagerServices services, QWidget* parent = nullptr);

    void load();
    // Reads the tree again (a hidden manager shown by the next 账表管理).
    void refreshTree();

    ui::ReportTreeWidget* SuiteReportTree() const { return m_tree; }
    QPushButton* cmdModify() const { return m_modify; }
    QPushButton* cmdReGen() const { return m_regen; }
    QPushButton* cmdNew() const { return m_new; }
    QPushButton* cmdDel() const { return m_del; }
    TableManagerCommands& commands() { return m_commands; }
    bool busy() const { return m_busy; }

    TreeNode currentNode() const;
    void nodeSelected();
    void nodeOpened();
    void reportDeleted();
    void cmdModify_Click();
    void cmdReGen_Click();
    void cmdNew_Click();
    void cmdDel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setButtons(const ManagerButtons& b);
    bool deleteCurrent();

    TableManagerServices m_services;
    TableManagerCommands m_commands;
    ui::ReportTreeWidget* m_tree = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_regen = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_del = nullptr;
    bool m_loading = false;
    bool m_busy = false;
};

} // namespace wj::reports
