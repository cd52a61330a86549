#pragma once

#include "reports/analysis/analysistable.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/gridprintwindow.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

namespace wj::shell {
class MDIMain;
class WindowRegistry;
struct PrintRun;
struct RunState;
struct Session;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
} // namespace wj::ui

namespace wj::reports {

// The analysis table window: the table of one analysis kind over
// AnalysisTable, with print, preview and export, 查询 (the kind's dialogs
// again and a rebuild), 重置 (kind 5's widths), help and exit. It holds task
// "WA04012" from its opening and gives it back when it closes.
class frmTable_Z : public QWidget, public shell::TbrWindow, public shell::GridPrintWindow
{
    Q_OBJECT

public:
    struct Services
    {
        db::SuiteDatabase* db = nullptr;
        const shell::Session* session = nullptr;
        const shell::RunState* state = nullptr;
        AnalysisSelection* sel = nullptr;
        shell::PrintRun* print = nullptr;          // absent in tests
        shell::MDIMain* main = nullptr;            // pop-up menu and toolbar captions; absent in tests
        const shell::WindowRegistry* windows = nullptr; // the option dialogs, the user-report window
        // TaskEnd("WA04012"), SetReportMenus(false), gbReportTask cleared.
        std::function<void()> endReportTask;
        // Hides the analysis list (frmWjFX_Z) when 查询 is done.
        std::function<void()> hideAnalysisList;
        // The analysis list's progress row while a table is built, when the list is there.
        std::function<AnalysisProgress*()> progress;
        AnalysisKinds kinds = standardAnalysisKinds();
    };

    frmTable_Z(Services services, const AnalysisTableRequest& request, QWidget* parent = nullptr);
    ~frmTable_Z() override;

    // The loading steps: the table built with the progress window shown.
    void load();
    // Another opening while it is open: the new request's table.
    void reopen(const AnalysisTableRequest& request);

    bool IsCheck = false;

    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QLabel* title() const { return m_title; }
    QLabel* ThisDate() const { return m_thisDate; }
    QLabel* Head1() const { return m_head1; }
    QLabel* Head2() const { return m_head2; }
    QComboBox* cmb() const { return m_cmb; }
    ui::FlexGrid* dbgd() const { return m_grid; }
    const AnalysisTable& table() const { return m_table; }
    int helpContext() const { return m_help; }

    void print(int mode);
    void fillPrintHead(shell::PrnHead& head) const;
    // 查询, 重置, the choice in cmb.
    void reselect();
    void reset();
    void cmbChosen(int index);

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return m_services.main != nullptr; }
    QObject* previewOwner() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // FillAnalysisTable, then what it built onto the controls.
    void build();
    void showTable();
    void showHeads();
    // Kind 5's widths: the first stored row of a column's caption; every column stored at the close.
    void loadWidths();
    void saveWidths();

    Services m_services;
    AnalysisTable m_table;
    int m_kind = 0;
    int m_help = 0;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_thisDate = nullptr;
    QLabel* m_head1 = nullptr;
    QLabel* m_head2 = nullptr;
    QComboBox* m_cmb = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    bool m_filling = false;
    bool m_closed = false;
};

} // namespace wj::reports
