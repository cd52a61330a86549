#pragma once

#include "reports/manager/deptchoice.h"
#include "reports/manager/reporthooks.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct RunState;
struct Session;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
}

namespace wj::reports {

// What the department pickers of the payroll tables work with.
struct DeptDialogEnv
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    // The open category, the root's text (gcAccName), where 选定下级部门 starts
    // (gbSelSubDepts) and the signature sheet's and pay slips' department filter.
    shell::RunState* state = nullptr;
    // The operator's department rights, taken as the dialog loads.
    shell::AuthList rights;
};

// What the two pickers share: the department tree of the category's permitted
// departments with this workstation's remembered ticks, 选定下级部门, 确 认 and
// 退 出. Each returns its choice; 退 出 and closing leave gbOptCancel true.
class WjbDeptDialog : public QDialog
{
    Q_OBJECT

public:
    ~WjbDeptDialog() override;

    // The tree (and the persons); says so when the operator may see no department.
    void load();
    // A click on a department, as the user makes it.
    void clickDept(const QString& code);
    void cmdOK_Click();
    void cmdClose_Click();

    const DeptChoiceLogic& logic() const { return m_logic; }
    QTreeWidget* TreeView1() const { return m_tree; }
    QCheckBox* chkSel() const { return m_chkSel; }
    QPushButton* cmdOK() const { return m_ok; }
    QLabel* SelNameTitle() const { return m_title; }
    const PickerRequest& request() const { return m_request; }
    // The choice once confirmed; gbOptCancel until then.
    const shell::DeptChoice& choice() const { return m_choice; }
    const QStringList& persons() const { return m_persons; }

protected:
    WjbDeptDialog(DeptDialogEnv env, PickerRequest request, DeptChoiceLogic::Dialog dialog, QWidget* parent);

    // The caption becomes the table's name and the help context the list position's.
    void showEvent(QShowEvent* event) override;
    virtual void afterLoad() {}
    virtual void showPersons() {}
    void showTicks();

    DeptDialogEnv m_env;
    PickerRequest m_request;
    DeptChoiceLogic m_logic;
    QLabel* m_title = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_chkSel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    shell::DeptChoice m_choice;
    QStringList m_persons;

private:
    void fillTree();
};

// "选择分析部门": the departments of the signature sheet and of further tables.
class frmWjBDepts_Z final : public WjbDeptDialog
{
    Q_OBJECT

public:
    frmWjBDepts_Z(DeptDialogEnv env, PickerRequest request, QWidget* parent = nullptr);

protected:
    void afterLoad() override;
};

// "选择分析部门": the departments and persons of the pay slips.
class frmWjBDeptsDetail final : public WjbDeptDialog
{
    Q_OBJECT

public:
    frmWjBDeptsDetail(DeptDialogEnv env, PickerRequest request, QWidget* parent = nullptr);

    ui::FlexGrid* MSGrid2() const { return m_grid; }
    QCheckBox* Check1() const { return m_check1; }
    QPushButton* AllSelect() const { return m_allSelect; }
    QPushButton* AllCancel() const { return m_allCancel; }

    // 全选 ticked or not.
    void setAllDepts(bool on);
    // 全 选 / 全 消.
    void choosePersons(bool chosen);
    // A click on a grid cell (grid rows from 1); only the 选择 column toggles.
    void clickCell(int row, int col);

protected:
    void afterLoad() override;
    void showPersons() override;

private:
    ui::FlexGrid* m_grid = nullptr;
    QCheckBox* m_check1 = nullptr;
    QPushButton* m_allSelect = nullptr;
    QPushButton* m_allCancel = nullptr;
};

} // namespace wj::reports
