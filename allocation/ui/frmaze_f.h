#pragma once

#include "allocation/fundaccrual.h"

#include <QDialog>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace wj::allocation {

struct AllocationSite;

// "经费构成设置": for each allocation type the payroll items that add up to
// its fund total (工资分摊) or accrual base, and those taken off it.
class FrmaZE_f : public QDialog
{
    Q_OBJECT

public:
    explicit FrmaZE_f(AllocationSite& site, QWidget* parent = nullptr);

    // Reads the types and their items; false, with the reason shown, when a read failed.
    bool load();

    QListWidget* List1() const { return m_types; }
    QLabel* Label3() const { return m_sumLabel; }
    QListWidget* List2() const { return m_plus; }
    QListWidget* List3() const { return m_minus; }
    QPushButton* cmdPlus() const { return m_choosePlus; }
    QPushButton* cmdMinus() const { return m_chooseMinus; }
    QPushButton* cmdEdit() const { return m_edit; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }
    FundComposition& composition() { return m_composition; }

    // The chosen entry's label and item lists.
    void showEntry();
    // 选择增加项 and 选择扣减项: the item picker for the chosen type's side.
    void chooseItems(bool plus);
    // 编辑: the type list; the types are listed again afterwards.
    void cmdEdit_Click();
    void cmdOK_Click();

private:
    void listTypes();
    int currentType() const;

    AllocationSite& m_site;
    FundAccrualStore m_store;
    FundComposition m_composition;

    QListWidget* m_types = nullptr;
    QLabel* m_sumLabel = nullptr;
    QListWidget* m_plus = nullptr;
    QListWidget* m_minus = nullptr;
    QPushButton* m_choosePlus = nullptr;
    QPushButton* m_chooseMinus = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::allocation
