#pragma once

#include "allocation/fundaccrual.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::allocation {

struct AllocationSite;

// "经费计提": the month and the departments of a fund accrual, remembered per
// category, then the allocation detail window for that month.
class frmaMain_f : public QDialog
{
    Q_OBJECT

public:
    explicit frmaMain_f(AllocationSite& site, QWidget* parent = nullptr);

    // The chosen month (1 to 12) and its name.
    int iMonth = 0;
    QString cMonth;

    QComboBox* cboMonth() const { return m_months; }
    QTreeWidget* TreeView1() const { return m_tree; }
    QPushButton* cmdSum() const { return m_sum; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdExit() const { return m_exit; }
    // What 确认 handed on, for the windows after it.
    const shell::DeptChoice& departments() const { return m_choice; }

    // A click on a department: a ticked one is unticked; an unticked one is
    // ticked, and its ancestors and descendants unticked. The root does nothing.
    void clickNode(QTreeWidgetItem* node);
    static bool isTicked(const QTreeWidgetItem* node);
    QTreeWidgetItem* node(const QString& code) const;

    // 经费总额及计提基数: the fund composition, modal.
    void cmdSum_Click();
    void cmdOK_Click();

    void done(int result) override;

private:
    void fillTree();
    void monthChosen(int index);
    static void tick(QTreeWidgetItem* node, bool on);

    AllocationSite& m_site;
    shell::DeptChoice m_choice;
    bool m_confirmed = false;

    QComboBox* m_months = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_sum = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
};

// The detail window of a month through the wait message, as the fund accrual
// opens it: by departments, without item detail; a closed month without
// vouchers and read-only.
void openFundDetail(AllocationSite& site, int month, bool closedMonth, QWidget* parent);

} // namespace wj::allocation
