#pragma once

#include "setup/personcategorylist.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace wj::setup {

// "类别设置": the person categories of the account, each change written at once.
class frmgrade_x : public QDialog
{
    Q_OBJECT
public:
    explicit frmgrade_x(db::SuiteDatabase& db, QWidget* parent = nullptr);

    PersonCategoryList& logic() { return m_logic; }
    QMenu* popupMenu() const { return m_popup; }

    void cmdAdd_Click();
    void cmdDel_Click();
    // The text box lost the focus.
    // False when the name was refused and the box keeps the focus.
    bool txtGrade_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showState();

    PersonCategoryList m_logic;
    QLabel* m_label = nullptr;
    QLineEdit* m_box = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_cancel = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_menuDel = nullptr;
    bool m_leaving = false;
};

} // namespace wj::setup
