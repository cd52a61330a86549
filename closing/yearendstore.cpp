/*
 * Holds the statements of the year-end: which categories lag or are open, how next year's tables
 * are prepared and filled, and how a later run tells whether they were touched since. The static
 * methods work on a connection handed to them; the others run on one connection and reach next
 * year through the qualifier m_next. In a carry the order matters: the columns are prepared first,
 * then the rows are copied, reset and thinned out, and only then are prints and marker written. A
 * rerun goes through changedSinceCarry before anything is emptied. The store opens no transaction
 * of its own, so its caller has to provide one around the writes.
 */
#include "closing/yearendstore.h"

#include "closing/closingstore.h"
#include "closing/interfacestore.h"
#include "platform/db/identifiers.h"
#include "platform/db/rowdigest.h"
#include "platform/db/statement.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/writemarks.h"
#include "shell/monthwrite.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

// Row of WA_account that stands for the account and not for a category, so the queries over
// categories leave it out.
const QString kAccountRow = u"000"_s;
// Left out by lagging and openMonths, yet carried by carryOpenMonths, which excludes the account
// row only.
const QString kSummary = u"998"_s;

// A column of this year as next year gets it: its own type, and an item's
// default where the items subsystem gives one.
db::ColumnDef mirrored(const db::ColumnInfo& c)
{
    const QString type = c.declaredType;
    db::ColumnDef def;
    // The order of the tests decides: identity comes first because such a column may be an integer
    // as well, and smallint and bigint come before the general integer test so that they keep
    // their own type. A numeric column without a known precision gets 18 digits, and a negative
    // scale becomes 0. A type that none of the tests knows becomes Double.
    if (c.identity)
        def = db::ColumnDef::of(c.name, db::ColumnType::Identity);
    else if (c.isNumeric)
        def = db::ColumnDef::amount(c.name, std::max(0, c.scale), c.precision > 0 ? c.precision : 18);
    else if (c.isText)
        def = c.length > 0 ? db::ColumnDef::text(c.name, c.length) : db::ColumnDef::of(c.name, db::ColumnType::LongText);
    else if (type.startsWith(u"smallint"_s))
        def = db::ColumnDef::of(c.name, db::ColumnType::Flag);
    else if (type.startsWith(u"bigint"_s))
        def = db::ColumnDef::of(c.name, db::ColumnType::BigInt);
    else if (c.isInteger)
        def = db::ColumnDef::of(c.name, db::ColumnType::Int);
    else if (type == u"date"_s)
        def = db::ColumnDef::of(c.name, db::ColumnType::Date);
    else if (type.startsWith(u"timestamp"_s) || type.startsWith(u"datetime"_s))
        def = db::ColumnDef::of(c.name, db::ColumnType::DateTime);
    else
        def = db::ColumnDef::of(c.name, db::ColumnType::Double);
    // Only numeric columns that belong to an item get the default; an item's text column stays
    // without one.
    if (c.isNumeric && db::ident::itemIdOfColumn(c.name) > 0)
        def.withDefault(0);
    return def;
}

// bChoice tells a carry without a choice from one whose list of items is empty; cItems alone would
// look the same for both.
db::TableDef markerDef()
{
    return db::TableDef(YearEndStore::markerTable())
        .col(db::ColumnDef::of(u"iFromYear"_s, db::ColumnType::Int).required())
        .col(db::ColumnDef::of(u"bPending"_s, db::ColumnType::Flag).required().withDefault(0))
        .col(db::ColumnDef::of(u"bChoice"_s, db::ColumnType::Flag).required().withDefault(0))
        .col(db::ColumnDef::text(u"cItems"_s, 255))
        .col(db::ColumnDef::of(u"bKeep"_s, db::ColumnType::Flag).required().withDefault(0));
}

// One row for each table a carry wrote. cColumns keeps the columns the digest was made over, so
// that a column added to next year later does not by itself make the table look changed.
db::TableDef printDef()
{
    return db::TableDef(YearEndStore::printTable())
        .col(db::ColumnDef::text(u"cTable"_s, 64).required())
        .col(db::ColumnDef::of(u"cColumns"_s, db::ColumnType::LongText).required())
        .col(db::ColumnDef::of(u"iRows"_s, db::ColumnType::BigInt).required())
        .col(db::ColumnDef::text(u"cDigest"_s, 64).required())
        .col(db::ColumnDef::of(u"cVersions"_s, db::ColumnType::LongText));
}

// Next year's tables a carry never writes: rows there are next year's own work.
const QStringList& neverCarried()
{
    // WA_WjHZB is created in next year by prepareNextYear, but no rows are copied into it, so a
    // row found there was made in next year.
    static const QStringList tables = {u"WA_WjHZB"_s, u"WA_SDS"_s, u"WA_WjFT"_s};
    return tables;
}

// Columns that only say how next year's windows look (WA_account.bBank of
// the account row '000': toolbar captions, 文本标识): no payroll data, so a
// rerun neither compares them nor overwrites next year's choice.
const QString kDisplayTable = u"WA_account"_s;
const QString kDisplayColumn = u"bBank"_s;

// Applied both when a print is written and when it is compared, so that both digests are made over
// the same columns. Other tables keep their list unchanged.
QStringList withoutDisplaySwitches(const QString& table, QStringList columns)
{
    if (table.compare(kDisplayTable, Qt::CaseInsensitive) == 0)
        columns.removeIf([](const QString& c) { return c.compare(kDisplayColumn, Qt::CaseInsensitive) == 0; });
    return columns;
}

// The first column of each row, as text.
Result<QStringList> firstColumn(const Result<db::Rows>& rows)
{
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QList<QVariant>& r : rows.value())
        out << r[0].toString();
    return out;
}

// Whether an amount of column from, already rounded to its own decimals and
// within its precision, needs no rounding in column to: to keeps at least as
// many decimals and as many digits before the point (or rounds nothing).
bool holdsAsRounded(const db::ColumnInfo* from, const db::ColumnInfo& to)
{
    // A target that is not numeric or has no fixed scale does no rounding, whatever comes in.
    if (!to.isNumeric || to.scale < 0)
        return true;
    if (!from)
        return true; // a literal 0, Null or whole number
    if (!from->isNumeric || from->scale < 0 || from->scale > to.scale)
        return false;
    // From 12 digits with 2 decimals into 14 with 2 holds, as 10 digits before the point fit into
    // 12. From 12 with 2 into 12 with 4 does not, as only 8 are left there. A source without a
    // known precision is not accepted for a target that has one.
    return to.precision <= 0 || (from->precision > 0 && from->precision - from->scale <= to.precision - to.scale);
}

} // namespace

// WA_WjData is missing here on purpose: only its open month goes over, by carryOpenMonths, and
// callers that need it in their list append it. WA_State and WA_account are copied whole and then
// reset.
const QStringList& YearEndStore::carriedTables()
{
    static const QStringList tables = {
        u"WA_account"_s,     u"WA_BankName"_s,     u"WA_Grade"_s,       u"WA_WjtblSet"_s,     u"WA_WjItem"_s,
        u"WA_Dept"_s,        u"WA_PsnMsg"_s,       u"WA_Psn"_s,         u"WA_Bank"_s,         u"WA_Bank_Set"_s,
        u"WA_BankPar"_s,     u"WA_BankTop"_s,      u"WA_FilterExpList"_s, u"WA_FilterName"_s, u"WA_Formula"_s,
        u"WA_FT_Sum"_s,      u"WA_FTName"_s,       u"WA_WjBName"_s,     u"WA_WjBItemDept"_s,  u"WA_WjBItemGrd"_s,
        u"WA_WjBItemTitle"_s, u"WA_SDS_p"_s,       u"WA_SDS_SL"_s,      u"WA_SelectMoney"_s,  u"WA_JKSet"_s,
        u"WA_JKItemSet"_s,   u"WA_State"_s,
    };
    return tables;
}

// Works over two connections, reading the columns of current and changing next. It creates what is
// absent and alters no existing column, so a column whose type differs keeps next year's type;
// carryOpenMonths allows for that before it does without rounding. The copies name this year's
// columns in their inserts and would fail on one that next year lacks.
Status YearEndStore::prepareNextYear(db::SuiteDatabase& current, db::SuiteDatabase& next,
                                     const QStringList& interfaceTables)
{
    QStringList tables = carriedTables();
    tables << u"WA_WjData"_s << u"WA_WjHZB"_s << interfaceTables;
    for (const QString& table : tables) {
        // Not every account has all of these tables; one that this year lacks is not created in
        // next year either.
        if (!current.tableExists(table))
            continue;
        const QList<db::ColumnInfo> ours = current.columns(table);
        if (!next.tableExists(table)) {
            db::TableDef def(table);
            for (const db::ColumnInfo& c : ours)
                def.col(mirrored(c));
            if (const db::ExecResult r = next.createTable(def); !r)
                return r.failure().withMessage(table);
            continue;
        }
        // Names are compared in lower case, so a difference in case alone does not add a column
        // twice.
        QSet<QString> theirs;
        for (const db::ColumnInfo& c : next.columns(table))
            theirs.insert(c.name.toLower());
        QList<db::ColumnDef> missing;
        for (const db::ColumnInfo& c : ours) {
            // An identity column is mirrored only with a new table and is not added to one that
            // already exists.
            if (theirs.contains(c.name.toLower()) || c.identity)
                continue;
            // The names go into the statements as plain text without quoting, so one that is not a
            // plain identifier stops the year-end here.
            if (!db::ident::isPlainIdentifier(c.name))
                return Error::invalid(table + u" column "_s + c.name);
            missing << mirrored(c);
        }
        if (const db::ExecResult r = next.addColumns(table, missing); !r)
            return r.failure().withMessage(table);
    }
    for (const db::TableDef& def : {markerDef(), printDef(), db::writemarks::marksDef()})
        if (const db::ExecResult r = next.createTable(def); !r)
            return r;
    return {};
}

// A missing table and an empty one both give a value without a marker; only a failed read is an
// error.
Result<std::optional<CarryMarker>> YearEndStore::readMarker(db::SuiteDatabase& next)
{
    if (!next.tableExists(markerTable()))
        return std::optional<CarryMarker>();
    // The newest year comes first and only that row is used. writeMarker leaves a single row, so
    // the order matters only if there are others.
    const Result<db::Rows> rows =
        next.rows(u"SELECT iFromYear, bPending, bChoice, cItems, bKeep FROM WA_YearCarry ORDER BY iFromYear DESC"_s);
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<CarryMarker>();
    const QList<QVariant>& r = rows->first();
    CarryMarker marker;
    marker.fromYear = r[0].toInt();
    marker.pending = r[1].toInt() != 0;
    if (r[2].toInt() != 0) {
        ClearChoice choice;
        // Reads back the list writeMarker joined: "3,7" gives the items 3 and 7, and an empty list
        // gives a choice without items.
        for (const QString& id : r[3].toString().split(u',', Qt::SkipEmptyParts))
            choice.items << id.toInt();
        choice.keep = r[4].toInt() != 0;
        marker.choice = choice;
    }
    return std::optional<CarryMarker>(marker);
}

// A next year without the table has no payroll rows, which is not an error. One row is enough for
// the answer, so the query is limited to one.
Result<bool> YearEndStore::hasPayrollRows(db::SuiteDatabase& next)
{
    if (!next.tableExists(u"WA_WjData"_s))
        return false;
    return next.exists(next.dialect().limit(u"SELECT 1 FROM WA_WjData"_s, 1));
}

Status YearEndStore::attach(db::SuiteDatabase& current, const QString& file)
{
    // The path is bound as a parameter, so quotes or other special characters in it need no
    // escaping.
    return current.execute(u"ATTACH DATABASE ? AS "_s + sqliteAlias(), {file});
}

// Called from a destructor, where a failure could not be returned to anybody.
void YearEndStore::detach(db::SuiteDatabase& current)
{
    current.executeIgnoringErrors(u"DETACH DATABASE "_s + sqliteAlias());
}

bool YearEndStore::journalInPlace(db::SuiteDatabase& current)
{
    const db::ExecResult r = current.executeIgnoringErrors(u"PRAGMA "_s + sqliteAlias() + u".journal_mode = DELETE"_s);
    return r && current.scalar(u"PRAGMA "_s + sqliteAlias() + u".journal_mode"_s).valueOr().toString()
                    == u"delete"_s;
}

void YearEndStore::journalAhead(db::SuiteDatabase& current)
{
    // A failure is ignored: this setting decides how later writes are journalled and does not
    // touch the rows already committed.
    current.executeIgnoringErrors(u"PRAGMA "_s + sqliteAlias() + u".journal_mode = WAL"_s);
}

// The qualifier is the alias of the attached file on SQLite and the schema on PostgreSQL. It is
// left empty when the store works on one year alone.
YearEndStore::YearEndStore(db::SuiteDatabase& current, QString nextQualifier)
    : m_db(current)
    , m_next(std::move(nextQualifier))
{
}

// Without a category it lists the interfaces of the whole account, with one only those of that
// category, as removeSummaryCategory needs them.
Result<QStringList> YearEndStore::interfaceTables(const QString& category)
{
    if (!m_db.tableExists(u"WA_JKSet"_s))
        return QStringList();
    const Result<db::Rows> rows =
        category.isEmpty() ? m_db.rows(u"SELECT cJK_id FROM WA_JKSet ORDER BY cJK_id"_s)
                           : m_db.rows(u"SELECT cJK_id FROM WA_JKSet WHERE cWjGradeNum = ? ORDER BY cJK_id"_s,
                                       {category});
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QList<QVariant>& r : rows.value()) {
        const QString table = InterfaceStore::dataTable(r[0].toString());
        // A row in WA_JKSet does not prove that its data table exists; entries without a table are
        // left out, so callers can copy or drop what they get.
        if (!table.isEmpty() && m_db.tableExists(table))
            out << table;
    }
    return out;
}

// A category lags while its last closed month is below 11: 10 lags, 11 does not, and a Null counts
// as 0 and lags. With single set only category '001' is looked at.
Result<QStringList> YearEndStore::lagging(bool single)
{
    const Result<db::Rows> rows =
        single ? m_db.rows(u"SELECT cWjGradeNum FROM WA_account WHERE cWjGradeNum = ? "
                           "AND COALESCE(iLastMonth, 0) < 11"_s,
                           {u"001"_s})
               : m_db.rows(u"SELECT cWjGradeNum FROM WA_account WHERE cWjGradeNum <> ? AND cWjGradeNum <> ? "
                           "AND COALESCE(iLastMonth, 0) < 11 ORDER BY cWjGradeNum"_s,
                           {kAccountRow, kSummary});
    return firstColumn(rows);
}

// Picks the same categories as lagging does, so those that passed that test are the ones vouched
// for. The open month is the last closed one plus 1: 11 gives 12.
Result<QList<std::pair<QString, int>>> YearEndStore::openMonths(bool single)
{
    const Result<db::Rows> rows =
        single ? m_db.rows(u"SELECT cWjGradeNum, COALESCE(iLastMonth, 0) FROM WA_account WHERE cWjGradeNum = ?"_s,
                           {u"001"_s})
               : m_db.rows(u"SELECT cWjGradeNum, COALESCE(iLastMonth, 0) FROM WA_account WHERE cWjGradeNum <> ? "
                           "AND cWjGradeNum <> ? ORDER BY cWjGradeNum"_s,
                           {kAccountRow, kSummary});
    if (!rows.ok())
        return rows.error();
    QList<std::pair<QString, int>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString(), r[1].toInt() + 1});
    return out;
}

Result<QStringList> YearEndStore::columnNames(const QString& table)
{
    QStringList out;
    for (const db::ColumnInfo& c : m_db.columns(table)) {
        // The names are joined into statements as they stand, so a single unusual one fails the
        // whole list.
        if (!db::ident::isPlainIdentifier(c.name))
            return Error::invalid(table + u" column "_s + c.name);
        out << c.name;
    }
    // A table without columns means it could not be read; an empty list must not reach an insert.
    if (out.isEmpty())
        return m_db.lastFailure().withMessage(table);
    return out;
}

// Replaces next year's rows of one table with this year's. Columns are listed by name on both
// sides, so the two years may hold them in a different order, and one that only next year has
// takes its default.
Status YearEndStore::copyTable(const QString& table)
{
    if (!db::ident::isPlainIdentifier(table))
        return Error::invalid(u"table "_s + table);
    const Result<QStringList> columns = columnNames(table);
    if (!columns.ok())
        return columns.error();
    // The account row's display switch as next year left it, when a rerun replaces the row.
    std::optional<QVariant> display;
    // Has to be read before emptyNext deletes the account row that holds it. On a first run there
    // is no earlier choice to preserve, and this year's value goes over with the row.
    if (m_rerun)
        if (table.compare(kDisplayTable, Qt::CaseInsensitive) == 0
            && columns->contains(kDisplayColumn, Qt::CaseInsensitive)) {
            const Result<db::Rows> rows = m_db.rows(u"SELECT "_s + kDisplayColumn + u" FROM "_s + next(table)
                                                        + u" WHERE cWjGradeNum = ?"_s,
                                                    {kAccountRow});
            if (!rows.ok())
                return rows.error().withMessage(table);
            if (!rows->isEmpty())
                display = rows->first().value(0);
        }
    if (Status s = emptyNext(table, columns.value()); !s.ok())
        return s;
    const QString list = columns->join(u", "_s);
    // The same condition limits the delete in emptyNext and the select here: where next year's
    // '998' rows stay, none are copied beside them. Its one placeholder is bound only when the
    // condition is there.
    const QString kept = notSummary(columns.value());
    if (const db::ExecResult r = m_db.execute(u"INSERT INTO "_s + next(table) + u" ("_s + list + u") SELECT "_s + list
                                                  + u" FROM "_s + table + (kept.isEmpty() ? QString() : u" WHERE "_s + kept),
                                              kept.isEmpty() ? QVariantList() : QVariantList{kSummary});
        !r)
        return r.failure().withMessage(table);
    // Puts the preserved value over the one just copied from this year.
    if (display)
        if (const db::ExecResult r = m_db.execute(u"UPDATE "_s + next(table) + u" SET "_s + kDisplayColumn
                                                      + u" = ? WHERE cWjGradeNum = ?"_s,
                                                  {*display, kAccountRow});
            !r)
            return r.failure().withMessage(table);
    return {};
}

// Builds one INSERT with a SELECT in which each column gets its source, and runs it for each
// category with that category's open month. Along the way it finds out whether next year's columns
// take the values without rounding. Called after prepareNextYear, so that next year has each
// column named here.
Status YearEndStore::carryOpenMonths(int year, int accMonth, const QList<ClearItem>& cleared,
                                     const QList<db::ColumnInfo>& nextColumns)
{
    const Result<QStringList> columns = columnNames(u"WA_WjData"_s);
    if (!columns.ok())
        return columns.error();
    QHash<QString, db::ColumnInfo> ours;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
        ours.insert(c.name.toLower(), c);
    QHash<QString, db::ColumnInfo> theirs;
    for (const db::ColumnInfo& c : nextColumns)
        theirs.insert(c.name.toLower(), c);
    // Item 4 of the month being carried becomes item 5 of month 1, while items 4 and 6 start at 0.
    // If this year has no column for item 4, item 5 is copied from itself.
    const QString ofMonth = db::ident::itemColumn(4);
    const bool hasOfMonth = columns->contains(ofMonth, Qt::CaseInsensitive);
    // Cleared as the rows go in: rewriting every row of next year afterwards
    // would write the month twice.
    QHash<QString, QString> clearedTo;
    // The values are literals put into the SELECT: 0 for a number, NULL for any other item.
    for (const ClearItem& item : cleared)
        if (item.id > 0)
            clearedTo.insert(db::ident::itemColumn(item.id).toLower(), item.number ? u"0"_s : u"NULL"_s);
    QStringList sources;
    // Bound in the order of the question marks in sources, which stand in the statement before
    // those for category and month.
    QVariantList params;
    // Starts false when next year's columns could not be listed, so rounding is given up only when
    // it was shown to be needless.
    bool rounded = !theirs.isEmpty();
    for (const QString& c : columns.value()) {
        const QString name = c.toLower();
        QString from; // the column of this year the value comes from, if any
        if (name == u"imonth"_s || name == u"iyear"_s || name == u"iaccmonth"_s) {
            sources << u"CAST(? AS INTEGER)"_s;
            // For a carry into 2025 with accMonth 1 the rows get iMonth 1, iYear 2025 and
            // iAccMonth 1, whatever month they came from.
            params << (name == u"imonth"_s ? 1 : name == u"iyear"_s ? year : accMonth);
        } else if (clearedTo.contains(name)) {
            // Tested before the branches for items 4, 5 and 6, so a cleared item would win over
            // them; the carry has already taken the small-change items out of the list.
            sources << clearedTo.value(name);
        } else if (name == db::ident::itemColumn(5).toLower() && hasOfMonth) {
            sources << ofMonth;
            from = ofMonth.toLower();
        } else if (name == ofMonth.toLower() || name == db::ident::itemColumn(6).toLower()) {
            sources << u"0"_s;
        } else {
            sources << c;
            from = name;
        }
        const auto to = theirs.constFind(name);
        const auto source = ours.constFind(from);
        // A column that is unknown on either side cannot be judged, and one such column is enough
        // to leave the rounding on for the whole table.
        if (to == theirs.cend() || (!from.isEmpty() && source == ours.cend()))
            rounded = false;
        else
            rounded = rounded && holdsAsRounded(from.isEmpty() ? nullptr : &*source, *to);
        // What remains in theirs after the loop are the columns that only next year has.
        theirs.remove(name);
    }
    // A column next year adds takes its default, which its trigger may round.
    for (const db::ColumnInfo& c : std::as_const(theirs))
        rounded = rounded && !(c.isNumeric && c.scale >= 0);
    // '998' is included here, unlike in lagging and openMonths, so the summary category's rows go
    // over before it is removed from this year.
    const Result<db::Rows> categories =
        m_db.rows(u"SELECT cWjGradeNum, iLastMonth FROM WA_account WHERE cWjGradeNum <> ? ORDER BY cWjGradeNum"_s,
                  {kAccountRow});
    if (!categories.ok())
        return categories.error();
    if (Status s = emptyNext(u"WA_WjData"_s, columns.value()); !s.ok())
        return s;
    // Each value comes rounded to this year's column, and next year's holds
    // it as it is: the triggers, per row and amount column, would round
    // nothing and cost most of the copy. As the month-end's copy does.
    std::optional<db::RoundedWrites> guard;
    // Only for the attached file of SQLite. The guard lives until the method returns and so covers
    // the inserts of all categories.
    if (rounded && m_db.isSqlite() && m_next == sqliteAlias())
        guard.emplace(m_db, u"WA_WjData"_s, m_next);
    // A category at a time, so that its open month is read through the
    // (category, month) index rather than by a scan of the whole year.
    const QString insert = u"INSERT INTO "_s + next(u"WA_WjData"_s) + u" ("_s + columns->join(u", "_s) + u") SELECT "_s
                           + sources.join(u", "_s) + u" FROM WA_WjData WHERE cWjGradeNum = ? AND "_s
                           + oneMonthOfYear(m_db);
    qint64 carried = 0;
    for (const QList<QVariant>& category : categories.value()) {
        // Null means that the category has no last closed month, so there is no open month to take
        // from it. This differs from lagging, where Null is read as 0.
        if (category[1].isNull())
            continue;
        // A category with iLastMonth 11 has its rows of month 12 read and written as month 1.
        const db::ExecResult r = m_db.execute(insert, params + QVariantList{category[0], category[1].toInt() + 1});
        if (!r)
            return r.failure().withMessage(u"WA_WjData "_s + category[0].toString());
        carried += r.rowsAffected;
    }
    // Next year's tables are new: the server's upkeep analyses them soon, and
    // next year's first calculation gathers what it still finds missing
    // (db::analyseBeforeRead), neither in the operator's wait.
    return {};
}

Status YearEndStore::dropTransferred()
{
    // The persons go first, because they are found through the flagged rows in WA_WjData; once
    // those are deleted nobody would match. Category, number and name must all agree, so a
    // namesake or the same number in another category stays.
    if (const db::ExecResult r = m_db.execute(
            u"DELETE FROM "_s + next(u"WA_Psn"_s) + u" AS p WHERE EXISTS (SELECT 1 FROM "_s + next(u"WA_WjData"_s)
            + u" d WHERE COALESCE(d.bDCBZ, 0) <> 0 AND d.cWjGradeNum = p.cWjGradeNum AND d.cPsn_Num = p.cPsn_Num "
              "AND d.cPsn_Name = p.cPsn_Name)"_s);
        !r)
        return r;
    // A Null flag counts as 0, so such rows are kept.
    return m_db.execute(u"DELETE FROM "_s + next(u"WA_WjData"_s) + u" WHERE COALESCE(bDCBZ, 0) <> 0"_s);
}

// Touches every row of both tables, the account row and '998' included. iLastMonth 0 makes month 1
// the open month, the month under which carryOpenMonths stores the rows.
Status YearEndStore::resetNextYearStates(int year)
{
    if (const db::ExecResult r = m_db.execute(u"UPDATE "_s + next(u"WA_State"_s) + u" SET bCalBZ = 0, bSumBZ = 0"_s);
        !r)
        return r;
    return m_db.execute(u"UPDATE "_s + next(u"WA_account"_s) + u" SET iLastMonth = 0, iLastYear = ?"_s, {year});
}

// The rows were copied with their ids, which does not move PostgreSQL's sequences; without this
// the next insert in next year could get an id already in use. SQLite needs nothing here.
Status YearEndStore::advanceIdentities(const QStringList& tables)
{
    if (m_db.isSqlite())
        return {};
    for (const QString& table : tables) {
        for (const db::ColumnInfo& c : m_db.columns(table)) {
            if (!c.identity || !db::ident::isPlainIdentifier(c.name))
                continue;
            const QString qualified = next(table);
            // With a greatest id of 57 the next one is 58. In an empty table the sequence is set
            // to 1 and marked as not yet used, so the first id is 1.
            const Result<QVariant> r = m_db.scalar(
                u"SELECT setval(pg_get_serial_sequence(?, ?), coalesce((SELECT max(%1) FROM %2), 1), "
                "(SELECT max(%1) FROM %2) IS NOT NULL)"_s.arg(c.name, qualified),
                {qualified.toLower(), c.name.toLower()});
            if (!r.ok())
                return r.error().withMessage(table);
        }
    }
    return {};
}

Status YearEndStore::writeMarker(const CarryMarker& marker)
{
    // Emptied without a condition, so that one marker remains however often the year-end is run.
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM "_s + next(markerTable())); !r)
        return r;
    QStringList ids;
    if (marker.choice)
        for (int id : marker.choice->items)
            ids << QString::number(id);
    // A choice of the items 3 and 7 is stored as bChoice 1 and cItems "3,7"; without a choice
    // bChoice is 0 and the list is empty. readMarker takes it apart again.
    return m_db.execute(u"INSERT INTO "_s + next(markerTable())
                            + u" (iFromYear, bPending, bChoice, cItems, bKeep) VALUES (?, ?, ?, ?, ?)"_s,
                        {marker.fromYear, marker.pending ? 1 : 0, marker.choice ? 1 : 0, ids.join(u','),
                         marker.choice && marker.choice->keep ? 1 : 0});
}

QString YearEndStore::notSummary(const QStringList& columns) const
{
    // An empty result means no restriction, either because '998' is to be replaced like the rest
    // or because the table has no category column. Callers bind the category number only when the
    // text is not empty.
    if (!m_keepSummary || !columns.contains(u"cWjGradeNum"_s, Qt::CaseInsensitive))
        return {};
    // Null is named expressly: in SQL a Null compared with <> is not true, and rows without a
    // category would be neither deleted nor copied.
    return u"(cWjGradeNum IS NULL OR cWjGradeNum <> ?)"_s;
}

// Uses the same condition as the insert in copyTable, so the rows it leaves are those the copy
// does not bring.
Status YearEndStore::emptyNext(const QString& table, const QStringList& columns)
{
    const QString kept = notSummary(columns);
    if (const db::ExecResult r = kept.isEmpty() ? m_db.execute(u"DELETE FROM "_s + next(table))
                                                : m_db.execute(u"DELETE FROM "_s + next(table) + u" WHERE "_s + kept,
                                                               {kSummary});
        !r)
        return r.failure().withMessage(table);
    return {};
}

Result<bool> YearEndStore::hasSummaryCategory()
{
    // Asks this year's table, as it has no qualifier. The carry passes the opposite on to
    // keepSummaryCategory.
    return m_db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum = ?"_s, {kSummary});
}

// Without a qualifier the connection is next year's own and lists its tables itself. SQLite
// answers for an attached file from that file's sqlite_master, PostgreSQL from the information
// schema, compared in lower case because unquoted schema names are stored that way.
Result<QStringList> YearEndStore::nextTables()
{
    if (m_next.isEmpty())
        return m_db.tables();
    const Result<db::Rows> rows =
        m_db.isSqlite()
            ? m_db.rows(u"SELECT name FROM "_s + next(u"sqlite_master"_s) + u" WHERE type = 'table'"_s)
            : m_db.rows(u"SELECT table_name FROM information_schema.tables WHERE lower(table_schema) = lower(?)"_s,
                        {m_next});
    return firstColumn(rows);
}

// Records for each table the number of rows, their digest and their version stamps, as
// changedSinceCarry will compare them. The prints of an earlier carry are removed first, so a
// table no longer carried leaves none behind.
Status YearEndStore::writePrint(const QStringList& tables)
{
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM "_s + next(printTable())); !r)
        return r;
    const QString insert =
        u"INSERT INTO "_s + next(printTable()) + u" (cTable, cColumns, iRows, cDigest, cVersions) VALUES (?, ?, ?, ?, ?)"_s;
    for (const QString& table : tables) {
        // The names come from this year's table, so a column that exists only in next year is not
        // part of the digest.
        const Result<QStringList> all = columnNames(table);
        if (!all.ok())
            return all.error();
        const QStringList columns = withoutDisplaySwitches(table, all.value());
        const Result<db::TableDigest> digest = db::tableDigest(m_db, next(table), columns);
        if (!digest.ok())
            return digest.error();
        const Result<QString> versions = rowVersions(table);
        if (!versions.ok())
            return versions.error();
        if (const db::ExecResult r = m_db.execute(
                insert, {table, columns.join(u','), digest->rows, digest->digest, versions.value()});
            !r)
            return r.failure().withMessage(table);
    }
    // Armed last, after the carry's writes to these tables, so that a mark found later stands for
    // a write made after the carry.
    return db::writemarks::arm(m_db, m_next, tables);
}

Status YearEndStore::disarm(const QStringList& tables)
{
    return db::writemarks::disarm(m_db, m_next, tables);
}

// PostgreSQL stamps every row it writes with the writing transaction (xmin),
// and never hands a transaction's number to another while the rows are kept.
// Rows all stamped by the carry, as many as it left, are the rows it wrote:
// the check then needs no digest, which would read every value. A table
// restored from a dump is stamped anew and falls back to its digest.
Result<QString> YearEndStore::rowVersions(const QString& table)
{
    // SQLite has no such stamp; the empty text sends the comparison to the digest.
    if (m_db.isSqlite())
        return QString();
    // One more than the limit is read, only to learn whether there are more. A carry's rows
    // normally share a stamp or a few; '998' rows kept from an earlier carry bring others. Beyond
    // 20 no list is stored and the digest decides.
    constexpr int most = 20;
    const Result<db::Rows> rows = m_db.rows(u"SELECT xmin::text FROM "_s + next(table) + u" GROUP BY xmin::text LIMIT "_s
                                            + QString::number(most + 1));
    if (!rows.ok())
        return rows.error().withMessage(table);
    if (rows->size() > most)
        return QString();
    QStringList versions;
    for (const QList<QVariant>& r : rows.value())
        versions << r[0].toString();
    versions.sort();
    return versions.join(u',');
}

// False does not mean changed, only that the stamps cannot prove the rows untouched; the caller
// then compares the digest. An empty list counts as proof only for a table left without rows.
Result<bool> YearEndStore::sameVersions(const QString& table, qint64 rows, const QString& versions)
{
    if (m_db.isSqlite() || (versions.isEmpty() && rows > 0))
        return false;
    const Result<db::Rows> found =
        m_db.rows(u"SELECT count(*), count(*) FILTER (WHERE NOT (xmin::text = ANY (string_to_array(?, ',')))) FROM "_s
                      + next(table),
                  {versions});
    if (!found.ok())
        return found.error().withMessage(table);
    // Both numbers are needed. A changed or added row shows by its foreign stamp, but a deleted
    // one leaves nothing to see: of 120 rows carried, 119 with the right stamp still mean a
    // change.
    return !found->isEmpty() && found->first()[0].toLongLong() == rows && found->first()[1].toLongLong() == 0;
}

// Returns the name of the first table that differs, or an empty text when next year is as the
// carry left it. Carried tables are compared with their prints; tables no carry fills must hold no
// rows. It runs once without a transaction before the questions and once inside the carry, where
// the answer is binding.
Result<QString> YearEndStore::changedSinceCarry()
{
    const Result<QStringList> tables = nextTables();
    if (!tables.ok())
        return tables.error();
    QStringList payroll; // next year's tables of the module, and its ledger's vouchers
    for (const QString& table : tables.value())
        if ((table.startsWith(u"WA_"_s, Qt::CaseInsensitive) || table.compare(u"GL_accvouch"_s, Qt::CaseInsensitive) == 0)
            && db::ident::isPlainIdentifier(table))
            payroll << table;
    // PostgreSQL reads each statement as of its start: without the lock a
    // workstation writing next year between this check and the carry's
    // deletes would lose its rows all the same.
    if (!m_db.isSqlite() && m_db.transactionDepth() > 0 && !payroll.isEmpty()) {
        // Next year's category rows and open months' marks first, as its
        // writers take them: one that holds them is waited for before any
        // table is, and none is left halfway, waiting on a table held here.
        const auto has = [&](const QString& table) { return payroll.contains(table, Qt::CaseInsensitive); };
        if (has(u"WA_account"_s) && has(u"WA_State"_s))
            if (Status held = shell::holdOpenMonths(m_db, m_next); !held.ok())
                return held.error();
        QStringList held;
        for (const QString& table : std::as_const(payroll))
            held << next(table);
        // This mode lets others go on reading but makes their writes wait until the carry's
        // transaction ends. All tables are named in one statement, so the comparison starts with
        // the whole set held.
        if (const db::ExecResult r =
                m_db.execute(u"LOCK TABLE "_s + held.join(u", "_s) + u" IN SHARE ROW EXCLUSIVE MODE"_s);
            !r)
            return r.failure();
    }
    const Result<db::Rows> prints =
        m_db.rows(u"SELECT cTable, cColumns, iRows, cDigest, cVersions FROM "_s + next(printTable())
                  + u" ORDER BY cTable"_s);
    if (!prints.ok())
        return prints.error();
    // Without prints nothing can be shown to be unchanged, so the table of prints itself is named
    // and the rerun is refused.
    if (prints->isEmpty())
        return printTable();
    QStringList printedTables;
    for (const QList<QVariant>& p : prints.value())
        printedTables << p[0].toString();
    const Result<QSet<QString>> written = db::writemarks::written(m_db, m_next, printedTables);
    if (!written.ok())
        return written.error();
    QSet<QString> printed;
    for (const QList<QVariant>& p : prints.value()) {
        const QString table = p[0].toString();
        printed.insert(table.toLower());
        // The comparison goes from cheap to costly: a table without a write mark is passed over
        // unread, then the row stamps are tried, and only what is still open has its values read
        // for the digest. The name was noted in printed before this, so a skipped table still
        // counts as printed below.
        if (!written->contains(table.toLower()))
            continue;
        const Result<bool> untouched = sameVersions(table, p[2].toLongLong(), p[4].toString());
        if (!untouched.ok())
            return untouched.error();
        if (untouched.value())
            continue;
        // A print of an older carry may name a display switch still.
        const Result<db::TableDigest> now = db::tableDigest(
            m_db, next(table), withoutDisplaySwitches(table, p[1].toString().split(u',', Qt::SkipEmptyParts)));
        if (!now.ok())
            return now.error();
        // Number of rows and digest both have to agree with the print.
        if (now.value() != db::TableDigest{p[2].toLongLong(), p[3].toString()})
            return table;
    }
    for (const QString& table : std::as_const(payroll)) {
        const bool vouchers = table.compare(u"GL_accvouch"_s, Qt::CaseInsensitive) == 0;
        // An interface's data table that has a print was compared above. One without a print was
        // not written by the carry, so a row in it belongs to next year.
        const bool own = neverCarried().contains(table, Qt::CaseInsensitive)
                         || (table.startsWith(u"WA_JKData"_s, Qt::CaseInsensitive) && !printed.contains(table.toLower()));
        if (!own && !vouchers)
            continue;
        // The ledger's vouchers also come from other modules; only those entered under 'WA' speak
        // against a rerun.
        const QString rows = u"SELECT 1 FROM "_s + next(table) + (vouchers ? u" WHERE coutsysname = 'WA'"_s : QString());
        const Result<bool> found = m_db.exists(m_db.dialect().limit(rows, 1));
        if (!found.ok())
            return found.error().withMessage(table);
        if (found.value())
            return table;
    }
    return QString();
}

// Only clears the flag and keeps the row, so that later runs still recognise next year as carried
// from this one.
Status YearEndStore::markerDone(int fromYear)
{
    return m_db.execute(u"UPDATE "_s + next(markerTable()) + u" SET bPending = 0 WHERE iFromYear = ?"_s, {fromYear});
}

Status YearEndStore::removeSummaryCategory()
{
    // Looked up first, because the tables are found through the WA_JKSet rows of '998', which the
    // loop below deletes. In the other order they would stay behind with nothing pointing to them.
    const Result<QStringList> interfaces = interfaceTables(kSummary);
    if (!interfaces.ok())
        return interfaces.error();
    for (const QString& table : interfaces.value())
        if (const db::ExecResult r = m_db.dropTable(table); !r)
            return r.failure().withMessage(table);
    // Works from the tables that exist and not from a fixed list: each one whose name starts with
    // wa and that has a category column loses its '998' rows. Run a second time it finds nothing
    // left to delete, which lets finishCurrentYear repeat it.
    for (const QString& table : m_db.tables()) {
        if (!table.startsWith(u"wa"_s, Qt::CaseInsensitive) || !db::ident::isPlainIdentifier(table)
            || !m_db.columnExists(table, u"cWjGradeNum"_s))
            continue;
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM "_s + table + u" WHERE cWjGradeNum = ?"_s, {kSummary});
            !r)
            return r.failure().withMessage(table);
    }
    return {};
}

} // namespace wj::closing
