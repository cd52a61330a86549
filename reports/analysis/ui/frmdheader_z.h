#pragma once

#include "reports/analysis/growthanalysis.h"
#include "reports/manager/itemlist.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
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
class GridPrinter;
class GroupHeaderView;
} // namespace wj::ui

namespace wj::reports {

class HeadMod_Z;
class OtherYearDatabase;

// The growth analysis window (工资增长情况): GrowthAnalysis's table under the
// two-level header, with print, preview and export (the header printed above
// the grid), 重选, help and exit. It holds last year's account database from
// its preparation to its close, and task "WA04012" while shown.
class frmDHeader_Z : public QWidget, public shell::TbrWindow, public shell::PrintableWindow
{
    Q_OBJECT

public:
    struct Services
    {
        db::SuiteDatabase* db = nullptr;
        const shell::Session* session = nullptr;
        const shell::RunState* state = nullptr;
        AnalysisSelection* sel = nullptr;
        AccountParameter parameter10;
        shell::PrintRun* print = nullptr;          // absent in tests
        shell::MDIMain* main = nullptr;            // pop-up menu and toolbar captions; absent in tests
        const shell::WindowRegistry* windows = nullptr; // the growth options dialog
        HeadMod_Z* headMod = nullptr;              // the run's; the window keeps its own when absent
        // TaskEnd("WA04012"), SetReportMenus(false), gbReportTask cleared.
        std::function<void()> endReportTask;
        // Hides the analysis list (frmWjFX_Z) after 重选.
        std::function<void()> hideAnalysisList;
    };

    explicit frmDHeader_Z(Services services, QWidget* parent = nullptr);
    ~frmDHeader_Z() override;

    // Prepares the window and builds the table before it is shown: false, with
    // "无法打开上年工资数据库！" said, when last year's database cannot be opened.
    bool dbHeaderForm_Load();
    void BuildGrowthHeader();
    void FillGrowthTable();
    void print(int mode);
    void fillPrintHead(shell::PrnHead& head) const;
    void reselect();

    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QLabel* title() const { return m_title; }
    QLabel* ThisDate() const { return m_thisDate; }
    QLabel* Head1() const { return m_head1; }
    ui::GroupHeaderView* header() const { return m_header; }
    ui::FlexGrid* dbgd() const { return m_grid; }
    QLineEdit* Text1() const { return m_text1; }
    HeadMod_Z& headMod() const { return *m_headMod; }
    const GrowthAnalysis* analysis() const { return m_analysis.get(); }
    bool holdsLastYear() const;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return m_services.main != nullptr; }
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;
    std::optional<print::HeaderBlock> Header() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTable();
    void fitColumns();

    Services m_services;
    HeadMod_Z* m_headMod = nullptr;
    std::unique_ptr<OtherYearDatabase> m_lastYear;
    std::unique_ptr<GrowthAnalysis> m_analysis;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_thisDate = nullptr;
    QLabel* m_head1 = nullptr;
    ui::GroupHeaderView* m_header = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    QLineEdit* m_text1 = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<print::GridAccess> m_access;
    bool m_closed = false;
};

} // namespace wj::reports
