#pragma once

#include "platform/voucher/voucherservice.h"

#include <QAbstractTableModel>
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace wj::ui {

// The lines of the service's current voucher, read a page at a time, closed
// by a 合计 line. Only a digest of an unsaved voucher can be edited: amounts
// and subjects stay what the allocation made.
class VoucherLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Digest,
        Code,
        CodeName,
        Debit,
        Credit,
        Department,
        Person,
        ForeignAmount,
        Rate,
    };

    explicit VoucherLinesModel(voucher::VoucherService& service, QObject* parent = nullptr);

    // Shows voucher index of the service.
    void showVoucher(int index);
    int voucher() const { return m_index; }
    bool foreign() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool editable() const;

    voucher::VoucherService& m_service;
    int m_index = -1;
};

// "填制凭证" over the vouchers a make staged (one at a time, 上张/下张 between
// them), or "查询凭证" over one saved voucher, read-only. 保存 saves the
// voucher shown; its refusal or failure is told and the voucher stays unsaved
// with the dialog open.
class VoucherDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VoucherDialog(voucher::VoucherService& service, QWidget* parent = nullptr);

    VoucherLinesModel& model() { return m_model; }
    QComboBox* signBox() const { return m_sign; }
    QLabel* numberLabel() const { return m_number; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* positionLabel() const { return m_position; }
    QTableView* table() const { return m_table; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* exitButton() const { return m_exit; }

    void showVoucher(int index);
    // 保存: true when the voucher shown is saved now.
    bool saveCurrent();

    // The view of one saved voucher through the message service; the
    // operator without the right is told so and nothing opens.
    static bool view(voucher::VoucherService& service, bool mayView, const QString& system, int period,
                     const QString& business, const QString& link, QWidget* parent = nullptr);

private:
    void changeSign(int row);
    void refresh();

    voucher::VoucherService& m_service;
    VoucherLinesModel m_model;
    QComboBox* m_sign = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_position = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_exit = nullptr;
    bool m_filling = false;
};

} // namespace wj::ui
