#pragma once

#include "tax/withholdingstore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace wj::tax {

class WithholdingWindow;

// "数据过滤": narrows the withholding report to a department (its code a
// prefix), a rate, or both, by running the report's computation again.
class frmSDSGL_x : public QDialog
{
    Q_OBJECT

public:
    explicit frmSDSGL_x(WithholdingWindow& window, QWidget* parent = nullptr);

    void cmdOK_Click();
    QCheckBox* chkDept() const { return m_chkDept; }
    QCheckBox* chkTax() const { return m_chkTax; }
    QComboBox* comDept() const { return m_dept; }
    QComboBox* comTax() const { return m_rate; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncLists();

    WithholdingWindow& m_window;
    QList<DepartmentEntry> m_departments;
    QCheckBox* m_chkDept = nullptr;
    QCheckBox* m_chkTax = nullptr;
    QComboBox* m_dept = nullptr;
    QComboBox* m_rate = nullptr;
};

} // namespace wj::tax
