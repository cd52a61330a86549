#pragma once

#include "payroll/changecontext.h"
#include "payroll/changewindowstore.h"
#include "shell/sqlhelpers.h"

#include <QList>
#include <QString>

namespace wj::payroll {

// One condition row of the data filter: its connector to the rows before
// (且 or 或), the field (部门, 人员类别, 人员姓名 or an item's name), the
// operator and the typed value.
struct FilterRow
{
    bool orConnector = false;
    QString field;
    QString op;
    QString value;

    bool complete() const { return !field.isEmpty() && !op.isEmpty() && !value.isEmpty(); }
};

// The data filter's condition over the change grid's rows, as the grid query
// applies it: SQL with placeholders and its values, terms joined in row order
// without brackets (AND before OR, as the database has it). A department
// matches its code as a prefix, a name its beginning, both with LIKE's
// wildcards in the value taken literally; an empty item counts as 0 or as the
// empty text. A refusal comes back with error() set and no condition.
// departments: those the operator may see; items: the items the operator may
// see; dialect: the connection's, whose SQL the condition is.
shell::CondSql BuildDataFilter(const QList<FilterRow>& rows, const QList<DepartmentRow>& departments,
                               const QList<ChangeItem>& items, const db::Dialect& dialect);

// The operators a field offers: = and <> for texts and the person fields, all
// six for a number item.
QStringList filterOperators(bool numberItem);

} // namespace wj::payroll
