#pragma once

#include "payroll/datareplace.h"
#include "payroll/ui/conditionrows.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace wj::payroll {

// "工资项数据替换": one item set to an expression for the rows meeting up to
// five conditions. SelState and iReplCount tell the caller how it ended.
class frmDataReplace_c : public QDialog
{
    Q_OBJECT

public:
    // wizard: the function wizard, answering the call it built (empty when
    // cancelled); unset leaves "函 数" disabled.
    frmDataReplace_c(DataReplace& replace, const ChangeWindowData& data, std::function<QString()> wizard,
                     QWidget* parent = nullptr);

    int SelState = 0;
    int iReplCount = 0;

    ConditionRows& conditions() { return *m_conditions; }
    QComboBox* Combo4() const { return m_target; }
    QPlainTextEdit* Text4() const { return m_expression; }
    void okClicked();
    void wizardClicked();

protected:
    void reject() override;

private:
    DataReplace& m_replace;
    std::function<QString()> m_wizard;
    QComboBox* m_target;
    QPlainTextEdit* m_expression;
    ConditionRows* m_conditions;
    QPushButton* m_ok;
    bool m_wizardLocked = false;
};

} // namespace wj::payroll
