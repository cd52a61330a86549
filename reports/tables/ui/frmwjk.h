#pragma once

#include "reports/manager/reporthooks.h"
#include "reports/tables/payrollcard.h"

#include <QDialog>
#include <QValidator>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::reports {

// The characters the chooser's number and name never take (they once ended up
// in SQL text): typed or pasted, a text holding one is refused whole.
class CardTextValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    static bool refused(QChar c);
};

// The payroll card's person chooser (frmWjK, "工资卡", modal): a person or a
// department of the tree, or a typed number or name. It returns its choice.
class frmWjK final : public QDialog
{
    Q_OBJECT

public:
    frmWjK(CardChooserEnv env, QString appPath, QWidget* parent = nullptr);
    ~frmWjK() override;

    // FillPsnTree; says so when the operator may see no department.
    void load();
    bool HasDeptAuth() const { return m_logic->HasDeptAuth(); }
    const CardChooser& logic() const { return *m_logic; }

    QTreeWidget* TreeView1() const { return m_tree; }
    QLabel* DeptName() const { return m_deptName; }
    QLineEdit* PsnNum() const { return m_psnNum; }
    QLineEdit* PsnName() const { return m_psnName; }
    QPushButton* cmbOK() const { return m_ok; }
    QPushButton* cmbExit() const { return m_exit; }

    // A click on the node of that key, as the user makes it.
    void clickNode(const QString& key);
    // Enter in PsnNum.
    void enterInPsnNum();
    void cmbOK_Click();
    void cmbExit_Click();

    // gbOptCancel until OK closed the dialog.
    CardPickAnswer answer() const { return m_answer; }
    // The chosen department (gSelDept) after OK on a department or the root.
    const shell::SelDept& gSelDept() const { return m_gSelDept; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree();
    void UpdateOkButton();
    void say(const ChooserMessage& message);

    std::unique_ptr<CardStore> m_store;
    std::unique_ptr<CardChooser> m_logic;
    QString m_appPath;
    CardPickAnswer m_answer;
    shell::SelDept m_gSelDept;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_deptName = nullptr;
    QLineEdit* m_psnNum = nullptr;
    QLineEdit* m_psnName = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace wj::reports
