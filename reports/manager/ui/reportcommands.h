#pragma once

#include "shell/printservice.h"
#include "shell/session.h"

#include <QString>

#include <functional>

class QObject;

namespace wj::reports {

// The user-defined report window's designer (frmUserEdit), which prints,
// previews and exports by itself.
class UserReportDesigner
{
public:
    virtual ~UserReportDesigner() = default;
    virtual void DoCommand(const QString& command) = 0;
};

// What the four report commands work with.
struct ReportCommandEnv
{
    // The window in front (getActiveForm); nullptr when there is none.
    std::function<QObject*()> activeForm;
    // The print service's header record, table number and PrintGrid.
    shell::PrintService* print = nullptr;
    std::function<void(shell::PrintableWindow&, print::GridAccess&, int tableNum, int mode)> printGrid;
    // The login's years and months as they are at each command, and the account's name.
    const shell::Session* session = nullptr;
    std::function<QString()> gcAccName;
};

// The main window's 打印设置, 打印, 打印预览 and 数据输出: the window in front is
// recognised by its object name, its heading labels are read by their control
// names into gPrnHead, and its grid goes to PrintGrid with its print-table
// number and the command's mode. A label a window lacks leaves its field as
// it was; that is logged with the window's name.
class ReportCommands
{
public:
    explicit ReportCommands(ReportCommandEnv env);

    void mnuPageSetup_Click() { run(shell::PrintService::PageSetup); }
    void mnuPrint_Click() { run(shell::PrintService::Print); }
    void mnuPreview_Click() { run(shell::PrintService::Preview); }
    void mnuTrans_Click() { run(shell::PrintService::Export); }

    void run(int mode);

    // The condition line of the condition-report results: "条件：" alone gives "条件：无".
    static QString conditionLine(const QString& label1);

private:
    ReportCommandEnv m_env;
};

} // namespace wj::reports
