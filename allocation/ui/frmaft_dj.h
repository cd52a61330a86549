#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/voucherquerystore.h"
#include "shell/authlist.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QDialog>
#include <QHash>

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

// "原始单据": the stored allocation rows behind one voucher of the voucher
// query, laid out as the allocation detail window lays out a type, read-only.
// Rows of departments outside the operator's rights are left out. The query
// window holds the task "WA04022" around it; this window ends none.
class frmaFT_dj : public QDialog, public shell::TbrWindow, public shell::PrintableWindow
{
    Q_OBJECT

public:
    static constexpr int kPrintTable = 4;

    // The voucher's link, type and the month of its business date; always to
    // departments, one column group per item.
    frmaFT_dj(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent = nullptr);
    ~frmaFT_dj() override;

    // The opening: the voucher's type alone in the type list, its rows loaded.
    void Form_Load();

    int iMonth = 0;
    int iFPStyle = 0;
    int mvar_iJTid = 0;
    bool iMXtoItem = true;
    int iPreLstIdx = 0;
    money::Decimal dJTProp;

    // A toolbar button by its position (1 打印 … 12 退出).
    QAction* button(int position) const { return m_buttons.value(position); }
    QComboBox* cboFTName() const { return m_types; }
    QCheckBox* ChkKMHB() const { return m_merge; }
    QLabel* Label1() const { return m_title; }
    QLabel* Label4() const { return m_month; }
    QLabel* Label5() const { return m_count; }
    ui::FlexGrid* SgrdFT() const { return m_grid; }
    ui::GroupHeaderView* header() const { return m_header; }
    const AllocationGridModel& gridModel() const { return m_model; }

    // The type-list click: the merge box and ratio from the type table, the rows loaded.
    void typeChosen();
    void print(int mode);
    void help();

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override { return false; }
    QObject* previewOwner() override { return this; }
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
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildBand();
    void loadRows();
    void showLoading(bool on);
    void relayout();
    void closing();

    AllocationSite& m_site;
    QString m_link;
    AllocationGridModel m_model;
    shell::AuthList m_departments;
    shell::AuthList m_items;
    bool m_closed = false;

    QToolBar* m_toolbar = nullptr;
    QHash<int, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QCheckBox* m_merge = nullptr;
    QLabel* m_mergeLabel = nullptr;
    QComboBox* m_types = nullptr;
    QLabel* m_month = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    ui::GroupHeaderView* m_header = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_loading = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_access;
};

// 单据 of the voucher query: the source document of a voucher, modal over parent.
void showSourceDocument(AllocationSite& site, const QueryVoucher& voucher, int month, QWidget* parent);

} // namespace wj::allocation
