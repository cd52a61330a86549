#pragma once

#include "allocation/fundaccrual.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace wj::allocation {

// The items' names, each entry with its item id as row data.
void showItems(QListWidget* list, const QList<AllocationItem>& items);

// "选择项目": the category's number items on the left, the type's plus or
// minus items on the right.
class frmaXX_f : public QDialog
{
    Q_OBJECT

public:
    frmaXX_f(FundComposition& composition, int typeId, bool plus, const QList<AllocationItem>& numberItems,
             QWidget* parent = nullptr);

    QLabel* Label1() const { return m_heading; }
    QListWidget* List1() const { return m_left; }
    QListWidget* List2() const { return m_right; }
    QPushButton* cmdRight() const { return m_one; }
    QPushButton* cmdLeft() const { return m_back; }
    QPushButton* cmdAllRight() const { return m_all; }
    QPushButton* cmdAllLeft() const { return m_allBack; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    void cmdOK_Click();

private:
    // Both lists from the choice; the receiving or left list's first entry selected.
    void refill(QListWidget* select);

    FundItemChoice m_choice;

    QLabel* m_heading = nullptr;
    QListWidget* m_left = nullptr;
    QListWidget* m_right = nullptr;
    QPushButton* m_one = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_allBack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace wj::allocation
