#pragma once

#include "payroll/changecontext.h"
#include "payroll/changewindowstore.h"
#include "payroll/gridquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace wj::payroll {

// The payroll-change window's public state without the window: what it reads
// when it opens (OpenWindowData), its mode, counts and item lookups, and the
// grid's query. Other windows (page edit, data filter, replace, the
// calculation) reach the window's state through this object; none loads the
// window to get at it.
//
// The month's rows themselves are not read whole: the grid model pages them,
// and per-person questions go to the database.
class ChangeWindowData
{
public:
    ChangeWindowData(db::SuiteDatabase& db, ChangeWindowContext context,
                     ChangeWindowRights rights = ChangeWindowRights::everything());

    // Reads the category's items, formulas, departments, person categories, the
    // counts, the tax-base item and the remembered order; the database's
    // reason when a read failed.
    Status OpenWindowData();

    const ChangeWindowContext& context() const { return m_context; }
    const ChangeWindowRights& rights() const { return m_rights; }
    const ChangeWindowStore& store() const { return m_store; }

    // View mode: the month is closed or belongs to another year.
    bool IsViewData() const { return !m_context.editable(); }
    // Cells may be edited: edit mode and not the summary category.
    bool editable() const { return !IsViewData() && !m_context.isSummaryCategory(); }

    // tblitem: every item of the category (the calculation needs all of them).
    const QList<ChangeItem>& items() const { return m_items; }
    // The items the operator may see: the grid's item columns, from column 5.
    const QList<ChangeItem>& gridItems() const { return m_gridItems; }
    const QList<FormulaRow>& formulas() const { return m_formulas; }
    const QList<DepartmentRow>& departments() const { return m_departments; }
    const QList<PersonCategoryRow>& personCategories() const { return m_grades; }

    // Counts: numofwj (the month's active rows), NumOfPsn, numofitem, numofgrd, numofdept.
    int numofwj() const { return m_numofwj; }
    int NumOfPsn() const { return m_numOfPsn; }
    int numofitem() const { return static_cast<int>(m_items.size()); }
    int numofgrd() const { return static_cast<int>(m_grades.size()); }
    int numofdept() const { return static_cast<int>(m_departments.size()); }
    int FormulaCount() const { return static_cast<int>(m_formulas.size()); }
    int DataRowCount() const { return m_numofwj; }
    int PersonRowCount() const { return m_numOfPsn; }
    int ItemRowCount() const { return numofitem(); }
    int DepartmentCount() const { return numofdept(); }
    int PersonCategoryCount() const { return numofgrd(); }

    // gChgColDecimals: the decimals of each grid column, item columns from 5.
    const QList<int>& gChgColDecimals() const { return m_colDecimals; }
    // The name of the item the tax parameters use as tax base; empty when it is
    // not among the category's items.
    QString CountTaxItem() const { return m_taxItem; }

    // Item lookups by name (the grid's captions).
    int ItemIdOfName(const QString& name) const;
    bool IsNumericItem(const QString& name) const;
    const ChangeItem* itemByName(const QString& name) const;
    const ChangeItem* itemById(int id) const;
    static bool IsFixedColumn(const QString& caption);
    bool IsTaxedPerson(const QString& person) const { return m_store.isTaxedPerson(person); }

    // False when a number item is longer than 16 (the calculations refuse then,
    // with widthMessage()).
    bool CheckItemWidths() const;
    static QString widthMessage();

    // Aligns the month's rows with the person file. Only a person file that
    // holds one person twice gives it anything to do, and the rewrite it would
    // do then flips a row between the two entries at every opening: it writes
    // nothing, and neither the account row nor the last closed month is touched.
    // Kept as the load step it is, so that the load reads in its order.
    Status CompleteMonthRows();

    // The window's commands enabled by its mode: in view mode none of them; in
    // edit mode all, the page edit ("mnuPageEdit", "DataInput") only with
    // formulas, persons and rows. Main-window menu names and toolbar keys.
    QList<std::pair<QString, bool>> commandStates() const;
    // A closed month without rows: the window says "  没有该月份数据  ".
    bool emptyClosedMonth() const { return IsViewData() && m_numofwj == 0; }
    static QString emptyMonthMessage() { return QStringLiteral("  没有该月份数据  "); }

    // The grid's query with the mode's joins, the operator's departments, the
    // given filter (tmpStr) and the remembered order.
    GridQuery gridQuery(const shell::CondSql& filter = {}) const;
    // The remembered order as read at opening, checked against the grid's captions.
    GridOrder rememberedOrder() const;
    QStringList filterNames() const { return m_store.filterNames(); }

private:
    Status readCounts();

    ChangeWindowStore m_store;
    ChangeWindowContext m_context;
    ChangeWindowRights m_rights;
    QList<ChangeItem> m_items;
    QList<ChangeItem> m_gridItems;
    QList<FormulaRow> m_formulas;
    QList<DepartmentRow> m_departments;
    QList<PersonCategoryRow> m_grades;
    QList<int> m_colDecimals;
    QString m_taxItem;
    QString m_storedOrder;
    int m_numofwj = 0;
    int m_numOfPsn = 0;
};

} // namespace wj::payroll
