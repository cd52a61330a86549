#pragma once

#include "personnel/batchadd.h"
#include "personnel/personrecord.h"

#include <QDialog>

class QPushButton;

namespace wj::ui {
class FlexGrid;
class GridModel;
}

namespace wj::shell {
class TaskGate;
}

namespace wj::personnel {

// "人员批量增加": the suite's employees of the ticked departments (MSGrid1) in an
// editable grid (MSGrid2); 确定 checks the ticked lines, the list then inserts them.
class frmPsnMultiSel : public QDialog
{
    Q_OBJECT

public:
    // departments: the category's leaf departments the operator may see; grades: the
    // WA_grade names by id; cellPhone: the phone's M column, empty without one.
    frmPsnMultiSel(BatchAdd& logic, QList<Department> departments, QStringList grades, QString cellPhone,
                   int psnLen, shell::TaskGate* tasks, QWidget* parent = nullptr);

    bool IsSel = false;
    QString CellPhone;

    ui::FlexGrid* MSGrid1() const { return m_grid1; }
    ui::FlexGrid* MSGrid2() const { return m_grid2; }

    // The lines of MSGrid2 as the logic takes them (the initial empty line left out).
    QList<BatchRow> rows() const;

    // Ticks or unticks department row r (1-based) of MSGrid1, as its click does.
    void toggleDepartment(int row);
    // Toggles the tick of employee row r of MSGrid2.
    void toggleEmployee(int row);
    void AddDeptEmployees(const QString& deptName);
    void RemoveDeptEmployees(const QString& deptName);
    // The end of an edit in MSGrid2: the text typed into (row, col), then the column's rule.
    void endEdit(int row, int col, const QString& text);
    void selectAll(bool on);
    void cmdOK_Click();

    const QList<Department>& departments() const { return m_departments; }
    const QStringList& grades() const { return m_grades; }
    int psnLen() const { return m_psnLen; }

private:
    void setRows(const QList<BatchRow>& rows);
    // Only the grid's initial empty line is shown.
    bool placeholderOnly() const;

    BatchAdd& m_logic;
    QList<Department> m_departments;
    QStringList m_grades;
    int m_psnLen = 0;
    shell::TaskGate* m_tasks = nullptr;
    ui::FlexGrid* m_grid1 = nullptr;
    ui::FlexGrid* m_grid2 = nullptr;
    ui::GridModel* m_model2 = nullptr;
};

} // namespace wj::personnel
