/*
 * Keeps the payroll tables of a category in the database: their names, their columns, the
 * departments a workstation last chose and the saved column widths. initialise brings the schema
 * up to date, seeds what the category lacks and returns its tables; the other methods then work on
 * those rows by category and table id. Column order is the order of the iKey values, so a column
 * set is changed by deleting its rows and inserting them again in sequence. replaceTable and
 * rememberDepts open their own transaction, while the Seed methods and replaceColumns rely on the
 * caller's. SyncColWidths carries widths between a definition and a grid.
 */
#include "reports/manager/tabledefinitions.h"

#include "platform/core/log.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/print/printcontrol.h"
#include "payroll/monthrows.h"
#include "reports/manager/itemlist.h"
#include "reports/manager/schema.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

// Kept in id order because seedReportTree hands out node ids by position and takes the first entry
// as its marker for a seeded list.
const QList<WjbTable>& fixedTables()
{
    static const QList<WjbTable> tables = {
        {1, u"工资发放签名表"_s, true}, {2, u"工资发放条"_s, true},      {3, u"工资卡"_s, true},
        {4, u"部门工资汇总表"_s, false}, {5, u"人员类别汇总表"_s, false}, {6, u"条件汇总表"_s, false},
        {7, u"条件统计表"_s, false},     {8, u"条件明细表"_s, true},      {9, u"工资变动明细表"_s, true},
        {10, u"工资变动汇总表"_s, false},
    };
    return tables;
}

namespace {

// columns() reads these fields by position, so the select list and that method must change
// together.
const QString kColumnSelect =
    u"SELECT iKey, cWjItemTitle, cExpression, iWjItemWidth, iColWidth FROM WA_WjBItemTitle "
    "WHERE cWjGradeNum = ? AND iWjBName_id = ? ORDER BY iKey"_s;

// Expects id, name and kind in that order, as tables() and table() select them. Any non-zero kind
// means a detail table; the writers here store -1.
WjbTable tableOf(const QList<QVariant>& row)
{
    return {row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt() != 0};
}

} // namespace

TableDefinitions::TableDefinitions(db::SuiteDatabase& db)
    : m_db(db)
{
}

// The schema upkeep comes first because the seeding reads and fills the tables it creates. A
// failure in either part is logged and returned, and no list is read.
Result<QList<WjbTable>> TableDefinitions::initialise(const QString& category)
{
    if (Status upkept = createReportTables(m_db); !upkept.ok())
        return logged(lcReports(), upkept.error(), u"payroll-table schema upkeep"_s);
    // The row is held before the checks for existing rows. If the checks came first, two
    // workstations could both find the category empty and both insert the defaults.
    const Status seeded = db::withTransaction(m_db, [&]() -> Status {
        // SQLite's write transaction already runs alone; PostgreSQL's are made to
        // queue behind the category's row.
        if (const Result<db::Rows> locked =
                m_db.rows(u"SELECT cWjGradeNum FROM WA_account WHERE cWjGradeNum = ?"_s
                              + m_db.dialect().holdRows(db::RowHold::Update),
                          {category});
            !locked.ok())
            return locked.error();
        const Result<bool> named =
            m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjBName WHERE cWjGradeNum = ?"_s, 1), {category});
        if (!named.ok())
            return named.error();
        // Names and columns are tested apart, so a category that has names but no columns gets
        // just the columns.
        if (!*named)
            if (Status s = SeedWjbNames(category); !s.ok())
                return s;
        // A single column row of any table is enough to skip the defaults for all eight tables.
        const Result<bool> columned = m_db.exists(
            m_db.dialect().limit(u"SELECT 1 FROM WA_WjBItemTitle WHERE cWjGradeNum = ?"_s, 1), {category});
        if (!columned.ok())
            return columned.error();
        if (!*columned)
            return SeedWjbColumns(category);
        return {};
    });
    if (!seeded.ok())
        return logged(lcReports(), seeded.error(), u"seeding the payroll tables of category "_s + category);
    return tables(category);
}

Status TableDefinitions::SeedWjbNames(const QString& category)
{
    for (const WjbTable& t : fixedTables())
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) VALUES (?, ?, ?, ?)"_s,
                {category, t.id, t.name, t.detail ? -1 : 0});
            !r)
            return r;
    return {};
}

// The items are read once and serve all eight tables. Tables 9 and 10 get no column rows.
Status TableDefinitions::SeedWjbColumns(const QString& category)
{
    const Result<QList<CatalogItem>> items = categoryItems(category);
    if (!items.ok())
        return items.error();
    for (int table = 1; table <= 8; ++table)
        if (Status s = insertColumns(category, table, defaultColumns(table, *items)); !s.ok())
            return s;
    return {};
}

// iColWidth is not among the inserted fields, so new rows start without a saved width and
// SyncColWidths shows them at the default. Replacing a table's columns therefore also drops the
// widths saved for them.
Status TableDefinitions::insertColumns(const QString& category, int id, const QList<ColumnRow>& columns)
{
    // One prepared statement for the table's rows; the key order is the order given.
    db::PreparedStatement insert(
        m_db, u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, iWjItemWidth) "
              "VALUES (?, ?, ?, ?, ?)"_s);
    if (!insert.isValid())
        return insert.failure();
    // Stops at the first row that fails; the rows already written go only if the caller's
    // transaction is rolled back.
    for (const ColumnRow& c : columns)
        if (const db::ExecResult w = insert.exec({category, id, c.title, c.expression, c.width}); !w)
            return w;
    return {};
}

// Builds the rows in memory without touching the database. The order of the appends is the order
// of the columns on screen, and an id outside 1 to 8 gives an empty list.
QList<ColumnRow> defaultColumns(int tableId, const QList<CatalogItem>& items)
{
    QList<ColumnRow> rows;
    // The word serves as both title and expression.
    const auto fixed = [&](const QString& word) { rows.append({word, word, 6}); };
    // Style 0 marks a number item. From three items with styles 0, 1, 0, everyItem(true) appends
    // two columns and everyItem(false) all three.
    const auto everyItem = [&](bool numbersOnly) {
        for (const CatalogItem& item : items)
            if (item.style == 0 || !numbersOnly)
                rows.append({item.name, item.name, item.length});
    };
    switch (tableId) {
    case 1:
        fixed(u"人员编号"_s);
        fixed(u"姓名"_s);
        everyItem(false);
        // A typed null rather than an empty string, so the stored expression is Null and can be
        // told from one left blank in the editor.
        rows.append({u"签名"_s, QVariant(QMetaType(QMetaType::QString)), 6});
        break;
    case 2:
    case 8:
        fixed(u"人员编号"_s);
        fixed(u"姓名"_s);
        everyItem(false);
        break;
    case 3:
        everyItem(false);
        break;
    case 4:
    case 5:
    case 7:
        everyItem(true);
        break;
    case 6:
        fixed(u"部门"_s);
        fixed(u"人员类别"_s);
        fixed(u"人数"_s);
        everyItem(true);
        break;
    default:
        break;
    }
    return rows;
}

// The swap is its own inverse: 7 gives 8 and 8 gives 7, so the same call also turns a layout
// number back into a table id.
int layoutNumberOfTable(int tableId)
{
    if (tableId == 7)
        return 8;
    if (tableId == 8)
        return 7;
    return tableId;
}

// Reads with full rights, so the columns seeded for a category do not depend on which operator
// opens it first. A non-zero ch3 becomes style 1, leaving just number and non-number items for
// defaultColumns.
Result<QList<CatalogItem>> TableDefinitions::categoryItems(const QString& category)
{
    const Result<QList<ItemListRow>> read = ItemListSql(m_db, category, shell::AuthList::all());
    if (!read.ok())
        return read.error();
    QList<CatalogItem> items;
    for (const ItemListRow& r : *read)
        items.append({r.ch1, r.ch2, r.ch3 == 0 ? 0 : 1, r.ch4, r.iDecimal});
    return items;
}

// Filters the list from categoryItems in place, which keeps its order; a failed read is passed on
// as it is.
Result<QList<CatalogItem>> TableDefinitions::regenerationItems(const QString& category, bool withheldTax,
                                                            bool smallChange)
{
    Result<QList<CatalogItem>> items = categoryItems(category);
    if (items.ok())
        items.value().removeIf(
            [&](const CatalogItem& item) { return !payroll::categoryListsItem(item.id, withheldTax, smallChange); });
    return items;
}

// The name is trimmed here and the stored one in SQL, so " Bonus " matches a stored "bonus". A
// match on the table's own id sets own and is not counted, which lets a caller tell an unchanged
// name from one another table uses.
Result<TableDefinitions::NameUse> TableDefinitions::nameUse(const QString& category, int id, const QString& name)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjBName_id FROM WA_WjBName WHERE cWjGradeNum = ? AND lower(trim(cWjBName)) = lower(?)"_s,
        {category, name.trimmed()});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"looking up a payroll-table name"_s);
    NameUse use;
    for (const QList<QVariant>& r : *rows) {
        if (r.value(0).toInt() == id)
            use.own = true;
        else
            ++use.others;
    }
    return use;
}

// Between the delete and the insert the table has no columns, so without the caller's transaction
// a failed insert would leave it empty. Errors are returned without being logged here.
Status TableDefinitions::replaceColumns(const QString& category, int id, const QList<ColumnRow>& columns)
{
    if (const db::ExecResult d =
            m_db.execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = ? AND iWjBName_id = ?"_s, {category, id});
        !d)
        return d;
    return insertColumns(category, id, columns);
}

Status TableDefinitions::replaceTable(const QString& category, const WjbTable& table,
                                      const QList<ColumnRow>& columns)
{
    const Status saved = db::withTransaction(m_db, [&]() -> Status {
        // The old name row must go before the new one is inserted, or the unique index on category
        // and id would reject it. The deletes do not name a workstation, which is why the choices
        // of all of them go too.
        for (const QString& t : {u"WA_WjBItemTitle"_s, u"WA_WjBItemDept"_s, u"WA_WjBItemGrd"_s, u"WA_WjBName"_s})
            if (const db::ExecResult d = m_db.execute(
                    u"DELETE FROM "_s + t + u" WHERE cWjGradeNum = ? AND iWjBName_id = ?"_s, {category, table.id});
                !d)
                return d;
        if (const db::ExecResult n = m_db.execute(
                u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) VALUES (?, ?, ?, ?)"_s,
                {category, table.id, table.name, table.detail ? -1 : 0});
            !n)
            return n;
        return insertColumns(category, table.id, columns);
    });
    if (!saved.ok())
        return logged(lcReports(), saved.error(), u"saving payroll table "_s + QString::number(table.id));
    return saved;
}

Result<QList<WjbTable>> TableDefinitions::tables(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjBName_id, cWjBName, bMXBHZB FROM WA_WjBName WHERE cWjGradeNum = ? ORDER BY iWjBName_id"_s,
        {category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the payroll tables"_s);
    QList<WjbTable> out;
    for (const QList<QVariant>& r : *rows)
        out << tableOf(r);
    return out;
}

// The unique index allows one row at most, so the first is the answer. A table that does not exist
// is an empty optional, distinct from a failed read.
Result<std::optional<WjbTable>> TableDefinitions::table(const QString& category, int id)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjBName_id, cWjBName, bMXBHZB FROM WA_WjBName WHERE iWjBName_id = ? AND cWjGradeNum = ?"_s,
        {id, category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading a payroll table"_s);
    if (rows->isEmpty())
        return std::optional<WjbTable>{};
    return std::optional<WjbTable>{tableOf(rows->first())};
}

Result<QList<WjbColumn>> TableDefinitions::columns(const QString& category, int id)
{
    const Result<db::Rows> rows = m_db.rows(kColumnSelect, {category, id});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the columns of a payroll table"_s);
    QList<WjbColumn> out;
    // Expression and saved width stay QVariants so that Null survives the read; the character
    // width becomes 0 when Null.
    for (const QList<QVariant>& r : *rows)
        out.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2), r.value(3).toInt(), r.value(4)});
    return out;
}

// Codes outside the rights are left out of the answer but stay stored, so an operator with wider
// rights on the same workstation still gets them.
Result<QStringList> TableDefinitions::rememberedDepts(const QString& category, int id, const QString& machine,
                                                      const shell::AuthList& rights)
{
    // No department right means an empty answer without a query, not an error.
    if (rights.isNone())
        return QStringList();
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cDept_Num FROM WA_WjBItemDept WHERE iWjBName_id = ? AND cMachine = ? AND cWjGradeNum = ? "
        "ORDER BY iKey"_s,
        {id, machine, category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the remembered departments"_s);
    QStringList out;
    for (const QList<QVariant>& r : *rows)
        if (const QString code = r.value(0).toString(); rights.contains(code))
            out << code;
    return out;
}

// An empty list clears the choice. Codes are written in the order given, which is the order
// rememberedDepts returns.
Status TableDefinitions::rememberDepts(const QString& category, int id, const QString& machine,
                                       const QStringList& codes)
{
    const Status saved = db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WA_WjBItemDept WHERE iWjBName_id = ? AND cMachine = ? AND cWjGradeNum = ?"_s,
                {id, machine, category});
            !r)
            return r;
        for (const QString& code : codes)
            if (const db::ExecResult r = m_db.execute(
                    u"INSERT INTO WA_WjBItemDept (cWjGradeNum, iWjBName_id, cMachine, cDept_Num) VALUES (?, ?, ?, ?)"_s,
                    {category, id, machine, code});
                !r)
                return r;
        return {};
    });
    if (!saved.ok())
        return logged(lcReports(), saved.error(), u"remembering the chosen departments"_s);
    return saved;
}

// The key alone finds the row, so it must come from a current read: saving the table gives its
// columns new keys, and an old one then matches nothing.
Status TableDefinitions::storeColumnWidth(qint64 key, int twips)
{
    return m_db.execute(u"UPDATE WA_WjBItemTitle SET iColWidth = ? WHERE iKey = ?"_s, {twips, key});
}

void SyncColWidths(TableDefinitions& definitions, const QString& category, bool load, int tableId,
                   print::GridAccess& grid)
{
    // A failed read has been logged by columns(). In that case, or when the table has no columns,
    // the grid keeps the widths it has.
    const Result<QList<WjbColumn>> columns = definitions.columns(category, tableId);
    if (!columns.ok() || columns->isEmpty())
        return;
    const qsizetype rows = columns->size();
    // With 12 column rows and a grid of 10 columns n is 10. Table 8 uses 3 whatever the sizes, so
    // the bounds are checked again inside the loop.
    const int n = tableId == 8 ? 3 : int(std::min<qsizetype>(rows, grid.cols()));
    for (int c = 0; c < n; ++c) {
        // No row for the column, or a column the grid lacks: that step is passed over.
        if (c >= rows || c >= grid.cols()) {
            qCDebug(lcReports) << "column widths: no column" << c << "of table" << tableId;
            continue;
        }
        const WjbColumn& column = columns->at(c);
        if (load) {
            // Null and 0 both count as not saved and give the default width.
            const int stored = column.colWidth.isNull() ? 0 : column.colWidth.toInt();
            grid.setColWidth(c, stored == 0 ? kDefaultColWidth : stored);
        } else if (Status s = definitions.storeColumnWidth(column.key, grid.colWidth(c)); !s.ok()) {
            logged(lcReports(), s.error(), u"storing a column width"_s);
        }
    }
    // Applies to loading alone: for table 8 in a grid of 10 columns, columns 3 to 9 get the
    // default. On storing, their widths are not written.
    if (load)
        for (int c = n; c < grid.cols(); ++c)
            grid.setColWidth(c, kDefaultColWidth);
}

// Works from the grid's columns instead of the definition's rows, and without the limit of 3 for
// table 8. A definition with no columns does not end it early: on loading, the whole grid then
// gets the default width.
void SyncColWidths(TableDefinitions& definitions, const QString& category, bool load, int tableId,
                   print::GridAccess& grid, const QList<int>& rowOfColumn)
{
    const Result<QList<WjbColumn>> columns = definitions.columns(category, tableId);
    if (!columns.ok())
        return;
    for (int c = 0; c < grid.cols(); ++c) {
        // A map shorter than the grid yields -1 for the rest. With {0, 2}, three grid columns and
        // at least three rows, column 0 uses row 0, column 1 uses row 2, and column 2 has none: it
        // gets the default on loading and is skipped on storing.
        const int row = rowOfColumn.value(c, -1);
        if (row < 0 || row >= columns->size()) {
            if (load)
                grid.setColWidth(c, kDefaultColWidth);
            continue;
        }
        const WjbColumn& column = columns->at(row);
        if (load) {
            const int stored = column.colWidth.isNull() ? 0 : column.colWidth.toInt();
            // The key stored with the row, not the grid position, decides where a width is
            // written, so hidden columns keep their saved widths.
            grid.setColWidth(c, stored == 0 ? kDefaultColWidth : stored);
        } else if (Status s = definitions.storeColumnWidth(column.key, grid.colWidth(c)); !s.ok()) {
            logged(lcReports(), s.error(), u"storing a column width"_s);
        }
    }
}

} // namespace wj::reports
