#pragma once

#include "payroll/datafilter.h"
#include "payroll/ui/conditionrows.h"

#include <QDialog>

#include <functional>

namespace wj::payroll {

class ChangeWindowData;

// "数据筛选": up to five conditions on department, person category, name or
// an item the operator may see. 确 认 hands the condition to apply (the change
// window reloads its grid with it and answers false when no row matches).
class frmDataFilter_c : public QDialog
{
    Q_OBJECT

public:
    using Apply = std::function<bool(const shell::CondSql&)>;

    frmDataFilter_c(const ChangeWindowData& data, Apply apply, QWidget* parent = nullptr);

    bool FilterIsOk() const { return m_filterIsOk; }
    ConditionRows& conditions() { return *m_conditions; }
    void okClicked();

private:
    const ChangeWindowData& m_data;
    Apply m_apply;
    QList<DepartmentRow> m_departments;
    ConditionRows* m_conditions = nullptr;
    bool m_filterIsOk = false;
};

// The departments of the window the operator may see.
QList<DepartmentRow> visibleDepartments(const ChangeWindowData& data);

} // namespace wj::payroll
