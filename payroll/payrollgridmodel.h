#pragma once

#include "payroll/gridquery.h"
#include "platform/core/result.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// The month's payroll grid as a lazy model (the grid wjbFlex shows it).
//
// Opening reads the ordered row keys with one narrow query and the values of
// the first page; further rows are read a page at a time when something asks
// for them (drawing, the locate dialog, printing). Cells are formatted when
// asked for: numbers with their item's decimals and thousands separators, 0 and
// Null as an empty cell. Column 0 人员编号, 1 姓名, 2 部门, 3 人员类别, 4 部门编号,
// then one column per shown item.
//
// Order: by the query's remembered column, Null counting as 0 or '', ties in
// person-number order; texts compare by the Chinese collation here in the
// client, so every backend gives one order.
class PayrollGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 200;

    explicit PayrollGridModel(db::SuiteDatabase& db, QObject* parent = nullptr);

    // Reads the keys in order and the first page; on the database's reason
    // the model is empty.
    Status open(const GridQuery& query);
    void clear();
    const GridQuery& query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cell as shown, its page read when needed.
    QString text(int row, int col) const;
    // The stored value: text, or a number (Null for none).
    QVariant value(int row, int col) const;
    // Replaces a cell's value, as a save or a calculation left it.
    void setValue(int row, int col, const QVariant& value);
    QString person(int row) const { return text(row, 0); }
    QString departmentCode(int row) const { return text(row, 4); }

    // ColumnOfCaption: the column whose caption equals it, -1 for none.
    int ColumnOfCaption(const QString& caption) const;
    QString caption(int col) const;
    // The item of an item column; nullptr for the person columns.
    const ChangeItem* itemAt(int col) const;

    // A number in the item's column of a row (empty for 0), or a text; nothing
    // when no column carries that caption.
    void SetNumberCell(const QString& itemName, int row, const QVariant& value);
    void SetTextCell(const QString& itemName, int row, const QString& text);

    // Sparse per-cell text colours (the calculation marks cells red).
    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& color);
    void clearCellColors();

    // Rows whose values have been read so far.
    int loadedRowCount() const;
    QString lastError() const { return m_error; }

private:
    struct Row
    {
        QString person;
        int personGrade = 0;
        QString personDept;
        QVariantList values; // empty until its page is read
    };

    bool loadPage(int page) const;
    bool ensureRow(int row) const;

    db::SuiteDatabase& m_db;
    GridQuery m_query;
    QStringList m_captions;
    mutable QList<Row> m_rows;
    mutable QList<bool> m_pagesLoaded;
    mutable QString m_error;
    QHash<quint64, QColor> m_colors;
};

} // namespace wj::payroll
