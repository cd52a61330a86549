#pragma once

#include "setup/extrafieldlist.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace wj::setup {

// "人员附加信息设置": the account's additional personnel fields. It asks for no
// close box: "返回" saves the list, and a close box a window manager shows
// anyway does what "返回" does.
class frmAddMsg : public QDialog
{
    Q_OBJECT
public:
    explicit frmAddMsg(db::SuiteDatabase& db, QWidget* parent = nullptr);

    ExtraFieldList& logic() { return m_logic; }

    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdOK_Click();
    void UpDown1_Up();
    void UpDown1_Down();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void focusBox();

    ExtraFieldList m_logic;
    QLineEdit* m_box = nullptr;
    QListWidget* m_list = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QComboBox* m_suggestions = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_showing = false;
};

} // namespace wj::setup
