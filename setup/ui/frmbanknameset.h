#pragma once

#include "setup/banknamelist.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace wj::setup {

// "银行名称设置": the account's banks. "返回" writes the list; the close box discards it.
class frmBankNameSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmBankNameSet(db::SuiteDatabase& db, QWidget* parent = nullptr);

    BankNameList& logic() { return m_logic; }

    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdCancel_Click();
    // The boxes lost the focus; false when they keep it.
    bool txtBank_LostFocus();
    bool txtAccLen_LostFocus();
    bool txtAutoDisplayLen_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void focus(QLineEdit* box);
    bool leave(bool passed, QLineEdit* box);

    BankNameList m_logic;
    QLineEdit* m_name = nullptr;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_fixed = nullptr;
    QLineEdit* m_length = nullptr;
    QLineEdit* m_carry = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_showing = false;
    bool m_leaving = false;
};

} // namespace wj::setup
