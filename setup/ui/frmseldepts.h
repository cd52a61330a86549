#pragma once

#include "shell/gridtreehelpers.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace wj::setup {

class DeptTreeBinding;
struct CategoryEnv;

// "部门设置": the departments of the open category. A department the
// category's payroll data use stays; a superior stays while a sub-department
// is ticked. "确认" replaces the category's departments with the ticked ones
// and hands them back as its choice; a department left unticked that received
// a row since the window opened refuses it and is ticked again.
class frmSelDepts : public QDialog
{
    Q_OBJECT

public:
    explicit frmSelDepts(CategoryEnv& env, QWidget* parent = nullptr);

    DeptTreeBinding& binding() { return *m_binding; }
    // What the operator chose; cancelled until 确认 has saved.
    const shell::DeptChoice& choice() const { return m_choice; }

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    CategoryEnv& m_env;
    QLabel* m_label = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_chkSel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    DeptTreeBinding* m_binding = nullptr;
    shell::DeptChoice m_choice;
};

} // namespace wj::setup
