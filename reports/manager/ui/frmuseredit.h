#pragma once

#include "reports/manager/userreportsources.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class ClsChangeTbr;
class MDIMain;
class TaskGate;
struct PrintRun;
struct RunState;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
class GridPrinter;
class UserReportDesigner;
} // namespace wj::ui

namespace wj::reports {

// What the user-report window works with. Members left empty are passed over.
struct UserEditServices
{
    db::SuiteDatabase* db = nullptr;
    db::SuiteDatabase* temp = nullptr; // the run's temporary database (TempDatabase)
    shell::RunState* state = nullptr;  // gbTbrText and gLayout
    shell::PrintRun* print = nullptr;
    shell::MDIMain* main = nullptr;       // the MDI parent, the pop-up popper9, the preview's owner
    shell::ClsChangeTbr* tbr = nullptr;   // the toolbar-caption switch
    shell::TaskGate* tasks = nullptr;
    // SetReportMenus with gbReportTask.
    std::function<void(bool open)> reportMenus;
    std::function<void()> help;
};

// "自定义报表": the user-report control RPT under the toolbar tbrRpt (打印,
// 预览, 输出, 数据, 标题, 存盘, 另存, 删除, 帮助, 退出). Print, preview and
// output go through the print service as print table 30. A toolbar command
// that fails shows its description and the window stays. Closing ends the
// report task "WA04013" and the report menus.
class frmUserEdit final : public QWidget, public shell::TbrWindow, public shell::PrintableWindow
{
    Q_OBJECT

public:
    static constexpr int kPrintTable = 30;

    explicit frmUserEdit(UserEditServices services, QWidget* parent = nullptr);
    ~frmUserEdit() override;

    // Form_Load: the captions, the pictures, the control's connection and
    // pictures, and the toolbar as the caption switch has it.
    void load();

    ui::UserReportDesigner* RPT() const { return m_rpt; }
    QToolBar* tbrRpt() const { return m_toolbar; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    ui::FlexGrid* MSFlexGrid1() const { return m_hiddenGrid; }

    // tbrRpt_ButtonClick: the command of a key; a failure is shown.
    void toolbarKey(const QString& key);
    // The main window's print (1), preview (2) and output (3) commands.
    void reportCommand(int mode);
    void print(int mode);

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override;
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;

Q_SIGNALS:
    // The report was deleted or saved under a new name: the report tree reads again.
    void reportsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    UserEditServices m_services;
    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    ui::UserReportDesigner* m_rpt = nullptr;
    QWidget* m_picture1 = nullptr;
    ui::FlexGrid* m_hiddenGrid = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    bool m_closed = false;
};

// Opens user reports for the report manager: the data sources (InitRep), the
// report in a new user-report window and the window shown. The manager hides
// itself first through hideManager.
class UserReportLauncher
{
public:
    // sourcesEnv: InitRep's environment as the run has it at the moment (the
    // open category, the operator's rights, the dictionary's lock).
    UserReportLauncher(UserEditServices services, std::function<UserReportEnv()> sourcesEnv);

    // From the tree: "WA04013" begun first, then InitRep and the report; a
    // failure ends the task and restores the menus.
    bool openExisting(qint64 reportId, const std::function<void()>& hideManager);
    // 新建表: within the manager's task, a new report for the folder.
    bool openNew(qint64 folderId, const std::function<void()>& hideManager);

    frmUserEdit* window() const { return m_window; }
    // Closes the window when it is open.
    void close();

private:
    bool open(const std::function<void(ui::UserReportDesigner&)>& prepare, const std::function<void()>& hideManager);

    UserEditServices m_services;
    std::function<UserReportEnv()> m_sourcesEnv;
    QPointer<frmUserEdit> m_window;
};

} // namespace wj::reports
