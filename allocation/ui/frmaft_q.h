#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "shell/authlist.h"
#include "shell/popuptargets.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolBar;

namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
class GroupHeaderView;
} // namespace wj::ui

namespace wj::allocation {

struct AllocationSite;

// "工资分摊明细": one allocation type at a time, computed for the accrual month
// by department and person category or by person, the grid where subjects can
// still be changed and the place vouchers are made from. It lives under the
// task "WA0306" and ends it when it closes.
class FrmaFT_q : public QWidget,
                 public shell::TbrWindow,
                 public shell::PrintableWindow,
                 public shell::AllocationDetailTarget
{
    Q_OBJECT

public:
    static constexpr int kPrintTable = 4;

    FrmaFT_q(AllocationSite& site, const AllocationRequest& request, QWidget* parent = nullptr);
    ~FrmaFT_q() override;

    // The opening: the remembered types in the type list, the first one loaded,
    // the voucher buttons by the business month, the caption.
    void Form_Load();

    // What the dialog set, and the type shown.
    int iMonth = 0;
    int iFPStyle = 0;
    bool iMXtoItem = false;
    int mvar_iJTid = 0;
    money::Decimal dJTProp;
    int iPreLstIdx = 0;
    bool bBatchZD = false;

    QToolBar* tbrFT() const { return m_toolbar; }
    // A toolbar button by its position (1 打印 … 12 退出).
    QAction* button(int position) const { return m_buttons.value(position); }
    QComboBox* cboFTName() const { return m_types; }
    QCheckBox* ChkKMHB() const { return m_merge; }
    QLabel* Label1() const { return m_title; }
    QLabel* Label4() const { return m_month; }
    QLabel* Label5() const { return m_count; }
    QLabel* Label6() const { return m_mergeLabel; }
    QLabel* Label7() const { return m_loading; }
    QPushButton* CmdCancel() const { return m_stop; }
    QWidget* Picture4() const { return m_legend; }
    ui::FlexGrid* SgrdFT() const { return m_grid; }
    ui::GroupHeaderView* header() const { return m_header; }
    AllocationGridModel& gridModel() { return m_model; }

    // A type chosen in the type list: loads it, sets the merge box and the read-only state.
    void typeChosen();
    // The end-of-edit check of a subject cell (model row and column): true when
    // the cell took the resolved code; a refusal shows its message, if any.
    bool editSubject(int row, int col, const QString& typed);
    // The cell's reference button: the subject reference from the text being
    // edited; a chosen code goes through the same check. False when nothing was taken.
    bool referenceSubject(int row, int col, const QString& editing);
    // The subject setting dialog's writing (C 1: col is a debit column, 2: a
    // credit one; s 0 the current row's department, 1 its person category, 2 all).
    void SetSubjectsInTheSameDept(int row, int currentCol, const QString& jfKM, const QString& dfKM, int C, int s);
    // The current cell in model coordinates.
    int currentRow() const;
    int currentCol() const;
    // A mouse button pressed in the grid: 科目设置 and 制单 of the main window
    // follow the current column and the 制单 button; the right button shows popper5.
    void gridPressed(bool rightButton, const QPoint& globalPos);
    // Whether 制单 is open for the type shown: the business month, and a type computed.
    bool vouchersAllowed() const;

    // The toolbar commands.
    void print(int mode);
    void reselect();
    void batchVouchers();
    void help();
    // A closed month opened for viewing: no vouchers, and the grid read-only
    // whichever type is chosen.
    void closeForVouchers();
    // Closing after 重选 chose a new window: the task stays for it.
    void keepTaskOnClose() { m_keepTask = true; }

    // shell::AllocationDetailTarget
    void makeVoucher() override;
    void showSubjectSettings() override;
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
    std::optional<print::HeaderBlock> Header() const override;
    bool printFromMain(int mode) override
    {
        print(mode);
        return true;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildToolbar();
    void buildBand();
    void loadType();
    // What a type's grid is computed with: the category, the month and the rights.
    RunContext runContext() const;
    void showLoading(bool on);
    void applyGrid();
    void updateVoucherButtons();
    void showRecordCount();
    void relayout();
    void closeWindow();

    AllocationSite& m_site;
    AllocationGridModel m_model;
    shell::AuthList m_departments;
    shell::AuthList m_items;
    bool m_monthOpen = true;
    bool m_viewOnly = false;
    bool m_typeRefused = false;
    bool m_keepTask = false;
    bool m_closed = false;

    QToolBar* m_toolbar = nullptr;
    QHash<int, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QCheckBox* m_merge = nullptr;
    QLabel* m_mergeLabel = nullptr;
    QComboBox* m_types = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_monthLabel = nullptr;
    QLabel* m_month = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    ui::GroupHeaderView* m_header = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_loading = nullptr;
    QWidget* m_legend = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_access;
};

} // namespace wj::allocation
