#pragma once

#include "platform/db/condition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QGridLayout;

namespace wj::ui {

// The suite's query-condition builder: rows of connector (且/或), field,
// operator and value over the fields a caller registers. What it hands back is
// a condition tree over the registered columns, its values to be bound, never
// SQL text. Rows are read in order with AND binding before OR, as SQL has it;
// a row without field or value counts for nothing. Text comparisons ignore
// letter case.
class SuiteQueryBuilder : public QWidget
{
    Q_OBJECT

public:
    // How a field's value is given.
    enum Kind
    {
        Typed = 0,
        Department = 1,     // picked from the department names added
        PersonCategory = 2, // picked from the person category names added
    };

    static constexpr int kDefaultRows = 5;

    explicit SuiteQueryBuilder(QWidget* parent = nullptr, int rows = kDefaultRows);

    // A field offered in every row's field list when shown is true. column is the
    // name the condition uses for it; the caller's store resolves it.
    void registerField(const QString& caption, bool shown, int kind, const QString& column);
    void addPersonCategory(const QString& name);
    void addDepartment(const QString& name);

    db::Condition condition() const;

    // Labels over the field and the value column (objectNames lblItem and lblValue).
    void setColumnLabels(const QString& field, const QString& value);

    // The operators of a kind: all eight for typed values, = and <> for picked ones.
    static QStringList operators(int kind);
    static db::CompareOp compareOp(const QString& text);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Fills a row as the operator would: connector (ignored on the first row),
    // field caption, operator and value. Unknown captions or operators leave the box empty.
    void setRow(int row, const QString& connector, const QString& field, const QString& op,
                const QString& value);
    void clearRows();

    QComboBox* connectorBox(int row) const { return m_rows[row].connector; }
    QComboBox* fieldBox(int row) const { return m_rows[row].field; }
    QComboBox* operatorBox(int row) const { return m_rows[row].op; }
    QComboBox* valueBox(int row) const { return m_rows[row].value; }

private:
    struct Field
    {
        QString caption;
        int kind = Typed;
        QString column;
    };
    struct Row
    {
        QComboBox* connector = nullptr;
        QComboBox* field = nullptr;
        QComboBox* op = nullptr;
        QComboBox* value = nullptr;
    };
    const Field* fieldOf(const QString& caption) const;
    void fieldChosen(int row);
    void refillFieldLists();

    QGridLayout* m_grid = nullptr;
    QList<Field> m_fields;
    QStringList m_departments;
    QStringList m_categories;
    QList<Row> m_rows;
};

} // namespace wj::ui
