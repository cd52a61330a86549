/*
 * Keeps interface definitions in WA_JKSet and WA_JKItemSet, and the rows imported for them in a
 * numbered data table per definition. Editing goes through one shared temporary working table:
 * makeWorkingTable or copyStoredToWorking must build it before rows are inserted, read, changed or
 * deleted there, and storeWorking then replaces the data table's contents with it. The column list
 * from dataColumns shapes both tables and the SQL between them, so one call sequence has to keep
 * using the same list. The last part reads the month's rows of WA_WjData, writes amounts back to
 * them and builds the department conditions used to filter interface rows. save and remove open
 * their own transaction; the other methods run in whatever transaction the caller has open.
 */
#include "closing/interfacestore.h"

#include "closing/schema.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/stagedrows.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is a contract: defOf reads these twenty columns by position, and writeDefinition lists
// its values in the same order. A column added or moved here has to be moved in both.
const QString kSetColumns =
    u"cWjGradeNum, cJK_id, cJKName, cKeyName, iKeyNum, cJKFileName, iFileType, bDot, bFGQW, bcBWF, icBWF, "
    "biBWF, iiBWF, bFGF, iFGF, bKF, iKF, dDataIn, dDataOut, cOperator"_s;
// Read by position in readColumns. writeDefinition puts three more columns in front of these nine,
// which gives its twelve placeholders.
const QString kItemColumns =
    u"iNumber, iStart, iLength, iDecimal, iStrNum, cFieldName, cTableName, cItemName, iWjItem_id"_s;
// Total tries of save for a new definition, the first one included.
constexpr int kIdAttempts = 5;

// A null reads as 0 and so as false.
bool flag(const QVariant& v)
{
    return v.toInt() != 0;
}

// Expects a row selected with kSetColumns. The definition's columns stay empty here; list and find
// fill them through readColumns.
InterfaceDef defOf(const QVariantList& r)
{
    InterfaceDef d;
    d.grade = r[0].toString().trimmed();
    d.id = r[1].toString().trimmed();
    d.name = r[2].toString();
    d.keyName = r[3].toString().trimmed();
    d.keyNum = r[4].toInt();
    d.fileName = r[5].toString();
    const int kind = r[6].toInt();
    // A stored kind outside 1 to 5, null included (it reads as 0), falls back to fixed width, so
    // the enum never holds an unlisted value.
    d.kind = kind >= 1 && kind <= 5 ? SourceKind(kind) : SourceKind::FixedWidth;
    // Positional initialisation: r[7] to r[16] follow the member order of TextFormat, flags and
    // numbers mixed, so a reordered member would silently take its neighbour's value.
    d.format = {flag(r[7]), flag(r[8]), flag(r[9]), r[10].toInt(), flag(r[11]), r[12].toInt(),
                flag(r[13]),  r[14].toInt(), flag(r[15]), r[16].toInt()};
    d.dataIn = r[17].toDateTime();
    d.dataOut = r[18].toDateTime();
    d.operatorName = r[19].toString();
    return d;
}

QStringList columnNames(const QList<DataColumn>& columns)
{
    QStringList names;
    for (const DataColumn& c : columns)
        names << c.name;
    return names;
}

// Number columns get kDataDecimals whatever the item's own decimals are. Working and data tables
// are both made from this, so amounts pass between them at the same scale.
QList<db::ColumnDef> columnDefs(const QList<DataColumn>& columns)
{
    QList<db::ColumnDef> defs;
    for (const DataColumn& c : columns)
        defs << (c.number ? db::ColumnDef::amount(c.name, kDataDecimals) : db::ColumnDef::text(c.name, c.length));
    return defs;
}

// An empty condition gives no WHERE at all, so the statement then covers the whole table. That
// matters most for deleteWorking and updateWorking.
QString whereOf(const db::BoundSql& where)
{
    return where.isEmpty() ? QString() : u" WHERE "_s + where.sql;
}

// Whether a number's text is stored unchanged by a column of the working
// table: at most its decimals and whole digits, and few enough digits that
// the double nearest to it reads back as the same text.
bool heldExactly(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    int whole = 0;
    int decimals = 0;
    int significant = 0;
    bool point = false;
    bool digit = false;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'.' && !point) {
            point = true;
            continue;
        }
        // A second point, an exponent, a plus sign or a blank ends up here; such a text counts as
        // not exact and leaves the rounding in force.
        if (ch < u'0' || ch > u'9')
            return false;
        digit = true;
        // Leading zeros are not significant, even after the point: "0.05" gives 1 significant
        // digit, 0 whole digits and 2 decimals, while "-120.50" gives 5, 3 and 2.
        if (significant > 0 || ch != u'0') {
            ++significant;
            if (!point)
                ++whole;
        }
        if (point)
            ++decimals;
    }
    // A double keeps any decimal text of up to 15 significant digits, hence that limit. The whole
    // digits are what an 18-digit column has left beside its decimals. A text without a digit,
    // such as "-" or "", is refused.
    return digit && decimals <= kDataDecimals && whole <= 18 - kDataDecimals && significant <= 15;
}

} // namespace

// Turns a stored number into its decimal text. Null and values that do not parse as a decimal both
// come back as a null variant, so callers cannot tell them apart.
QVariant numberValue(const QVariant& stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    const std::optional<money::Decimal> d = money::Decimal::fromVariant(stored);
    return d ? QVariant(d->toString()) : QVariant();
}

// The id is parsed and printed again, so "7", " 7 " and "007" all name WA_JKData7 and nothing but
// digits reaches the SQL. Text that is not a number, zero and negatives give an empty name, which
// callers must test before building a statement.
QString InterfaceStore::dataTable(const QString& id)
{
    bool ok = false;
    const int n = id.trimmed().toInt(&ok);
    return ok && n > 0 ? u"WA_JKData"_s + QString::number(n) : QString();
}

// Columns come back in iNumber order. An id without item rows gives an empty list, not an error.
Result<QList<InterfaceColumn>> InterfaceStore::readColumns(const QString& id)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT "_s + kItemColumns + u" FROM WA_JKItemSet WHERE cJK_id = ? ORDER BY iNumber"_s, {id});
    if (!rows.ok())
        return rows.error();
    QList<InterfaceColumn> out;
    for (const QVariantList& r : *rows) {
        InterfaceColumn c;
        c.number = r[0].toInt();
        c.start = r[1].toInt();
        c.length = r[2].toInt();
        // Null leaves decimals unset, which is different from 0; writeDefinition writes an unset
        // value back as null.
        if (!r[3].isNull())
            c.decimals = r[3].toInt();
        c.strNum = r[4].toInt();
        c.fieldName = r[5].toString();
        c.tableName = r[6].toString();
        c.itemName = r[7].toString().trimmed();
        c.itemId = r[8].toInt();
        out << c;
    }
    return out;
}

// Reads the definitions first and then runs one more query per definition for its columns. A
// failure on any of them fails the whole list.
Result<QList<InterfaceDef>> InterfaceStore::list(const QString& grade)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT "_s + kSetColumns + u" FROM WA_JKSet WHERE cWjGradeNum = ?"_s, {grade});
    if (!rows.ok())
        return rows.error();
    QList<InterfaceDef> out;
    for (const QVariantList& r : *rows) {
        InterfaceDef d = defOf(r);
        Result<QList<InterfaceColumn>> columns = readColumns(d.id);
        if (!columns.ok())
            return columns.error();
        d.columns = std::move(columns).value();
        out << d;
    }
    // Ids are stored as text, where "10" would sort before "9", so they are ordered here by
    // number. An id that does not parse counts as 0 and comes first.
    std::stable_sort(out.begin(), out.end(),
                     [](const InterfaceDef& a, const InterfaceDef& b) { return a.id.toInt() < b.id.toInt(); });
    return out;
}

// A missing definition is reported as a noRow error, so callers can tell it from a failed query.
Result<InterfaceDef> InterfaceStore::find(const QString& id)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT "_s + kSetColumns + u" FROM WA_JKSet WHERE cJK_id = ?"_s, {id});
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return Error::noRow(u"interface "_s + id);
    InterfaceDef d = defOf(rows->first());
    Result<QList<InterfaceColumn>> columns = readColumns(d.id);
    if (!columns.ok())
        return columns.error();
    d.columns = std::move(columns).value();
    return d;
}

// Finds the lowest free positive id over all grades, since the data tables are numbered from the
// id alone. With 1, 2 and 4 in use the answer is 3; with none in use it is 1. The id is not
// reserved by this, which is why save can meet a unique violation and try again.
Result<QString> InterfaceStore::nextId()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cJK_id FROM WA_JKSet"_s);
    if (!rows.ok())
        return rows.error();
    QList<int> used;
    for (const QVariantList& r : *rows)
        used << r[0].toString().trimmed().toInt();
    std::sort(used.begin(), used.end());
    int n = 1;
    for (int id : used) {
        // Skips duplicates, and ids that are zero, negative or not numeric, none of which may end
        // the search.
        if (id < n)
            continue;
        // The sorted list has jumped past n, so n is a gap.
        if (id != n)
            break;
        ++n;
    }
    return QString::number(n);
}

// Compares names within one grade without regard to letter case, as far as the database's lower()
// folds it. exceptId leaves out the definition's own row, so it can keep its name.
Result<bool> InterfaceStore::nameTaken(const QString& grade, const QString& name, const QString& exceptId)
{
    // An empty id would bind as Null, and "<> Null" holds for no row.
    if (exceptId.isEmpty())
        return m_db.exists(u"SELECT 1 FROM WA_JKSet WHERE cWjGradeNum = ? AND lower(cJKName) = lower(?)"_s,
                           {grade, name});
    return m_db.exists(u"SELECT 1 FROM WA_JKSet WHERE cWjGradeNum = ? AND lower(cJKName) = lower(?) AND cJK_id <> ?"_s,
                       {grade, name, exceptId});
}

// Runs without a transaction of its own: save and remove wrap it, so that the two sets of rows and
// the data table go together. The stored data is lost with the table. An id that names no data
// table ends after the two deletes.
Status InterfaceStore::removeRows(const QString& id)
{
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_JKItemSet WHERE cJK_id = ?"_s, {id}); !r)
        return r;
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_JKSet WHERE cJK_id = ?"_s, {id}); !r)
        return r;
    const QString table = dataTable(id);
    if (table.isEmpty())
        return {};
    return m_db.execute(u"DROP TABLE IF EXISTS "_s + table);
}

// Inserts the definition under the given id rather than def.id, which is still empty for a new
// one. Existing rows of that id must have been removed before. Both data times are written as
// null, so a saved definition starts without an import or export time.
Status InterfaceStore::writeDefinition(const InterfaceDef& def, const QString& id)
{
    const TextFormat& f = def.format;
    if (const db::ExecResult r = m_db.execute(
            u"INSERT INTO WA_JKSet ("_s + kSetColumns +
                u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {def.grade, id, def.name, def.keyName, def.keyNum, def.fileName, int(def.kind), int(f.bDot),
             int(f.bFGQW), int(f.bcBWF), f.icBWF, int(f.biBWF), f.iiBWF, int(f.bFGF), f.iFGF, int(f.bKF), f.iKF,
             QVariant(QMetaType::fromType<QDateTime>()), QVariant(QMetaType::fromType<QDateTime>()),
             def.operatorName});
        !r)
        return r;
    // dBase and spreadsheet columns are both stored as kind 3.
    const int columnKind = def.kind == SourceKind::Spreadsheet ? int(SourceKind::DBase) : int(def.kind);
    // Values that do not belong to the definition's kind are stored as null even if the struct
    // holds something. A delimited column, for example, keeps iStrNum but gets null for iStart,
    // iLength and iDecimal.
    for (const InterfaceColumn& c : def.columns) {
        const bool fixed = def.kind == SourceKind::FixedWidth;
        const bool delimited = def.kind == SourceKind::Delimited;
        // Nulls carry a type here, one for the integer columns and one for the text columns,
        // instead of being bare invalid variants.
        const QVariant none(QMetaType::fromType<int>());
        const QVariant noText(QMetaType::fromType<QString>());
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_JKItemSet (cWjGradeNum, cJK_id, iFileType, "_s + kItemColumns +
                    u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {def.grade, id, columnKind, c.number, fixed ? QVariant(c.start) : none,
                 fixed ? QVariant(c.length) : none, fixed && c.decimals ? QVariant(*c.decimals) : none,
                 delimited ? QVariant(c.strNum) : none, readsThroughProgram(def.kind) ? QVariant(c.fieldName) : noText,
                 def.kind == SourceKind::Access ? QVariant(c.tableName) : noText, c.itemName,
                 c.itemId > 0 ? QVariant(c.itemId) : none});
            !r)
            return r;
    }
    return {};
}

Status InterfaceStore::createDataTable(const QString& table, const QList<DataColumn>& columns)
{
    db::TableDef t(table);
    t.columns = columnDefs(columns);
    return m_db.createTable(t, false);
}

// Saves by replacing: an existing definition is removed with its data table and written again
// under the same id, so its imported rows do not survive a save. A new one takes the id from
// nextId. Returns the id used.
Result<QString> InterfaceStore::save(const InterfaceDef& def)
{
    Result<QHash<int, InterfaceItem>> items = accountItems();
    if (!items.ok())
        return items.error();
    // Worked out once before the loop, since the column list does not depend on the id a retry may
    // change.
    const QList<DataColumn> columns = dataColumns(def, *items);
    // Has no end condition because the body leaves by return. A unique violation leads to another
    // round for a new definition only, and the fifth one in a row is returned as the error; an
    // existing id is fixed, so repeating it could not help.
    for (int attempt = 0;; ++attempt) {
        Result<QString> saved = db::withTransaction(m_db, [&]() -> Result<QString> {
            QString id = def.id;
            if (id.isEmpty()) {
                Result<QString> next = nextId();
                if (!next.ok())
                    return next.error();
                id = *next;
            } else if (Status removed = removeRows(id); !removed.ok()) {
                return removed.error();
            }
            // Must come after the id is settled, because that id is what keeps the definition from
            // colliding with itself. It runs in the same transaction as the removal and the
            // insert.
            const Result<bool> taken = nameTaken(def.grade, def.name, id);
            if (!taken.ok())
                return taken.error();
            if (*taken)
                return Error{ErrorKind::Refused, u"interface name in use"_s, def.name};
            if (Status written = writeDefinition(def, id); !written.ok())
                return written.error();
            const QString table = dataTable(id);
            // For a new id a table of that number may have been left behind, and its columns would
            // not fit this definition. For an existing id removeRows has already dropped it and
            // this does nothing.
            if (const db::ExecResult r = m_db.execute(u"DROP TABLE IF EXISTS "_s + table); !r)
                return r.failure();
            if (Status created = createDataTable(table, columns); !created.ok())
                return created.error();
            return id;
        });
        // Another workstation took the id meanwhile: the next one is free.
        if (saved.is(ErrorKind::UniqueViolation) && def.id.isEmpty() && attempt + 1 < kIdAttempts)
            continue;
        return saved;
    }
}

Status InterfaceStore::remove(const QString& id)
{
    return db::withTransaction(m_db, [&]() -> Status { return removeRows(id); });
}

// Changes the one time column and leaves the rest of the definition alone. Like dDataOut, the time
// is cleared again when the definition is saved.
Status InterfaceStore::setDataIn(const QString& id, const QDateTime& when)
{
    return m_db.execute(u"UPDATE WA_JKSet SET dDataIn = ? WHERE cJK_id = ?"_s, {when, id});
}

Status InterfaceStore::setDataOut(const QString& id, const QDateTime& when)
{
    return m_db.execute(u"UPDATE WA_JKSet SET dDataOut = ? WHERE cJK_id = ?"_s, {when, id});
}

// Lists a grade's items in iWjNum order, with the id breaking ties so the order is stable. One
// item is left out by its name. keyOnly narrows the list to items of style 1 and to items of style
// 0 without decimals.
Result<QList<InterfaceItem>> InterfaceStore::categoryItems(const QString& grade, bool keyOnly)
{
    QString sql = u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal "
                  "FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id "
                  "WHERE WA_WjItem.cWjGradeNum = ? AND cSetWjItemName <> ?"_s;
    if (keyOnly)
        sql += u" AND (iSetWjItemStyle = 1 OR (iSetWjItemStyle = 0 AND iDecimal = 0))"_s;
    sql += u" ORDER BY WA_WjtblSet.iWjNum, WA_WjtblSet.iWjItem_id"_s;
    const Result<db::Rows> rows = m_db.rows(sql, {grade, u"上月扣零"_s});
    if (!rows.ok())
        return rows.error();
    QList<InterfaceItem> out;
    for (const QVariantList& r : *rows)
        out << InterfaceItem{r[0].toInt(), r[1].toString().trimmed(), r[2].toInt(), r[3].toInt(), r[4].toInt()};
    return out;
}

// Takes the items of every grade, keyed by id, so that dataColumns can resolve a definition's
// columns without a query for each.
Result<QHash<int, InterfaceItem>> InterfaceStore::accountItems()
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal FROM WA_WjtblSet"_s);
    if (!rows.ok())
        return rows.error();
    QHash<int, InterfaceItem> out;
    for (const QVariantList& r : *rows)
        out.insert(r[0].toInt(),
                   InterfaceItem{r[0].toInt(), r[1].toString().trimmed(), r[2].toInt(), r[3].toInt(), r[4].toInt()});
    return out;
}

// Person number and name are fixed at index 0 and 1 and the items follow in the definition's
// order; keyIndex relies on this layout.
QList<DataColumn> InterfaceStore::dataColumns(const InterfaceDef& def, const QHash<int, InterfaceItem>& items)
{
    QList<DataColumn> out{{u"cPsn_Num"_s, personNumberKey(), false, 10, 0, 0},
                          {u"cPsn_Name"_s, personNameKey(), false, 50, 0, 0}};
    for (const InterfaceColumn& c : def.itemColumns()) {
        // A column not tied to an item has no payroll column to be named after, so it gets no
        // place in the tables.
        if (c.itemId <= 0)
            continue;
        // An item deleted since the definition was saved reads as an unknown one.
        const InterfaceItem item = items.value(c.itemId, InterfaceItem{c.itemId, c.itemName, 1, 20, 0});
        // The length is raised to at least 1, because a text column is declared with it. The
        // decimals are the item's own, although the tables hold kDataDecimals; writePayrollByRow
        // needs the item's figure.
        out << DataColumn{db::ident::itemColumn(c.itemId), c.itemName, item.isNumber(),
                          std::max(1, item.length), item.decimals, c.itemId};
    }
    return out;
}

Result<QList<DataColumn>> InterfaceStore::dataColumns(const InterfaceDef& def)
{
    const Result<QHash<int, InterfaceItem>> items = accountItems();
    if (!items.ok())
        return items.error();
    return dataColumns(def, *items);
}

// Gives the position of the key in a list made by dataColumns: 1 for the person name, 2 or more
// for an item, 0 for the person number. An item key is identified by the definition's first
// column. If its item is not among the columns, the result falls back to 0.
int InterfaceStore::keyIndex(const InterfaceDef& def, const QList<DataColumn>& columns)
{
    if (def.keyName == personNameKey())
        return 1;
    if (def.itemKey())
        for (int c = 2; c < columns.size(); ++c)
            if (columns[c].itemId == def.columns.value(0).itemId)
                return c;
    return 0;
}

// Drops whatever the working table held and builds it empty with the given columns. The drop is
// needed because the column set differs from one definition to the next.
Status InterfaceStore::makeWorkingTable(const QList<DataColumn>& columns)
{
    if (const db::ExecResult r = m_db.execute(u"DROP TABLE IF EXISTS "_s + workingTableName()); !r)
        return r;
    db::TableDef t(workingTableName());
    t.columns = columnDefs(columns);
    t.temporary = true;
    return m_db.createTable(t, false);
}

// Leaves a fresh working table even when there is nothing to copy: a definition without a data
// table gives an empty one and success.
Status InterfaceStore::copyStoredToWorking(const QString& id, const QList<DataColumn>& columns)
{
    if (Status made = makeWorkingTable(columns); !made.ok())
        return made;
    const QString table = dataTable(id);
    if (table.isEmpty() || !m_db.tableExists(table))
        return {};
    // The names are given on both sides of the INSERT, so the copy does not depend on the column
    // order of the stored table.
    const QString names = columnNames(columns).join(u", "_s);
    return m_db.execute(u"INSERT INTO "_s + workingTableName() + u" ("_s + names + u") SELECT "_s + names +
                        u" FROM "_s + table);
}

Status InterfaceStore::insertWorking(const QList<DataColumn>& columns, const QList<DataRow>& rows)
{
    // Amounts that the working table's columns hold as they stand leave the
    // rounding triggers, one per row, nothing to do but cost.
    const int n = int(columns.size());
    // One amount that would not be held exactly, in any row, keeps the rounding on for the whole
    // load. The scan stops at the first it finds.
    bool exact = true;
    for (const DataRow& row : rows) {
        for (int c = 0; c < n && exact; ++c)
            if (columns[c].number && c < row.size() && !row[c].isNull() && row[c].isValid())
                exact = heldExactly(row[c].toString());
        if (!exact)
            break;
    }
    // Held until the method returns. It is declared before the bulk insert, so it is destroyed
    // after it and still covers the rows that finish() may write.
    std::optional<db::RoundedWrites> skipRounding;
    if (exact)
        skipRounding.emplace(m_db, workingTableName());
    QList<db::BulkColumn> bulk;
    for (const DataColumn& c : columns)
        bulk << db::BulkColumn{c.name, c.number ? db::BulkColumn::Kind::Number : db::BulkColumn::Kind::Text};
    db::BulkInsert insert(m_db, workingTableName(), bulk);
    if (!insert.isValid())
        return insert.failure().withMessage(workingTableName());
    for (const DataRow& row : rows) {
        for (int c = 0; c < n; ++c) {
            // A row shorter than the column list is filled up with nulls.
            const QVariant& v = c < row.size() ? row[c] : QVariant();
            if (v.isNull() || !v.isValid())
                insert.setNull(c);
            else
                insert.setText(c, v.toString());
        }
        if (const db::ExecResult r = insert.addRow(); !r)
            return r;
    }
    return insert.finish();
}

// The SELECT must name its columns in the order of the list, as cells are matched by position.
// Numbers are returned as decimal text and other values as strings, with null kept as a null
// variant.
Result<QList<DataRow>> InterfaceStore::readRows(const QString& sql, const QVariantList& params,
                                                const QList<DataColumn>& columns)
{
    // Read cell by cell: a number taken as its whole count of millionths spares
    // the double's text round trip, which a whole interface pays per cell.
    db::RowReader reader(m_db, sql, params);
    if (!reader.isValid())
        return reader.failure().withMessage(u"interface rows"_s);
    QList<DataRow> out;
    while (reader.next()) {
        DataRow row;
        row.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            if (c >= reader.columnCount() || reader.isNull(c)) {
                row << QVariant();
                continue;
            }
            if (!columns[c].number) {
                row << reader.value(c).toString();
                continue;
            }
            // With six decimals, 1234500 units stand for 1.2345. A cell that does not yield such a
            // count is read as a plain value through numberValue instead.
            const db::RowReader::Amount a = reader.amount(c, kDataDecimals);
            if (a.state == db::RowReader::Amount::State::Value)
                row << QVariant(money::Decimal::fromUnscaled(a.units, kDataDecimals).toString());
            else
                row << numberValue(reader.value(c));
        }
        out << row;
    }
    // next() ends the loop on a failure as well as after the last row. Without this test a broken
    // read would pass for a shorter result.
    if (!reader.error().isEmpty())
        return reader.failure().withMessage(u"interface rows"_s);
    return out;
}

// Orders by the key, then by person number so that rows with equal keys keep a fixed order.
// keyColumn goes into the SQL as a name and cannot be bound, so it must be one of the table's
// columns.
Result<QList<DataRow>> InterfaceStore::workingRows(const QList<DataColumn>& columns, const db::BoundSql& where,
                                                   const QString& keyColumn)
{
    QString order = keyColumn;
    if (keyColumn.compare(u"cPsn_Num"_s, Qt::CaseInsensitive) != 0)
        order += u", cPsn_Num"_s;
    return readRows(u"SELECT "_s + columnNames(columns).join(u", "_s) + u" FROM "_s + workingTableName() +
                        whereOf(where) + u" ORDER BY "_s + order,
                    where.values, columns);
}

Status InterfaceStore::deleteWorking(const db::BoundSql& where)
{
    return m_db.execute(u"DELETE FROM "_s + workingTableName() + whereOf(where), where.values);
}

Result<qint64> InterfaceStore::updateWorking(const DataColumn& column, const QVariant& value,
                                             const db::BoundSql& where)
{
    // The new value goes first because the placeholder in SET stands before those of the
    // condition.
    QVariantList params{value};
    params += where.values;
    const db::ExecResult r =
        m_db.execute(u"UPDATE "_s + workingTableName() + u" SET "_s + column.name + u" = ?"_s + whereOf(where), params);
    if (!r)
        return r.failure();
    return r.rowsAffected;
}

// Replaces the stored rows by the working ones in two steps, emptying and then filling. A caller
// that must not lose the old rows when the second step fails has to hold a transaction around it.
Status InterfaceStore::storeWorking(const QString& id, const QList<DataColumn>& columns)
{
    const QString table = dataTable(id);
    if (table.isEmpty())
        return Error::invalid(u"interface id"_s, id);
    if (!m_db.tableExists(table)) {
        if (Status created = createDataTable(table, columns); !created.ok())
            return created;
    } else if (const db::ExecResult r = m_db.execute(u"DELETE FROM "_s + table); !r) {
        return r;
    }
    const QString names = columnNames(columns).join(u", "_s);
    std::optional<db::RoundedWrites> skipRounding;
    if (m_db.isSqlite() && sameAmountColumns(table, columns)) {
        // The working table's amounts went through its own rounding: below 10^9
        // they have few enough digits to read back unchanged, and the data
        // table's triggers, one per row, would change nothing.
        QStringList large;
        // Nine whole digits and six decimals make 15 significant digits, as in 999999999.999999,
        // the most a double surely gives back unchanged. From 1e9 on there is one more. A null
        // amount makes the test null and so does not count as large.
        for (const DataColumn& c : columns)
            if (c.number)
                large << u"abs("_s + c.name + u") >= 1e9"_s;
        const Result<bool> any =
            large.isEmpty() ? Result<bool>(false)
                            : m_db.exists(u"SELECT 1 FROM "_s + workingTableName() + u" WHERE "_s +
                                          large.join(u" OR "_s) + u" LIMIT 1"_s);
        // If the probe itself fails, the store goes on with the triggers in force: slower, with
        // the same result.
        if (any.ok() && !*any)
            skipRounding.emplace(m_db, table);
    }
    return m_db.execute(u"INSERT INTO "_s + table + u" ("_s + names + u") SELECT "_s + names + u" FROM "_s +
                        workingTableName());
}

// Tells whether the table's declared columns match what columnDefs would make, at least in kind
// and amount scale. A table declared otherwise must keep its rounding. Names are compared in lower
// case, and extra columns in the table are ignored.
bool InterfaceStore::sameAmountColumns(const QString& table, const QList<DataColumn>& columns)
{
    QHash<QString, db::ColumnInfo> declared;
    for (const db::ColumnInfo& info : m_db.columns(table))
        declared.insert(info.name.toLower(), info);
    for (const DataColumn& c : columns) {
        const auto info = declared.constFind(c.name.toLower());
        if (info == declared.cend())
            return false;
        if (c.number != info->isNumeric)
            return false;
        if (c.number && (info->scale != kDataDecimals || info->precision != 18))
            return false;
    }
    return true;
}

// A definition without a data table has no rows yet, which is an empty result and not an error.
// countStored treats it the same way and gives 0.
Result<QList<DataRow>> InterfaceStore::storedRows(const QString& id, const QList<DataColumn>& columns,
                                                  const db::BoundSql& where)
{
    const QString table = dataTable(id);
    if (table.isEmpty() || !m_db.tableExists(table))
        return QList<DataRow>();
    return readRows(u"SELECT "_s + columnNames(columns).join(u", "_s) + u" FROM "_s + table + whereOf(where) +
                        u" ORDER BY cPsn_Num"_s,
                    where.values, columns);
}

Result<qint64> InterfaceStore::countStored(const QString& id, const db::BoundSql& where)
{
    const QString table = dataTable(id);
    if (table.isEmpty() || !m_db.tableExists(table))
        return qint64(0);
    const Result<QVariant> n = m_db.scalar(u"SELECT COUNT(*) FROM "_s + table + whereOf(where), where.values);
    if (!n.ok())
        return n.error();
    return n->toLongLong();
}

// Returns the month's rows with their key values, those with bTFBZ or bDCBZ set included, unlike
// activePayrollRows. The fourth value is filled when a key item is given and is null otherwise.
Result<QList<InterfaceStore::PayrollKeyRow>> InterfaceStore::payrollKeys(const QString& grade, int month,
                                                                         int keyItemId)
{
    QString sql = u"SELECT cPsn_Num, cPsn_Name, cDept_Num"_s;
    if (keyItemId > 0)
        sql += u", "_s + db::ident::itemColumn(keyItemId);
    sql += u" FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? ORDER BY cPsn_Num"_s;
    // Row by row: a recordset of the whole month would be copied once more.
    db::RowReader reader(m_db, sql, {grade, month});
    if (!reader.isValid())
        return reader.failure().withMessage(u"WA_WjData"_s);
    QList<PayrollKeyRow> out;
    while (reader.next())
        out << PayrollKeyRow{reader.value(0).toString(), reader.value(1).toString(), reader.value(2).toString(),
                             keyItemId > 0 ? reader.value(3) : QVariant()};
    if (!reader.error().isEmpty())
        return reader.failure().withMessage(u"WA_WjData"_s);
    return out;
}

// Leaves out rows where bTFBZ or bDCBZ is set; COALESCE makes a null flag count as not set. The
// department condition narrows the rest. The values of a row stand in the order of itemIds.
Result<QList<InterfaceStore::PayrollRow>> InterfaceStore::activePayrollRows(const QString& grade, int month,
                                                                            const QList<int>& itemIds,
                                                                            const shell::AuthList& departments)
{
    QString sql = u"SELECT cPsn_Num, cPsn_Name, cDept_Num"_s;
    for (int id : itemIds)
        sql += u", "_s + db::ident::itemColumn(id);
    // Its clause comes last in the WHERE, so its values are appended after grade and month.
    const shell::BoundCondition depts = departments.condition(shell::AuthColumn::WjDataDept);
    sql += u" FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? AND COALESCE(bTFBZ, 0) = 0"
           " AND COALESCE(bDCBZ, 0) = 0"_s +
           depts.andClause() + u" ORDER BY cPsn_Num"_s;
    db::RowReader reader(m_db, sql, QVariantList{grade, month} + depts.values);
    if (!reader.isValid())
        return reader.failure().withMessage(u"WA_WjData"_s);
    QList<PayrollRow> out;
    while (reader.next()) {
        PayrollRow row{reader.value(0).toString(), reader.value(1).toString(), reader.value(2).toString(), {}};
        // The items start at index 3, behind number, name and department.
        for (int i = 0; i < itemIds.size(); ++i)
            row.values << reader.value(3 + i);
        out << row;
    }
    if (!reader.error().isEmpty())
        return reader.failure().withMessage(u"WA_WjData"_s);
    return out;
}

// Writes the given values to the month's rows whose two flags are not set and returns the number
// of rows changed. Values are matched to items by position. SQLite takes the row by row path;
// other databases get one update from staged rows.
Result<qint64> InterfaceStore::writePayroll(const QString& grade, int month, const QList<DataColumn>& items,
                                            const QList<PayrollWrite>& rows)
{
    if (m_db.isSqlite())
        return writePayrollByRow(grade, month, items, rows);
    // One statement over the kit's stage, keyed by the person and analysed:
    // a round trip per person would cost more than the whole write on a
    // server database, and each row of the month finds its values by a
    // lookup or a hash whatever the month's statistics.
    if (items.isEmpty())
        return qint64(0);
    QStringList names;
    for (const DataColumn& c : items)
        names << c.name;
    db::StagedRows staged(m_db, u"WA_WjData"_s, {u"cPsn_Num"_s}, names);
    if (!staged.isValid())
        return staged.failure().withMessage(u"WA_WjData"_s);
    db::BulkInsert& insert = staged.rows();
    for (const PayrollWrite& w : rows) {
        // Column 0 of the stage is the person number, so item c goes to column c + 1.
        insert.setText(0, w.number);
        for (int c = 0; c < items.size(); ++c) {
            const QVariant& v = w.values.value(c);
            if (v.isNull() || !v.isValid())
                insert.setNull(c + 1);
            else
                insert.setText(c + 1, v.toString());
        }
        if (const db::ExecResult r = insert.addRow(); !r)
            return r.failure();
    }
    // Grade and month are not staged, so they must be part of the condition; otherwise the
    // person's rows of other months would be updated too.
    const db::ExecResult r = staged.update(
        u"WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND COALESCE(WA_WjData.bTFBZ, 0) = 0"
        " AND COALESCE(WA_WjData.bDCBZ, 0) = 0"_s,
        {grade, month});
    if (!r)
        return r.failure();
    return r.rowsAffected;
}

Result<qint64> InterfaceStore::writePayrollByRow(const QString& grade, int month, const QList<DataColumn>& items,
                                                 const QList<PayrollWrite>& rows)
{
    // SQLite has no round trip to save: a prepared UPDATE per person through
    // the month's index costs less than staging the rows and joining them.
    if (items.isEmpty())
        return qint64(0);
    // The plan's amounts are rounded to their items' decimals and held within
    // their items' lengths: where the columns keep at least those decimals and
    // that many whole digits, the rounding triggers (one per column and row)
    // would change nothing and cost most of the write.
    bool rounded = true;
    // Keyed in lower case, since the declared names may differ in case from the item columns'
    // names.
    QHash<QString, db::ColumnInfo> declared;
    for (const db::ColumnInfo& info : m_db.columns(u"WA_WjData"_s))
        declared.insert(info.name.toLower(), info);
    for (const DataColumn& c : items) {
        if (!c.number)
            continue;
        const auto info = declared.constFind(c.name.toLower());
        // The item's length counts the decimal point: length 12 with 2 decimals leaves 9 whole
        // digits. A column of precision 18 and scale 6 has room for 12, so such an item needs no
        // rounding.
        const int whole = std::max(0, c.length - c.decimals - 1);
        if (info == declared.cend() || !info->isNumeric || info->scale < std::clamp(c.decimals, 0, 6)
            || info->precision <= 0 || info->precision - info->scale < whole)
            rounded = false;
    }
    // The triggers are switched off for the table as a whole, so one number column that is
    // missing, not numeric or too narrow keeps them on for this write.
    std::optional<db::RoundedWrites> skipRounding;
    if (rounded)
        skipRounding.emplace(m_db, u"WA_WjData"_s);
    QStringList sets;
    for (const DataColumn& c : items)
        sets << c.name + u" = ?"_s;
    // Placeholders are counted from 0: the n items first, then grade at n, month at n + 1 and
    // person number at n + 2.
    db::PreparedStatement update(
        m_db, u"UPDATE WA_WjData SET "_s + sets.join(u", "_s) +
                  u" WHERE cWjGradeNum = ? AND iMonth = ? AND cPsn_Num = ? AND COALESCE(bTFBZ, 0) = 0"
                  " AND COALESCE(bDCBZ, 0) = 0"_s);
    if (!update.isValid())
        return update.failure().withMessage(u"WA_WjData"_s);
    const int n = int(items.size());
    // Grade and month are the same for all rows, so they are bound once before the loop; the items
    // and the person number are bound anew for each row.
    update.bindText(n, grade);
    update.bindInt64(n + 1, month);
    qint64 written = 0;
    for (const PayrollWrite& w : rows) {
        for (int c = 0; c < n; ++c) {
            const QVariant& v = w.values.value(c);
            // A missing or null value clears the stored one, as the SET list names every item for
            // every row.
            if (v.isNull() || !v.isValid())
                update.bindNull(c);
            else
                update.bindText(c, v.toString());
        }
        update.bindText(n + 2, w.number);
        const db::ExecResult r = update.exec();
        if (!r)
            return r.failure();
        // A person without a row in the month, or with one of the flags set, adds 0 here and
        // raises no error.
        written += r.rowsAffected;
    }
    return written;
}

// Builds a condition for the rows of the given table whose person has a payroll row in the month
// within the permitted departments. An empty result means that departments sets no limit. The
// table name qualifies cPsn_Num, which would otherwise refer to WA_WjData inside the subquery.
db::BoundSql InterfaceStore::rightsCondition(const QString& table, const QString& grade, int month,
                                             const shell::AuthList& departments)
{
    const shell::BoundCondition depts = departments.condition(shell::AuthColumn::WjDataDept);
    if (depts.isEmpty())
        return {};
    QVariantList values{grade, month};
    values += depts.values;
    return {u"EXISTS (SELECT 1 FROM WA_WjData WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? "
            "AND WA_WjData.cPsn_Num = "_s +
                table + u".cPsn_Num"_s + depts.andClause() + u")"_s,
            values};
}

// Selects rows whose person has a payroll row with neither flag set but none in the permitted
// departments. A person without such a row is not counted as outside. The empty result means that
// nothing lies outside, while whereOf turns an empty condition into the whole table, so callers
// must test for it before using it.
db::BoundSql InterfaceStore::outsideRightsCondition(const QString& table, const QString& grade, int month,
                                                    const shell::AuthList& departments)
{
    const db::BoundSql within = rightsCondition(table, grade, month, departments);
    if (within.isEmpty())
        return {};
    // Grade and month are bound twice, once for each EXISTS, in the order in which the two
    // subqueries stand.
    return {
        u"EXISTS (SELECT 1 FROM WA_WjData WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? "
        "AND WA_WjData.cPsn_Num = "_s +
            table +
            u".cPsn_Num AND COALESCE(WA_WjData.bTFBZ, 0) = 0 AND COALESCE(WA_WjData.bDCBZ, 0) = 0) AND NOT "_s +
            within.sql,
        QVariantList{grade, month} + within.values};
}

} // namespace wj::closing
