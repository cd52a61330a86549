#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace wj::allocation {

class FrmaFT_q;
struct AllocationSite;

// "工资分摊": sets the debit and credit subject of many grid rows at once: of the
// current row's department, of its person category, or of every row. It writes
// only into the detail window's grid.
class frmKMset : public QDialog
{
    Q_OBJECT

public:
    frmKMset(FrmaFT_q& detail, AllocationSite& site, QWidget* parent = nullptr);

    QLineEdit* txtDept() const { return m_dept; }
    QLineEdit* txtPsn() const { return m_grade; }
    QLineEdit* txtJFKM() const { return m_debit; }
    QLineEdit* txtDFKM() const { return m_credit; }
    QPushButton* CmdRef(int i) const { return i == 0 ? m_refDebit : m_refCredit; }
    QRadioButton* Opt(int i) const { return m_scope[i]; }
    QPushButton* CmdOK() const { return m_ok; }
    QPushButton* CmdCancel() const { return m_cancel; }
    // 1 when opened on a debit column, 2 on a credit column.
    int C() const { return m_kind; }

    // 确定: checks both boxes, then writes into the grid and closes.
    void accept() override;
    // A reference button: 0 debit, 1 credit.
    void reference(int box);

private:
    bool checkBox(QLineEdit* box);

    FrmaFT_q& m_detail;
    AllocationSite& m_site;
    int m_row = -1;
    int m_col = -1;
    int m_kind = 2;
    QLineEdit* m_dept = nullptr;
    QLineEdit* m_grade = nullptr;
    QLineEdit* m_debit = nullptr;
    QLineEdit* m_credit = nullptr;
    QPushButton* m_refDebit = nullptr;
    QPushButton* m_refCredit = nullptr;
    QRadioButton* m_scope[3] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::allocation
