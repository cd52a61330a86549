#pragma once

#include "reports/manager/tablelist.h"
#include "reports/manager/wjbopener.h"
#include "reports/manager/wjbrun.h"

#include <QDialog>
#include <QSize>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class WindowRegistry;
struct RunState;
} // namespace wj::shell

namespace wj::reports {

// What the payroll-table list works with.
struct TableListServices
{
    db::SuiteDatabase* db = nullptr;
    const shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    // The engine's shared initialisation (InitWjbDefs).
    std::function<void()> initWjbDefs;
    // The opener of the list's 查 看 (hooks::OpenFromTableList).
    const shell::WindowRegistry* windows = nullptr;
    // ReleaseTableUse of this workstation in the category.
    std::function<void()> releaseTableUse;
};

// "工资表-(工资类别：…)": the category's payroll tables; 查 看 or a double
// click opens the selected one through the opener, with this window as its
// caller. While a build runs and this window is in front, it shows the
// progress look: only 正在处理数据，请稍候..... and the bar, in a smaller window.
class frmSelectTable final : public QDialog, public OpenerCaller, public TableListProgress
{
    Q_OBJECT

public:
    explicit frmSelectTable(TableListServices services, QWidget* parent = nullptr);
    ~frmSelectTable() override;

    void load();
    int WjBNum() const { return m_list.WjBNum(); }
    // Reloads the tables, keeping the selection where it still exists.
    void ReloadList();
    void cmdOK_Click();
    void cmdExit_Click();

    QLabel* lblName() const { return m_lblName; }
    QListWidget* List1() const { return m_list1; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdExit() const { return m_exit; }
    QLabel* lblProgress() const { return m_lblProgress; }
    QProgressBar* ProgressBar1() const { return m_progress; }

    // OpenerCaller
    void waitBegin() override;
    void waitEnd() override;
    void hideWindow() override;
    void showWindow() override;
    bool isOpen() const override { return !m_closed; }
    void setListEnabled(bool enabled) override;
    void closeSelf() override;
    void reloadList() override { ReloadList(); }
    QObject* lifetime() const override { return const_cast<frmSelectTable*>(this); }

    // TableListProgress
    void setProgress(int percent) override;
    void showProgressLook() override;
    void showListLook() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList(int select);

    TableListServices m_services;
    WjbTableList m_list;
    QLabel* m_lblName = nullptr;
    QListWidget* m_list1 = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_lblProgress = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cmdNew = nullptr;
    QPushButton* m_cmdDel = nullptr;
    QPushButton* m_cmdModify = nullptr;
    QSize m_listSize;
    bool m_closed = false;
    bool m_released = false;
};

} // namespace wj::reports
