#pragma once

#include "personnel/personrecord.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QListWidget;
class QPushButton;

namespace wj::personnel {

// The employee picker "人员参照": a department list ("全部" and the card's
// departments) over the names of the suite's employees. 确认 or a click on a
// name takes the name and the department shown.
class frmPsnCZ : public QDialog
{
    Q_OBJECT

public:
    frmPsnCZ(QList<Department> departments, QList<Employee> employees, QWidget* parent = nullptr);

    // The chosen name, and the department's position in the card's list (-1 for "全部").
    QString chosenName() const { return m_name; }
    int chosenDepartment() const { return m_dept; }

    QComboBox* departmentList() const { return m_depts; }
    QListWidget* nameList() const { return m_names; }
    void cmdOK_Click();

private:
    void fillNames();

    QList<Department> m_departments;
    QList<Employee> m_employees;
    QComboBox* m_depts = nullptr;
    QListWidget* m_names = nullptr;
    QString m_name;
    int m_dept = -1;
};

} // namespace wj::personnel
