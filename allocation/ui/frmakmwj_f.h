#pragma once

#include "allocation/fundaccrual.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace wj::allocation {

struct AllocationSite;

// The payable subject of the category: once confirmed, every line of the
// detail window's grid and its allocation rows without a voucher take it as
// their credit subject, and the category keeps it. The two dialogs differ
// only in their texts, their column and their heights.
class PayableSubjectDialog : public QDialog
{
    Q_OBJECT

public:
    PayableSubjectDialog(AllocationSite& site, PayableKind kind, QWidget* parent = nullptr);

    QLabel* Label1() const { return m_explanation; }
    QLabel* Label2() const { return m_label; }
    QLineEdit* Text1() const { return m_box; }
    QPushButton* Command3() const { return m_reference; }
    QPushButton* Command1() const { return m_ok; }
    QPushButton* Command2() const { return m_cancel; }
    QProgressBar* ProgressBar1() const { return m_progress; }

    // The small button: the portal's subject reference from the box text.
    void Command3_Click();
    // 确认.
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHeightTwips(int twips);

    AllocationSite& m_site;
    PayableKind m_kind;
    FundAccrualStore m_store;

    QLabel* m_explanation = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_box = nullptr;
    QPushButton* m_reference = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
};

// "应付工资科目".
class frmaKMWj_f : public PayableSubjectDialog
{
    Q_OBJECT

public:
    explicit frmaKMWj_f(AllocationSite& site, QWidget* parent = nullptr)
        : PayableSubjectDialog(site, PayableKind::Wages, parent)
    {}
};

// "应付福利费科目".
class frmaKMFLF_f : public PayableSubjectDialog
{
    Q_OBJECT

public:
    explicit frmaKMFLF_f(AllocationSite& site, QWidget* parent = nullptr)
        : PayableSubjectDialog(site, PayableKind::Welfare, parent)
    {}
};

} // namespace wj::allocation
