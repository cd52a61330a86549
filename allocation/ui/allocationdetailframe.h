#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "shell/authlist.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/gridprintwindow.h"

#include <QHash>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPoint;
class QPushButton;
class QToolBar;
class QWidget;

namespace wj::ui {
class FlexGrid;
class GroupHeaderView;
} // namespace wj::ui

namespace wj::allocation {

struct AllocationSite;

// What the allocation detail and a voucher's source document have alike: the
// toolbar of twelve positions, the band with the type's title, the merge box, the
// type list and the accrual month, the grid under its grouped header, the record
// count and the loading strip; printing on one print table under one head, and
// the same saving as they close (merge flags, category menus, print margins).
// One is an MDI child and the other a modal dialog, so the frame stands beside the
// window's own Qt class and builds its parts on that window, in order: toolbar,
// band, grid, status.
class AllocationDetailFrame : public shell::TbrWindow, public shell::GridPrintWindow
{
public:
    static constexpr int kPrintTable = 4;

    ~AllocationDetailFrame() override;

    // What the dialog set, and the type shown.
    int iMonth = 0;
    int iFPStyle = 0;
    bool iMXtoItem = false;
    int mvar_iJTid = 0;
    money::Decimal dJTProp;
    int iPreLstIdx = 0;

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
    ui::FlexGrid* SgrdFT() const { return m_grid; }
    ui::GroupHeaderView* header() const { return m_header; }
    AllocationGridModel& gridModel() { return m_model; }
    const AllocationGridModel& gridModel() const { return m_model; }

    void print(int mode);
    void help();

    // shell::TbrWindow
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override;
    QString caption() const override;
    std::optional<print::HeaderBlock> Header() const override;
    bool printFromMain(int mode) override
    {
        print(mode);
        return true;
    }

protected:
    AllocationDetailFrame(QWidget& window, AllocationSite& site, QString helpPage);

    // The buttons at their positions with key and tip, no caption or picture yet;
    // 打印, 预览, 输出 and F1 are wired here.
    void buildToolbar(Qt::ToolButtonStyle style);
    void setButtonPictures();
    void setButtonCaptions();
    // The band: title, merge box, type list and month, left margin in twips.
    void buildBand(int leftTwips);
    // The band's picture behind it.
    void paintBand();
    // The grid under its grouped header, with the grid's font.
    void buildGrid();
    // Record count, 停止处理 and the loading strip; the printer over the grid.
    void buildStatus();

    void showLoading(bool on);
    void showRecordCount();
    // The accrual month in the band.
    void showAccrualMonth();
    // The end of opening: the category in the caption and the print margins.
    void finishOpening();
    // The grid and the band's record count for the model's grid.
    void showGrid();

    // What a type's grid is computed with: the category, the month and the rights.
    RunContext runContext() const;
    // The type shown, for the window's month, style, ratio and detail.
    AllocationRequest shownRequest() const;

    // The toolbar's pop-up; false without a main window.
    bool showToolbarMenu(const QPoint& globalPos);
    // Toolbar, band (its design width in twips at the right edge, 0: the whole
    // width), status and grid; false when the window is too low for the grid.
    bool layoutFrame(int bandTwips);
    int twips(int t) const;

    // Closing: the merge flags saved (a failure shown) and the category's menus;
    // then, apart, the print margins.
    void saveMergeFlags();
    void saveMargins();

    QWidget& m_window;
    AllocationSite& m_site;
    AllocationGridModel m_model;
    shell::AuthList m_departments;
    shell::AuthList m_items;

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

private:
    QString m_helpPage;
};

} // namespace wj::allocation
