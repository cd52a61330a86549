#pragma once

#include "payout/bankformatform.h"
#include "payout/bankref.h"
#include "payout/bankstore.h"
#include "shell/authlist.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QComboBox;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace wj::payout {

// "银行文件格式设置": the detail columns and the marker line of a bank's layout,
// saved under the bank chosen, which then becomes the one in use.
class frmbankset : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        BankStore* store = nullptr;
        QString grade;
        int psnLen = 0;                 // gGrade.iPsn_len
        bool noBankFormat = false;      // gbNoBankFormat when opened
        QDate today;                    // the template's date
        std::function<std::optional<ItemSize>(const QString&)> itemSize; // GetItemInfo by name
        shell::AuthList items = shell::AuthList::all(); // the items the pickers may list
        // The beep when a grid may not take the focus; unset: the system's.
        std::function<void()> beep;
    };

    explicit frmbankset(Services services, QWidget* parent = nullptr);

    void load();
    QTableView* sgrid1() const { return m_grid1; }
    QTableView* sgrid2() const { return m_grid2; }
    QComboBox* cboBank() const { return m_banks; }
    QList<DetailRow> detailRows() const;
    QList<LineRow> lineRows() const;
    void setDetailRows(const QList<DetailRow>& rows);
    void setLineRows(const QList<LineRow>& rows);
    int markerOption() const;
    void setMarkerOption(int option);
    // "确认": the save in its steps; true when saved (the dialog is accepted).
    bool confirm();

    // The "数据来源" cell button: frmrefsj_q on a detail row, its choice written
    // into the row and the cell's edit completed.
    void pickSource(int row);
    void applyDetailPick(int row, const DetailPick& pick);
    // The line grid's text button: frmrefsj_qt on a line row.
    void pickLineContent(int row);
    void applyLinePick(int row, const LinePick& pick);

private:
    void build();
    void loadBank(int index);
    void loadLines();
    void showTemplate();
    int accountLength() const;
    void insertRow(QTableView* grid);
    void deleteRow(QTableView* grid);
    // Completes the grid's open cell edit, if any: false when its rules refused
    // the value (the cell then keeps the cursor), now or in the completion that
    // just moved the focus away.
    bool completeEdit(QTableView* grid);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rules of a completed "数据来源" edit: a picked reference or a typed constant.
    void sourceEdited(int row);
    // The rules of a completed edit in either grid (old: the cell's text before it).
    void detailEdited(const QModelIndex& index, const QString& old);
    void lineEdited(const QModelIndex& index);
    DetailRow detailRow(int modelRow) const;
    void writeDetailRow(int modelRow, const DetailRow& row);
    shell::AuthList visibleItems() const;

    Services m_services;
    QList<BankName> m_names;
    QList<BankRow> m_banksStored;
    int m_current = -1;
    bool m_loading = false;
    bool m_filling = false; // rows replaced or removed: no row is being left
    bool m_detailRefused = false; // the last completed detail edit was refused

    QComboBox* m_banks = nullptr;
    QRadioButton* m_options[3] = {};
    QTableView* m_grid1 = nullptr;
    QTableView* m_grid2 = nullptr;
    QStandardItemModel* m_model1 = nullptr;
    QStandardItemModel* m_model2 = nullptr;
    QPushButton* m_insertCol = nullptr;
    QPushButton* m_deleteCol = nullptr;
};

} // namespace wj::payout
