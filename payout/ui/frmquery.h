#pragma once

#include "payout/cashstate.h"
#include "payout/personfilter.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::ui {
class FlexGrid;
}

namespace wj::payout {

// "查询": the persons the cash list is computed for, picked by department and by mark.
class frmQuery : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        CashStore* store = nullptr;
        CashState* state = nullptr;
        PersonFilterContext context;
    };

    explicit frmQuery(Services services, QWidget* parent = nullptr);

    // Fills the tree and the list (says so when the operator may see no department).
    void load();

    PersonFilter& filter() { return m_filter; }
    QTreeWidget* TreeView1() const { return m_tree; }
    ui::FlexGrid* MSGrid2() const { return m_grid; }
    QCheckBox* Check1() const { return m_check1; }
    QCheckBox* chkSel() const { return m_chkSel; }

    void clickNode(const QString& key);
    void setAllDepartments(bool on);
    void toggleMark(int gridRow);
    void markAll(bool on);
    void onlyWithoutAccount();
    void cmdOK_Click();   // 重新分钱
    void quit();          // 退出

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTree();
    void showImages();
    void showRows();

    Services m_services;
    PersonFilter m_filter;
    QTreeWidget* m_tree = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_chkSel = nullptr;
    bool m_handedBack = false;
};

} // namespace wj::payout
