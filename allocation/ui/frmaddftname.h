#pragma once

#include "allocation/typelist.h"
#include "shell/ui/messagenotifier.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace wj::shell {
class UpDown;
}

namespace wj::allocation {

struct AllocationSite;

// "分摊类型设置": the category's allocation types with their ratios, added and
// changed through the type wizard, deleted, and put in order. The order and
// the names reach the database on closing, however the window is closed.
class frmAddFTName : public QDialog
{
    Q_OBJECT

public:
    explicit frmAddFTName(AllocationSite& site, QWidget* parent = nullptr);

    QLineEdit* txtMsg() const { return m_txtMsg; }
    QListWidget* lstMsg() const { return m_names; }
    QListWidget* lstRate() const { return m_rates; }
    shell::UpDown* updMsg() const { return m_upDown; }
    QPushButton* cmdAdd() const { return m_add; }
    QPushButton* CmdEdit() const { return m_edit; }
    QPushButton* cmdDel() const { return m_del; }
    QPushButton* cmdCancel() const { return m_cancel; }
    const AllocationTypeList& list() const { return m_list; }

    void cmdAdd_Click();
    void CmdEdit_Click();
    void cmdDel_Click();
    // 返回: the list saved, the window closed as accepted (the caller reopens
    // the allocation dialog).
    void cmdCancel_Click();
    void updMsg_Change(int step);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Both lists and the name box from the logic's entries.
    void refill();
    void selectRow(int row);

    AllocationSite& m_site;
    shell::MessageServiceNotifier m_notifier;
    AllocationTypeStore m_store;
    AllocationTypeList m_list;
    bool m_saved = false;

    QLineEdit* m_txtMsg = nullptr;
    QListWidget* m_names = nullptr;
    QListWidget* m_rates = nullptr;
    shell::UpDown* m_upDown = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_del = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The type list over the site, modal; true when it was left with 返回.
bool showTypeList(AllocationSite& site, QWidget* parent);

} // namespace wj::allocation
