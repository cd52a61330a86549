#pragma once

#include "platform/core/result.h"
#include "reports/manager/expression.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::print {
class GridAccess;
}

namespace wj::reports {

// A payroll table of a category (WA_WjBName).
struct WjbTable
{
    int id = 0;
    QString name;
    // bMXBHZB: a detail table lists persons, a summary table departments and person categories.
    bool detail = true;
};

// A column of a payroll table (WA_WjBItemTitle); a table's columns are its rows in key order.
struct WjbColumn
{
    qint64 key = 0;
    QString title;
    // Null for the seeded 签名 column, a blank for one the editor left empty.
    QVariant expression;
    int width = 0;      // iWjItemWidth, in characters
    QVariant colWidth;  // iColWidth, in twips; Null or 0: not saved
};

// The ten fixed tables every category has, with the names and kinds seeding gives them.
const QList<WjbTable>& fixedTables();

// A column as the definition tables store it, before it has a key.
struct ColumnRow
{
    QString title;
    QVariant expression;
    int width = 0;
};

// The default columns of fixed table 1 to 8 from the category's items: the
// fixed words at width 6, every item (or every number item) by name at its
// length, 签名 last in table 1 with no expression. Tables 9 and 10 have none.
QList<ColumnRow> defaultColumns(int tableId, const QList<CatalogItem>& items);

// The grid layout (WA_tblRCsetM ctblNum) that shows table id n: the condition
// tables 7 and 8 are shown by each other's layout number.
int layoutNumberOfTable(int tableId);

// The only SQL on the four definition tables: the seeding of a category's
// fixed tables, the readers of tables and columns, the column widths, and each
// workstation's remembered departments.
class TableDefinitions
{
public:
    explicit TableDefinitions(db::SuiteDatabase& db);

    // What every payroll-table window does when it initialises: the schema
    // upkeep (the workstation columns of the choice tables, the state table),
    // then the fixed names and the default columns of tables 1 to 8 seeded
    // where the category has none. Names and columns are each seeded only when
    // the category has no row of that table, from the category's own items in
    // their order; the seeding is one transaction, taken in turn per category,
    // so two workstations initialising together leave one set. Answers the
    // category's tables in id order.
    Result<QList<WjbTable>> initialise(const QString& category);

    // Adds the ten fixed tables (SeedWjbNames) or the default columns of tables
    // 1 to 8 from the category's items (SeedWjbColumns), unconditionally; the
    // caller holds the transaction.
    Status SeedWjbNames(const QString& category);
    Status SeedWjbColumns(const QString& category);

    Result<QList<WjbTable>> tables(const QString& category);
    // None when the category has no table of that id.
    Result<std::optional<WjbTable>> table(const QString& category, int id);
    Result<QList<WjbColumn>> columns(const QString& category, int id);

    // The departments this workstation last chose for the table, in key order,
    // only those within the department rights.
    Result<QStringList> rememberedDepts(const QString& category, int id, const QString& machine,
                                        const shell::AuthList& rights);
    // Replaces this workstation's choice for the table, in one transaction: a
    // failure leaves the previous choice.
    Status rememberDepts(const QString& category, int id, const QString& machine, const QStringList& codes);

    // iColWidth of one column row.
    Status storeColumnWidth(qint64 key, int twips);

    // The category's items by iOrder (ties by id). Regeneration leaves out
    // 代扣税 (item 6) without withheld tax and 本月扣零/上月扣零 (4, 5)
    // without small change carried.
    Result<QList<CatalogItem>> categoryItems(const QString& category);
    Result<QList<CatalogItem>> regenerationItems(const QString& category, bool withheldTax, bool smallChange);

    // How many tables of the category other than id are named name, and
    // whether table id itself is; names compare trimmed, ignoring letter case.
    struct NameUse
    {
        int others = 0;
        bool own = false;
    };
    Result<NameUse> nameUse(const QString& category, int id, const QString& name);

    // The editor's save: the table's columns, departments, person categories
    // and name row deleted, then the name row and the columns inserted in
    // order, all in one transaction. Every workstation's choices of the table go.
    Status replaceTable(const QString& category, const WjbTable& table, const QList<ColumnRow>& columns);

    // The columns of a table replaced by the given rows, in order (the caller
    // holds the transaction); name, kind and choices stay.
    Status replaceColumns(const QString& category, int id, const QList<ColumnRow>& columns);

private:
    Status insertColumns(const QString& category, int id, const QList<ColumnRow>& columns);

    db::SuiteDatabase& m_db;
};

// Column widths between a table's definition and its grid (SyncColWidths):
// grid column k belongs to the table's k-th column row. Loading sets each of
// the first n grid columns from its row (1500 twips where Null or 0) and every
// further column to 1500; storing writes the first n widths back into their
// rows. n is 3 for table 8, else the smaller of the rows and the grid's
// columns. A step that fails is logged and skipped; the others go on.
void SyncColWidths(TableDefinitions& definitions, const QString& category, bool load, int tableId,
                   print::GridAccess& grid);

// The same for a grid that shows some of the table's columns: grid column k
// belongs to row rowOfColumn[k]; a grid column without a row gets 1500 on loading.
void SyncColWidths(TableDefinitions& definitions, const QString& category, bool load, int tableId,
                   print::GridAccess& grid, const QList<int>& rowOfColumn);

inline constexpr int kDefaultColWidth = 1500;

} // namespace wj::reports
