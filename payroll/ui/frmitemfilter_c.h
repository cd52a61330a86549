#pragma once

#include "payroll/changecontext.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;
class QLineEdit;
class QPushButton;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

class ItemFilterStore;

// "项目过滤": which item columns the change grid shows for the moment; from
// here the choice is saved under a name or named choices are deleted.
// items: the items the operator may see, in grid order.
class frmItemFilter_c : public QDialog
{
    Q_OBJECT

public:
    frmItemFilter_c(ItemFilterStore& store, QList<ChangeItem> items, QWidget* parent = nullptr);

    // The chosen items' names in chosen order (after 确认).
    QStringList chosen() const;
    QListWidget* List1() const { return m_available; }
    QListWidget* List2() const { return m_chosen; }

    void moveSelected(bool toChosen);
    void moveAll(bool toChosen);
    void saveClicked();
    void deleteClicked();

private:
    void updateOk();

    ItemFilterStore& m_store;
    QList<ChangeItem> m_items;
    QListWidget* m_available;
    QListWidget* m_chosen;
    QPushButton* m_ok;
};

// "过滤器名称": the name a choice is saved under.
class frmItemFilterSaveName_c : public QDialog
{
    Q_OBJECT

public:
    frmItemFilterSaveName_c(ItemFilterStore& store, QStringList items, QWidget* parent = nullptr);
    QLineEdit* Text1() const { return m_name; }
    // 确 认: the checks in order, then the filter and its items in one transaction.
    void okClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ItemFilterStore& m_store;
    QStringList m_items;
    QLineEdit* m_name;
    QPushButton* m_ok;
};

// "删除": deletes named filters, without asking.
class frmFilterEdit_c : public QDialog
{
    Q_OBJECT

public:
    explicit frmFilterEdit_c(ItemFilterStore& store, QWidget* parent = nullptr);
    QListWidget* List1() const { return m_list; }
    void deleteClicked();

private:
    ItemFilterStore& m_store;
    QListWidget* m_list;
};

} // namespace wj::payroll
