#pragma once

#include <QList>
#include <QString>

namespace wj::print {
class GridAccess;
}

namespace wj::shell {

// Which grid columns hold department name, person name, person number and person
// category; -1 when the grid has none. Built from the callers' four-digit option text
// ("3214": digit n is grid column n - 1, 0 none).
struct LocateColumns
{
    int dept = -1;
    int name = -1;
    int number = -1;
    int category = -1;

    static LocateColumns fromOption(const QString& option);
    // Without either, only the fuzzy search by name and number is possible.
    bool hasDeptOrCategory() const { return dept >= 0 || category >= 0; }
};

// One test of a locate: the cell of column col begins with, or equals, text. Both
// compare without regard to letter case; "%" and "_" are plain characters.
struct LocateCondition
{
    int col = 0;
    QString text;
    bool beginsWith = false;
};

// The grid rows (1 ...) whose cells pass every condition, in grid order. Cells are read
// as the grid shows them, trimmed, with line feeds and carriage returns removed; a row
// whose column 0 reads "合计" (a total row) never matches.
QList<int> findRows(const print::GridAccess& grid, const QList<LocateCondition>& conditions);

// What the locate dialog's panel holds when "确 认" is pressed.
struct LocateRequest
{
    enum class By
    {
        Person,
        Department
    };
    By by = By::Person;
    bool fuzzy = false;
    // Person panel: department (typed or chosen), person name and number (typed or chosen).
    // Department panel: department name and person category (typed or chosen).
    QString dept;
    QString name;
    QString number;
    QString category;
};

// The locate rules of frmPersonLocate_c without its widgets: the condition, the search
// over the grid's model and the stepping through several matches.
class PersonLocate
{
public:
    enum class Outcome
    {
        NoDeptColumn,   // an exact search needs the department column: "表格没有部门信息,请用模糊定位！"
        EmptyCondition, // nothing to test: the grid goes to row 1, then row 2; the dialog stays
        NoRows,         // fewer than two grid rows: "表格无满足条件的记录！ ", the dialog closes
        NoMatch,        // "表格无满足条件的记录！ ", the dialog closes
        OneMatch,       // the grid moves to it and the dialog closes
        Stepping,       // "表格有满足条件的 " + n + "条记录！", the dialog steps through them
    };

    explicit PersonLocate(LocateColumns columns) : m_columns(columns) {}

    const LocateColumns& columns() const { return m_columns; }
    // The tests a request makes; empty when it makes none.
    QList<LocateCondition> conditions(const LocateRequest& request) const;
    Outcome confirm(const print::GridAccess& grid, const LocateRequest& request);

    // Matches of the last confirm, their current index from 0.
    const QList<int>& matches() const { return m_matches; }
    int index() const { return m_index; }
    int currentRow() const { return m_matches.value(m_index, 0); }
    // Stepping; each returns the grid row to make current.
    int first();
    int previous();
    int next();
    int last();
    bool canGoBack() const { return m_index > 0; }
    bool canGoOn() const { return m_index + 1 < m_matches.size(); }

private:
    LocateColumns m_columns;
    QList<int> m_matches;
    int m_index = 0;
};

} // namespace wj::shell
