#pragma once

#include "reports/analysis/analysissamples.h"
#include "reports/manager/analysis.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace wj::shell {
struct RunState;
struct Session;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
class GroupHeaderView;
} // namespace wj::ui

namespace wj::reports {

class HeadMod_Z;

// The analysis list (工资分析表): the nine analyses, the sample and description
// of the highlighted one, and 确 认 running it through the dispatcher. Its
// progress row shows while a table is built.
class frmWjFX_Z : public QDialog, public AnalysisProgress
{
    Q_OBJECT

public:
    struct Services
    {
        const shell::Session* session = nullptr;
        const shell::RunState* state = nullptr;
        AnalysisSelection* sel = nullptr;
        // InitAnalysis through the hook every way in uses; false when it refused and said why.
        std::function<bool()> checkAnaReady;
        // TaskEnd("WA04012"), SetReportMenus(false), gbReportTask cleared.
        std::function<void()> giveBack;
        // AnalysisDispatch with this window as the caller.
        std::function<AnalysisOutcome(int kind, OpenerCaller& caller)> dispatch;
        // The run's two-level header module, shared with the growth window; the
        // window keeps one of its own when none is given.
        HeadMod_Z* headMod = nullptr;
    };

    explicit frmWjFX_Z(Services services, QWidget* parent = nullptr);
    ~frmWjFX_Z() override;

    // Called before the window is shown: false when the category is not ready
    // (said); the window is then to be dropped.
    bool Wj_FX();
    bool Res = false;

    void ShowSampleHead(int kind);
    void RunAnalysis(int kind);
    bool busy() const { return m_busy; }
    const AnalysisSample& sample() const { return m_sample; }
    int lastSampled() const { return m_lastSampled; }
    // How often a sample was drawn (a click on the sampled entry draws none).
    int samplesDrawn() const { return m_drawn; }

    QListWidget* lstTableName() const { return m_list; }
    QTextEdit* Text1() const { return m_text1; }
    QLabel* title() const { return m_title; }
    QLabel* ThisDate() const { return m_thisDate; }
    QLabel* Head1() const { return m_head1; }
    QLabel* Head2() const { return m_head2; }
    ui::FlexGrid* dbgd() const { return m_grid; }
    ui::GroupHeaderView* Header() const { return m_header; }
    HeadMod_Z& headMod() const { return *m_headMod; }
    QPushButton* cmdTableOK() const { return m_ok; }
    QPushButton* cmdTableExit() const { return m_exit; }
    QProgressBar* ProgressBar1() const { return m_bar; }
    QLabel* lblProgress() const { return m_lblProgress; }
    int giAnaGridTop() const { return m_gridTop; }

    // AnalysisProgress
    void AnaProgressBegin() override;
    void AnaProgressSet(int value) override;
    void AnaProgressEnd() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSample();
    // The growth analysis' sample: its two-level header over the grid.
    void showHeadSample();
    void cmdTableOK_Click();

    Services m_services;
    AnalysisSample m_sample;
    int m_lastSampled = -1;
    int m_drawn = 0;
    bool m_busy = false;
    int m_gridTop = 0;
    QListWidget* m_list = nullptr;
    QTextEdit* m_text1 = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_thisDate = nullptr;
    QLabel* m_head1 = nullptr;
    QLabel* m_head2 = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    ui::GroupHeaderView* m_header = nullptr;
    HeadMod_Z* m_headMod = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_lblProgress = nullptr;
};

} // namespace wj::reports
