#pragma once

#include "platform/core/result.h"
#include "setup/deptpicker.h"
#include "shell/authlist.h"
#include "shell/gridtreehelpers.h"

#include <QList>
#include <QSet>
#include <QString>

namespace wj::reports {

class SheetStore;
class TableDefinitions;

// Where a continuous print chooses its departments.
struct DeptPrintContext
{
    QString category;
    int tableId = 0;
    QString machine;
    QString codingRule; // cDepLevel
    // The operator's department rights (FieldDept): the tree lists no other department.
    shell::AuthList rights;
};

// The department choice of continuous printing (frmWjFFBLD, frmWjFFTLD): the
// category's departments within the operator's rights as a tree, ticked where this workstation's last choice
// for the table has them; a click ticks or unticks one department alone.
class DeptPrintChoice
{
public:
    DeptPrintChoice(SheetStore& store, TableDefinitions& definitions, DeptPrintContext context);

    Status load();
    const setup::DeptForest& forest() const { return m_forest; }
    bool isTicked(const QString& code) const { return m_ticked.contains(code); }
    // A department ticked becomes unticked and the other way round; its
    // sub-departments keep their state. Nothing for the root (an empty code).
    void click(const QString& code);
    int count() const { return int(m_ticked.size()); }
    // gSelDeptLevels: the ticked departments in the order of the tree.
    QList<shell::SelDept> gSelDeptLevels() const;

    // The rows a page of the box's text: its leading number, 0 for "" or "abc".
    static int rowsPerPage(const QString& text);

    enum class Refusal
    {
        None,
        NoDepartment, // "未选择部门。"
        TooFewRows,   // "每页打印的行数至少为2行!"
    };
    // What stops a run: no department ticked; with rows per page checked
    // (the signature sheet), 1 or fewer than 0 rows a page.
    Refusal check(const QString& rowsText, bool checkRows) const;
    static QString refusalText(Refusal refusal);

private:
    SheetStore& m_store;
    TableDefinitions& m_definitions;
    DeptPrintContext m_context;
    setup::DeptForest m_forest;
    QSet<QString> m_ticked;
};

} // namespace wj::reports
