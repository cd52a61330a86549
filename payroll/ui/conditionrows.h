#pragma once

#include "payroll/changewindowstore.h"
#include "payroll/datafilter.h"

#include <QObject>

#include <array>

class QComboBox;
class QKeyEvent;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QWidget;

namespace wj::payroll {

// The five condition rows the data filter and the data replace share: the
// connector (且/或, toggled by a click), the field, the operator chosen from a
// list that opens on a click, and the value with its key filter; a department
// or person-category list lies over the value box for those fields.
class ConditionRows : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRows = 5;

    // Lays the rows into grid from its row firstRow on. fields: the field
    // list's entries; items: the items among them.
    ConditionRows(QWidget* owner, QGridLayout* grid, int firstRow, const QStringList& fields,
                  const QList<DepartmentRow>& departments, const QList<PersonCategoryRow>& categories,
                  QList<ChangeItem> items);

    QList<FilterRow> rows() const;
    void chooseField(int row, const QString& field);
    void toggleConnector(int row);
    // Opens the row's operator list (it sets the row's value kind); nothing without a field.
    void openOperatorList(int row);
    void chooseOperator(int row, const QString& op);

    QLineEdit* connectorBox(int row) const { return m_rows[row].connector; }
    QComboBox* fieldBox(int row) const { return m_rows[row].field; }
    QLineEdit* operatorBox(int row) const { return m_rows[row].op; }
    QLineEdit* valueBox(int row) const { return m_rows[row].value; }
    QListWidget* operatorList(int row) const { return m_rows[row].ops; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row
    {
        QLineEdit* connector = nullptr;
        QComboBox* field = nullptr;
        QLineEdit* op = nullptr;
        QLineEdit* value = nullptr;
        QComboBox* departments = nullptr;
        QComboBox* categories = nullptr;
        QListWidget* ops = nullptr;
        bool textKind = false;
    };
    bool acceptKey(const Row& row, QKeyEvent* key) const;
    void closeOperatorLists();
    const ChangeItem* itemOf(const QString& name) const;

    QList<ChangeItem> m_items;
    std::array<Row, kRows> m_rows;
};

} // namespace wj::payroll
