#pragma once

#include "allocation/voucherchange.h"
#include "allocation/voucherquerystore.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/clschangetbr.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QAction;
class QComboBox;
class QToolBar;

namespace wj::ui {
class FlexGrid;
}

namespace wj::allocation {

struct AllocationSite;

// "凭证查询": the category's payroll vouchers in a range of months of the
// account year, each with what it may still become: deleted, reversed in red,
// shown with its source document or as the voucher itself.
class frmPZSearch : public QDialog, public shell::TbrWindow
{
    Q_OBJECT

public:
    enum Column
    {
        BusinessDate,
        Business,
        BusinessNumber,
        Maker,
        BillDate,
        Link,
        Month,
        Number,
        State,
        ColumnCount
    };

    frmPZSearch(AllocationSite& site, QWidget* parent = nullptr);

    QToolBar* Toolbar1() const { return m_toolbar; }
    // A toolbar button by its position (1 空格 … 7 退出).
    QAction* button(int position) const { return m_buttons.value(position); }
    QComboBox* cboMonth1() const { return m_first; }
    QComboBox* cboMonth2() const { return m_last; }
    ui::FlexGrid* grdPZSearch() const { return m_grid; }

    // The list refilled for the chosen months; the voucher buttons follow it.
    void LoadPZ();
    int fills() const { return m_fills; }
    // The voucher of the current list row; nothing on the caption row or an empty list.
    const QueryVoucher* current() const;
    // True while the source document of the current row is shown.
    bool bDj = false;

    // The toolbar commands on the current row.
    void deleteVoucher();
    void reverseVoucher();
    void showBill();
    void showVoucher();
    void help();

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildGrid();
    // A month list chosen: the other one follows when the range would run backwards.
    void monthChosen(bool first);
    VoucherChangeEnv changeEnv();

    AllocationSite& m_site;
    VoucherQueryStore m_store;
    // The operator's rights as the window opened.
    VoucherRights m_rights;
    QList<QueryVoucher> m_rows;
    int m_fills = 0;
    shell::MessageServiceNotifier m_notifier;

    QToolBar* m_toolbar = nullptr;
    QHash<int, QAction*> m_buttons;
    QComboBox* m_first = nullptr;
    QComboBox* m_last = nullptr;
    ui::FlexGrid* m_grid = nullptr;
};

} // namespace wj::allocation
