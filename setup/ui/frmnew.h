#pragma once

#include "shell/gridtreehelpers.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace wj::setup {

class DeptTreeBinding;
struct CategoryEnv;

// "新建工资类别": the name on the first page, the departments on the second;
// "完成" creates, seeds and opens the category, which closes the dialog.
class frmNew : public QDialog
{
    Q_OBJECT

public:
    explicit frmNew(CategoryEnv& env, QWidget* parent = nullptr);

    DeptTreeBinding& binding() { return *m_binding; }
    // The number created by "完成"; empty until then.
    QString createdNumber() const { return m_created; }
    // The departments chosen for it; cancelled until "完成" was pressed.
    const shell::DeptChoice& choice() const { return m_choice; }

    void cmdNext_Click();
    void cmdPrev_Click();
    void cmdFinish_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

private:
    void showPage(int page);

    CategoryEnv& m_env;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_chkSel = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
    DeptTreeBinding* m_binding = nullptr;
    QString m_created;
    shell::DeptChoice m_choice;
};

} // namespace wj::setup
