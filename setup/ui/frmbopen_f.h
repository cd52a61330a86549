#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace wj::setup {

struct CategoryEnv;

// "打开工资类别" / "删除工资类别": the category list of the open and delete
// commands. Opening closes the dialog; deleting keeps it open for the next one.
class frmbOpen_f : public QDialog
{
    Q_OBJECT

public:
    enum Mode
    {
        DeleteMode = 0,
        OpenMode = 1
    };

    // mode is giGradeDlgMode: 1 open, 0 delete.
    frmbOpen_f(CategoryEnv& env, int mode, QWidget* parent = nullptr);

    int mode() const { return m_mode; }
    // OpenOrDeleteGrade on the selected item, then what the dialog does with the result.
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    bool openOrDelete();
    void removeCurrentItem();
    void placeAgain();

    CategoryEnv& m_env;
    int m_mode;
    QLabel* m_label = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::setup
