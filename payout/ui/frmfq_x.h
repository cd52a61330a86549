#pragma once

#include "payout/cashlist.h"
#include "payout/ui/payoutwindow.h"

#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;

namespace wj::shell {
class MDIMain;
class TaskGate;
struct LoginContext;
struct PrintRun;
}

namespace wj::payout {

// "工资分钱清单": the business month's net pay split into notes and coins, by
// department, by person and for the whole category, over a CashList.
class frmfq_x : public PayoutWindow
{
    Q_OBJECT

public:
    struct Services
    {
        CashStore* store = nullptr;
        CashState* state = nullptr;
        CashContext context;
        shell::LoginContext* login = nullptr;
        shell::MDIMain* main = nullptr;      // menus, pop-ups, toolbar captions; absent in tests
        shell::TaskGate* tasks = nullptr;    // releases "WA0303" when the window goes
        shell::PrintRun* print = nullptr;    // print, preview, output and margins; absent in tests
        // The denomination dialog over this window, and the person filter; both modal.
        std::function<void()> showDenominations;
        std::function<void()> showPersonFilter;
    };

    explicit frmfq_x(Services services, QWidget* parent = nullptr);
    ~frmfq_x() override;

    // Prepares the window and computes the first list; the caller shows it.
    void Wj_FQ();
    void Inital();
    void LoadStr_Grid();
    void LoadTap();
    void FilterDept();
    void ClearGrid();
    // Recomputes for the condition and refills the lists; DoCalc only after a
    // confirmation of the denomination dialog.
    void DoCalcNew(const QStringList& condition);
    void DoCalc(const QStringList& condition);

    CashList& list() { return m_list; }
    int iDeptMaxLevel() const { return m_iDeptMaxLevel; }
    ui::FlexGrid* grid(int index) const { return m_grids.value(index); }
    QLineEdit* Text1() const { return m_text1; }
    QTabWidget* SSTab1() const { return m_tabs; }
    QWidget* UpDown1() const { return m_upDown; }

    // The level arrows.
    void levelDown();
    void levelUp();
    // "人员过滤" on the person tab.
    void personFilter();
    // What the denomination dialog's 确 定 does to this window before recomputing:
    // the tree's coloured rows turn white and the level field shows the deepest level.
    void prepareForConfirmation();
    // The print header of the current tab.
    void fillPrintHead(shell::PrnHead& head) const override;
    int helpContext() const;

    // shell::TbrWindow
    QList<QWidget*> tbrSideGrids() override;

protected:
    // The tab strip takes the focus; help opens at the page of the tab shown.
    void help() override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void relayout();
    void loadHandling();
    void compute(const QStringList& condition);
    void showList(int index, const ListTable& table);
    void showLevel();
    void stepLevel(bool down);
    void tabChanged(int index);

    Services m_services;
    CashList m_list;
    int m_iDeptMaxLevel = 0;
    bool m_loaded = false;

    QLabel* m_label3 = nullptr;
    QWidget* m_picture2 = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_text1 = nullptr;
    QWidget* m_upDown = nullptr;
    QList<ui::FlexGrid*> m_grids;
};

} // namespace wj::payout
