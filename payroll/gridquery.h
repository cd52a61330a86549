#pragma once

#include "payroll/changecontext.h"
#include "shell/sqlhelpers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace wj::payroll {

// The remembered order of the grid: a caption of a shown column and a direction.
// Stored as 'ORDER BY <caption> ASC|Desc' in WA_WjBOrderBy.cValue; that text is
// only ever parsed, never put into SQL.
struct GridOrder
{
    QString caption; // empty: by person number
    bool descending = false;

    bool isDefault() const { return caption.isEmpty(); }
    // The stored form, "ORDER BY 姓名 Desc" or "ORDER BY 姓名 ASC".
    QString stored() const;
    // A caption of `captions` and ASC or Desc; anything else gives the default order.
    static GridOrder parse(const QString& stored, const QStringList& captions);
};

// How the grid's rows compare on the ordered column.
enum class SortKind { PersonNumber, Number, Collated };

// The grid's query (GridSelectList, ssqlbas_c and GridSql as one object): SQL
// with placeholders plus its bound values, the joins of the window's mode, the
// operator's departments, the data filter and the remembered order. Item
// columns come from checked ids; item names are header labels, never SQL.
class GridQuery
{
public:
    GridQuery() = default;
    // items: the item columns shown, in grid order.
    GridQuery(ChangeWindowContext context, bool viewMode, QList<ChangeItem> items);

    // The data filter (tmpStr): a condition with bound values; empty for none.
    void setFilter(shell::CondSql filter) { m_filter = std::move(filter); }
    const shell::CondSql& filter() const { return m_filter; }
    // Only rows of these department codes; nothing for every department.
    void setDepartments(std::optional<QStringList> codes) { m_departments = std::move(codes); }
    void setOrder(GridOrder order) { m_order = std::move(order); }
    const GridOrder& order() const { return m_order; }

    bool viewMode() const { return m_viewMode; }
    const QList<ChangeItem>& items() const { return m_items; }
    // 人员编号, 姓名, 部门, 人员类别, 部门编号, then the item names.
    QStringList captions() const;

    // The select list: the five person columns, then F_<id> per item.
    QString selectList() const;
    // "FROM …" with the joins of the mode.
    QString fromClause() const;
    // The month's active rows of the category, the operator's departments and the filter.
    QString whereClause() const;
    QVariantList whereParams() const;
    // ssqlbas_c: SELECT list FROM … WHERE … without filter and order.
    QString baseSql() const;
    QVariantList baseParams() const;

    // One narrow row per grid row: person number, the person-file entry's
    // category and department (which tell two entries of one person apart),
    // and the value the grid is ordered by.
    QString keysSql() const;
    // The rows of `count` persons (bound twice, one after the other, after
    // whereParams()), with the select list and the same two person-file
    // columns at its end.
    QString pageSql(int count) const;
    SortKind sortKind() const;

private:
    QString from(bool withDepartment) const;
    QString sortExpression() const;
    QString baseWhere(bool withFilter) const;
    QVariantList params(bool withFilter) const;

    ChangeWindowContext m_context;
    bool m_viewMode = false;
    QList<ChangeItem> m_items;
    shell::CondSql m_filter;
    std::optional<QStringList> m_departments;
    GridOrder m_order;
};

} // namespace wj::payroll
