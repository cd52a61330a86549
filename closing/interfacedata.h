#pragma once

#include "closing/interfaceimport.h"
#include "closing/interfacestore.h"
#include "platform/db/condition.h"

#include <QStringList>

#include <functional>

#include <optional>

namespace wj::closing {

// The rows of one interface as the data window shows and edits them: the
// working table's rows within the operator's departments (and the filter
// while one is in force), kept here while the grid edits them, saved back
// into the working table and the interface's data table in one transaction.
class InterfaceData
{
public:
    // departments: those the operator may see.
    InterfaceData(InterfaceStore& store, QString grade, int month,
                  shell::AuthList departments = shell::AuthList::all())
        : m_store(store)
        , m_grade(std::move(grade))
        , m_month(month)
        , m_departments(std::move(departments))
    {}

    InterfaceStore& store() { return m_store; }

    // Whether the operator may see an item; unset: every item. Columns of
    // items he may not see are kept and saved as they are, never shown.
    void setMayView(std::function<bool(const QString& itemName)> mayView) { m_mayView = std::move(mayView); }
    // The data columns the grid, the print, the filter and the replace offer:
    // number, name and the items the operator may see, in definition order.
    const QList<int>& shownColumns() const { return m_shown; }

    // findjk_id: the interface's columns and key.
    Status open(const InterfaceDef& def);
    const InterfaceDef& def() const { return m_def; }
    const QList<DataColumn>& columns() const { return m_columns; }
    // keyfieldname: cPsn_Num, cPsn_Name or the key item's F_ column.
    QString keyColumn() const;
    // The data column of the key (0, 1 or the key item's).
    int keyIndex() const;

    // The stored data into the working table, then shown.
    Status view();
    // LoadData: the source file into the working table, then shown; a
    // failure shows the stored data.
    InterfaceImport::Outcome importFile(SourceProgram& program, const QDateTime& now);
    // SgrdMainlist: the working table shown again, the filter cleared.
    Status show();

    // The rows shown; a grid edits them through setCell.
    const QList<DataRow>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    // Sets a cell from the text typed: "" and "." are empty, a number column
    // takes a number (thousands separators allowed), a text column at most its
    // bytes. False, and nothing changed, when the text does not fit.
    bool setCell(int row, int column, const QString& text);
    void insertRow(int at);
    void removeRow(int row);
    // Empties every cell of a row (the single row left stays).
    void clearRow(int row);
    // The grid was edited, or the working table holds what the data table
    // does not yet (an import, a replace): the next save stores it.
    bool changed() const { return m_changed || m_unstored; }

    // Whether a row lacks 人员编号, 人员姓名 or (item key) its key value.
    bool incomplete(int row) const;
    QString incompleteMessage() const;

    // temptojkdata. Rows lacking number, name or key, and rows of persons
    // outside the operator's departments, are skipped: their positions come
    // back so that the window can show and report each.
    struct Saved
    {
        QList<int> skipped;
        QList<int> outsideRights; // those of skipped refused for the departments
        bool emptied = false; // the single row lacked its number: the interface is empty now
    };
    Result<Saved> save();

    // The filter in force (empty: none) and its application: the grid then
    // holds the rows that meet it. An Invalid error when the condition names
    // what the working table does not hold or a value a column cannot take.
    const db::Condition& filter() const { return m_filter; }
    Status applyFilter(const db::Condition& condition);

    // judge: runs of rows with equal keys, in key order.
    struct DuplicateRun
    {
        QString key; // as the first row of the run shows it
        int count = 0;
    };
    Result<QList<DuplicateRun>> duplicateRuns();
    QString duplicateMessage(const DuplicateRun& run) const;

    // The replace: the columns that may be replaced (never number, name, an
    // item key or a column not shown), and one UPDATE of the working table
    // under the condition.
    QList<int> replaceableColumns() const;
    enum class Replaced
    {
        Done,
        NothingFound,  // "查找不到指定记录"
        BadValue,      // "输入替换数据不正确"
        BadCondition,  // "输入的替换条件非法，请修改！"
        Failed,
    };
    Replaced replace(int column, const QString& typed, const db::Condition& condition, Error* error = nullptr);

    // A cell as the grid shows it: numbers with the item's decimals, an
    // integer item's text cut to its bytes; text as stored.
    QString displayText(int row, int column) const;

private:
    wj::Result<db::BoundSql> where(const db::Condition& condition) const;
    std::optional<QVariant> valueOf(int column, const QString& text) const;

    InterfaceStore& m_store;
    QString m_grade;
    int m_month = 0;
    shell::AuthList m_departments;
    std::function<bool(const QString&)> m_mayView;
    InterfaceDef m_def;
    QList<DataColumn> m_columns;
    QList<int> m_shown;
    QList<DataRow> m_rows;
    db::Condition m_filter;
    bool m_changed = false;
    bool m_unstored = false;
};

} // namespace wj::closing
