#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace wj::setup {

struct CategoryEnv;

// The start-up chooser "工资管理": create a category through the wizard, or
// open one of the list. It ends with a category open, with the wizard run, or
// with the account row current.
class frmBuildXD : public QDialog
{
    Q_OBJECT

public:
    explicit frmBuildXD(CategoryEnv& env, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

    // The cancel key and the window's close button count as "取消".
    void reject() override;

private:
    enum class Choice
    {
        Cancelled,
        Wizard,
        Open
    };
    // What happens as the chooser closes; false when it must stay open.
    bool finish(Choice choice);

    CategoryEnv& m_env;
    QRadioButton* m_optNew = nullptr;
    QRadioButton* m_optOpen = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_finished = false;
};

} // namespace wj::setup
