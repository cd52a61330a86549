/*
 * Holds the SQL for copying persons between payroll categories: the lists to choose from, the
 * source persons, the open category's state and the write. persons() returns each person as two
 * value lists whose positions follow psnColumns and kMonthColumns, and write() relies on the same
 * positions. target() reads what the decisions depend on; write() takes the plan made from it, has
 * it confirmed by a callback inside the month's transaction, and only then changes the tables. A
 * RowConflict from write() tells the caller that the tables moved on and the plan has to be made
 * again.
 */
#include "personnel/psncopystore.h"

#include "platform/core/log.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/statement.h"
#include "platform/db/stagedrows.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "shell/monthstatistics.h"
#include "shell/statustexts.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is relied on: number and name come first as the keys of the overwrite, write() updates
// everything from position 2 on, and PsnCopy::plan reads the department at position 2. persons()
// selects the columns in this order too.
const QStringList kMonthColumns{u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s, u"iPsnGrd_id"_s, u"iYear"_s,
                                u"iMonth"_s,   u"iAccMonth"_s, u"bDCBZ"_s,     u"bTFBZ"_s,      u"cPreDeptNum"_s};

QString marks(qsizetype n)
{
    return n <= 0 ? QString() : u"?"_s + u", ?"_s.repeated(n - 1);
}

// The columns a copy condition may name.
std::optional<db::ConditionColumn> copyColumn(const QString& column)
{
    if (column == u"WA_psn.cDept_num"_s)
        return db::ConditionColumn{column, db::ConditionColumn::Type::Text};
    if (column == u"WA_psn.iPsnGrd_id"_s)
        return db::ConditionColumn{column, db::ConditionColumn::Type::Number};
    if (column.startsWith(u"WA_psn."_s)) {
        // mid(7) cuts off the "WA_psn." prefix. The column is then spelled anew from the field's
        // number, so the text of the condition does not itself enter the SQL; a name that yields 0
        // is refused.
        if (const int n = db::ident::extraFieldOfColumn(column.mid(7)))
            return db::ConditionColumn{u"WA_psn."_s + db::ident::extraFieldColumn(n), db::ConditionColumn::Type::Text};
    }
    return std::nullopt;
}

} // namespace

// Offers the categories other than the open one whose iLastMonth lies before the given month: for
// month 5, a category with 4 is listed and one with 5 is not. A Null iLastMonth reads as 0 and is
// therefore listed for months from 1 on.
Result<QList<CopySource>> PsnCopyStore::sources(const QString& open, int month)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cWjGradeNum, cWjGradeName, iLastMonth FROM WA_account WHERE cWjGradeNum <> ? ORDER BY cWjGradeNum"_s,
        {open});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_account"_s);
    QList<CopySource> out;
    for (const QList<QVariant>& r : rows.value()) {
        if (r[0].toString() == u"000"_s || r[2].toInt() >= month)
            continue;
        out << CopySource{r[0].toString(), r[1].toString()};
    }
    return out;
}

// The inner join drops codes of the category that have no row in Department. PsnCopy::run narrows
// the result to the operator's rights, which are not applied here.
Result<QList<QPair<QString, QString>>> PsnCopyStore::leafDepartments(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT Department.cDepCode, Department.cDepName FROM WA_Dept INNER JOIN Department"
        " ON Department.cDepCode = WA_Dept.cDept_Num WHERE WA_Dept.cWjGradeNum = ? AND Department.bDepEnd = 1"
        " ORDER BY Department.cDepCode"_s,
        {category});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"the category's departments"_s);
    QList<QPair<QString, QString>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

// Expects the id in the first column and the name in the second. The statement is run without
// bound values, so callers pass fixed text only.
Result<QList<QPair<int, QString>>> PsnCopyStore::idNames(const QString& sql, const QString& what)
{
    const Result<db::Rows> rows = m_db.rows(sql);
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), what);
    QList<QPair<int, QString>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

Result<QList<QPair<int, QString>>> PsnCopyStore::grades()
{
    return idNames(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s, u"WA_grade"_s);
}

Result<QList<QPair<int, QString>>> PsnCopyStore::extraFields()
{
    return idNames(u"SELECT iNum, cMsgName FROM WA_PsnMsg ORDER BY iOrder, iNum"_s, u"WA_PsnMsg"_s);
}

// Grouping leaves one row per distinct length, so two rows mean that the lengths differ. One row,
// or none when neither category is found, counts as the same length.
Result<bool> PsnCopyStore::sameNumberLength(const QString& open, const QString& source)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iPsn_len FROM WA_account WHERE cWjGradeNum = ? OR cWjGradeNum = ? GROUP BY iPsn_len"_s,
        {open, source});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_account"_s);
    return rows.value().size() < 2;
}

Result<QList<CopyPerson>> PsnCopyStore::persons(const CopyCondition& condition, int month,
                                               const shell::AuthList& rights)
{
    // where may hold the default code of an unknown name, so it must not be evaluated in this
    // case.
    if (condition.matchesNone)
        return QList<CopyPerson>{};
    // The columns are taken from the database, so additional fields are copied without being
    // listed here. Identity columns are left out because the target assigns its own values, and
    // only plain identifiers pass because the names go into the SQL as text.
    QStringList psnColumns;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_psn"_s))
        if (!c.identity && db::ident::isPlainIdentifier(c.name))
            psnColumns << c.name;
    if (psnColumns.isEmpty())
        return logged(lcPersonnel(), Error::database(u"WA_psn has no columns"_s), u"WA_psn"_s);

    // The select list is WA_psn's columns, then kMonthColumns, then the department's name; the
    // loop at the end cuts each row apart by these positions.
    QString sql = u"SELECT "_s;
    for (const QString& c : psnColumns)
        sql += u"WA_psn."_s + c + u", "_s;
    for (const QString& c : kMonthColumns)
        sql += u"WA_WjData."_s + c + u", "_s;
    // The month row must carry the same department as the file, or the person is not found. The
    // department's name is only joined on the left, so a code without a Department row keeps the
    // person, with an empty name.
    sql += u"Department.cDepName FROM WA_psn INNER JOIN WA_WjData ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num"
           " AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum"
           " AND WA_WjData.cDept_Num = WA_psn.cDept_num"
           " LEFT JOIN Department ON Department.cDepCode = WA_WjData.cDept_Num"
           " WHERE (WA_WjData.bDCBZ IS NULL OR WA_WjData.bDCBZ <> 1) AND WA_WjData.iMonth = ?"
           " AND WA_psn.cWjGradeNum = ?"_s;
    // The values must follow the order of the placeholders: month and source category, then the
    // copy's condition, then the operator's rights.
    QVariantList values{month, condition.source};
    const Result<db::BoundSql> where = db::resolveCondition(condition.where, copyColumn);
    if (!where.ok())
        return logged(lcPersonnel(), where.error(), u"the copy's condition"_s);
    // The parentheses keep an OR in the condition from reaching past the month, category and
    // rights tests around it.
    if (!where->isEmpty()) {
        sql += u" AND ("_s + where->sql + u')';
        values += where->values;
    }
    const shell::BoundCondition allowed = rights.condition(shell::AuthColumn::WjDataDept);
    sql += allowed.andClause() + u" ORDER BY WA_WjData.cPsn_Num"_s;
    values += allowed.values;
    // The source's whole month joined to its file: a category just filled by
    // an import or a copy has no statistics yet, and reckoned at a person its
    // month would be read again for every person.
    shell::freshenMonthStatistics(m_db, condition.source, month);
    const db::LinearJoins linear(m_db);
    const Result<db::Rows> rows = m_db.rows(sql, values);
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"the persons to copy"_s);
    QList<CopyPerson> out;
    for (const QList<QVariant>& r : rows.value()) {
        CopyPerson p;
        p.psnColumns = psnColumns;
        // With 30 columns in psnColumns, positions 0 to 29 go to psn, 30 to 39 to month, and 40 is
        // the department's name.
        p.psn = r.mid(0, psnColumns.size());
        p.month = r.mid(psnColumns.size(), kMonthColumns.size());
        p.deptName = r.value(psnColumns.size() + kMonthColumns.size()).toString();
        out << p;
    }
    return out;
}

// The separator keeps different pairs apart: without it, number 12 with name 3A and number 123
// with name A would give the same key. target() and PsnCopy::plan must both build their keys here
// for the lookups to match.
QString copyKey(const QString& number, const QString& name)
{
    return number + QChar(0x1f) + name;
}

// Reads everything PsnCopy::plan decides on. The reads are chained through s: after a failure the
// following ones are skipped and that error is returned, so a caller does not get a half-filled
// target. It is called once before the write and again inside its transaction.
Result<CopyTarget> PsnCopyStore::target(const QString& category, int month, const QStringList& numbers)
{
    // The category's persons are read, and then written over, through plans on these statistics.
    shell::freshenMonthStatistics(m_db, category, month);
    CopyTarget out;
    // The numbers' rows only: a hundred thousand of them go in as one key table.
    db::ConditionKeys keys(m_db);
    // The resolver accepts whatever column it is given, which is enough here because the condition
    // names only cPsn_Num.
    const Result<db::BoundSql> ofNumbers =
        keys.resolve(db::Condition::in(u"cPsn_Num"_s, numbers), [](const QString& column) {
            return std::optional<db::ConditionColumn>(db::ConditionColumn{column, db::ConditionColumn::Type::Text});
        });
    if (!ofNumbers.ok())
        return logged(lcPersonnel(), ofNumbers.error(), u"the numbers copied"_s);
    // Added to several statements below. cPsn_Num stands without a table name, which works because
    // each of them reads a single table.
    const QString numbered = u" AND "_s + ofNumbers->sql;
    // Every read below tests the category's rows against the key table.
    const db::LinearJoins linear(m_db);
    // Hands each row to the callback as it is read instead of collecting the whole result first.
    const auto read = [&](const QString& sql, const QVariantList& values, const QString& what,
                          const std::function<void(const QList<QVariant>&)>& row) -> Status {
        db::RowReader rows(m_db, sql, values);
        while (rows.isValid() && rows.next()) {
            QList<QVariant> r;
            for (int i = 0; i < rows.columnCount(); ++i)
                r << rows.value(i);
            row(r);
        }
        // next() also ends the loop when reading fails, so the error has to be tested afterwards;
        // otherwise a broken read would pass for a short result.
        if (!rows.isValid() || !rows.error().isEmpty())
            return logged(lcPersonnel(), rows.failure(), what);
        return {};
    };
    // The category comes first because numbered is appended after the category test in the
    // statements that use this list.
    const QVariantList inCategory = QVariantList{category} + ofNumbers->values;

    Status s = read(u"SELECT cPsn_Num, cPsn_Name, cDept_num, i_id, cAccount FROM WA_psn WHERE cWjGradeNum = ?"_s
                        + numbered,
                    inCategory, u"WA_psn"_s, [&](const QList<QVariant>& r) {
                        out.entries[r[0].toString()].append({r[1].toString(), r[2].toString(), r[3], r[4]});
                    });
    if (s.ok())
        s = read(u"SELECT cPsn_Num, cPsn_Name, cDept_Num FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s
                     + numbered,
                 QVariantList{category, month} + ofNumbers->values, u"WA_WjData"_s, [&](const QList<QVariant>& r) {
                     out.monthRows[r[0].toString()].append({r[1].toString(), r[2].toString()});
                 });
    // No month is tested: one row with bDCBZ = 1 in any month is enough to mark the person as
    // transferred.
    if (s.ok())
        s = read(u"SELECT DISTINCT cPsn_Num, cPsn_Name FROM WA_WjData WHERE cWjGradeNum = ? AND bDCBZ = 1"_s
                     + numbered,
                 inCategory, u"WA_WjData"_s,
                 [&](const QList<QVariant>& r) { out.transferred.insert(copyKey(r[0].toString(), r[1].toString())); });
    // Reads the accounts of the whole category, not only of the numbers copied, since the holder
    // of an account may be someone who is not part of the copy.
    if (s.ok())
        s = read(u"SELECT i_id, cAccount, cPsn_Num FROM WA_psn WHERE cWjGradeNum = ? AND i_id <> 0"
                 " AND cAccount IS NOT NULL"_s,
                 {category}, u"the bank accounts"_s, [&](const QList<QVariant>& r) {
                     out.accounts[{r[0].toInt(), r[1].toString()}].append(r[2].toString());
                 });
    if (s.ok())
        s = read(u"SELECT cDepCode, cDepName FROM Department"_s, {}, u"Department"_s,
                 [&](const QList<QVariant>& r) { out.deptNames.insert(r[0].toString(), r[1].toString()); });
    if (!s.ok())
        return s.error();

    // Payroll data: any of the category's items neither 0 nor empty; a Null is none.
    const Result<db::Rows> items =
        m_db.rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {category});
    if (!items.ok())
        return logged(lcPersonnel(), items.error(), u"WA_WjItem"_s);
    // Keyed in lower case, because the spelling of a column name may differ between the database
    // and itemColumn.
    QHash<QString, bool> textColumn;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
        textColumn.insert(c.name.toLower(), c.isText);
    QStringList tests;
    for (const QList<QVariant>& item : items.value()) {
        const QString col = db::ident::itemColumn(item[0].toInt());
        // An item without a column in WA_WjData is passed over; naming it would make the whole
        // statement fail.
        if (!textColumn.contains(col.toLower()))
            continue;
        tests << (textColumn.value(col.toLower()) ? col + u" <> ''"_s : col + u" <> 0"_s);
    }
    // Without items there is nothing to test and "AND ()" would not be valid SQL, so
    // withPayrollData stays empty. The tests cover all months of the category.
    if (!tests.isEmpty())
        s = read(u"SELECT DISTINCT cPsn_Num, cPsn_Name FROM WA_WjData WHERE cWjGradeNum = ?"_s + numbered + u" AND ("_s
                     + tests.join(u" OR "_s) + u')',
                 inCategory, u"WA_WjData"_s, [&](const QList<QVariant>& r) {
                     out.withPayrollData.insert(copyKey(r[0].toString(), r[1].toString()));
                 });
    if (!s.ok())
        return s.error();
    return out;
}

namespace {

// A person's rows to add: the columns whose values are not Null (a left-out
// column keeps its default), and their values.
struct AddedRow
{
    // columns and values run in parallel: values[i] belongs to columns[i].
    QStringList columns;
    QVariantList values;
};

// Rows added in batches, one batch per set of columns: rows whose Null values
// fall alike share a statement.
Status addRows(db::SuiteDatabase& db, const QString& table, const QList<AddedRow>& rows,
               const QHash<QString, db::BulkColumn>& columns, const QList<db::BulkColumn>& same)
{
    // The column list itself is the key of a batch. Rows with the columns {A, B}, {A} and {A, B}
    // give two batches, rows 0 and 2 and then row 1; order keeps the batches in the sequence in
    // which they first appear.
    QHash<QStringList, QList<qsizetype>> byColumns;
    QList<QStringList> order;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto& group = byColumns[rows[i].columns];
        if (group.isEmpty())
            order << rows[i].columns;
        group << i;
    }
    for (const QStringList& names : order) {
        QList<db::BulkColumn> bulk;
        for (const QString& n : names)
            bulk << columns.value(n.toLower());
        // The columns in same carry their value in the BulkColumn and are not among a row's
        // values. One that the row names itself is dropped, as a column may appear only once in an
        // INSERT.
        for (const db::BulkColumn& c : same)
            if (!names.contains(c.name, Qt::CaseInsensitive))
                bulk << c;
        db::BulkInsert insert(db, table, bulk);
        if (!insert.isValid())
            return insert.failure().withMessage(table);
        for (qsizetype i : byColumns.value(names))
            if (const db::ExecResult r = insert.add(rows[i].values); !r)
                return r;
        // Rows may still be held back by the batch, so a failure can also show up only at the end.
        if (const db::ExecResult r = insert.finish(); !r)
            return r;
    }
    return {};
}

db::BulkColumn::Kind kindOf(const db::ColumnInfo& c)
{
    if (c.isNumeric || c.isInteger)
        return db::BulkColumn::Kind::Number;
    // The prefix also covers types such as datetime. The comparison is case-sensitive and takes
    // the declared type as it stands.
    return c.declaredType.startsWith(u"date"_s) ? db::BulkColumn::Kind::Date : db::BulkColumn::Kind::Text;
}

} // namespace

// Expects persons to be the list the plan's positions refer to, all with the same psnColumns,
// because the first person's columns are used for everyone. stillDecided may be empty; the plan is
// then written without being confirmed.
Result<shell::MonthWritten> PsnCopyStore::write(const shell::MonthScope& scope, const QList<CopyPerson>& persons,
                                                const QList<CopyWrite>& plan,
                                                const std::function<void(int, int)>& progress,
                                                const std::function<Result<bool>()>& stillDecided)
{
    if (plan.isEmpty() || persons.isEmpty())
        return shell::MonthWritten{};
    const QString& category = scope.category;
    const QStringList& psnColumns = persons.first().psnColumns;
    // Keyed by the lower-case name, as addRows looks it up, while the BulkColumn keeps the
    // database's own spelling.
    QHash<QString, db::BulkColumn> psnKinds;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_psn"_s))
        psnKinds.insert(c.name.toLower(), {c.name, kindOf(c)});
    QHash<QString, db::BulkColumn> monthKinds;
    QHash<QString, bool> textColumn;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s)) {
        monthKinds.insert(c.name.toLower(), {c.name, kindOf(c)});
        textColumn.insert(c.name.toLower(), c.isText);
    }
    // A new month row holds 0 in the category's number items and '' in its text items.
    const Result<db::Rows> items = m_db.rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {category});
    if (!items.ok())
        return logged(lcPersonnel(), items.error(), u"WA_WjItem"_s);
    QList<db::BulkColumn> itemValues;
    for (const QList<QVariant>& item : items.value()) {
        const QString col = db::ident::itemColumn(item[0].toInt());
        // An item whose column is missing in WA_WjData cannot be given a starting value.
        if (!textColumn.contains(col.toLower()))
            continue;
        itemValues << (textColumn.value(col.toLower())
                           ? db::BulkColumn{col, db::BulkColumn::Kind::Text, QVariant(u""_s)}
                           : db::BulkColumn{col, db::BulkColumn::Kind::Number, QVariant(0)});
    }

    // Each person once, as the plan's writes of him leave him: a person the
    // source holds twice is added by the first and written over by the second,
    // which is the first's row with the second's values that are not Null.
    struct Person
    {
        // The flags of the first write count for the merged person. If the first adds him and the
        // second, planned as an overwrite, brings an account the first lacked, first.overwrite
        // stays false and a single INSERT carries the account. Staging the second as an overwrite
        // would look for a row that is not there yet.
        CopyWrite first;
        QVariantList psn;
        QVariantList month;
    };
    QList<Person> written;
    QHash<QString, qsizetype> at;
    for (const CopyWrite& w : plan) {
        const CopyPerson& p = persons[w.person];
        const QString key = copyKey(p.number(), p.name());
        const auto found = at.constFind(key);
        if (found == at.cend()) {
            at.insert(key, written.size());
            written.append({w, p.psn, p.month});
            continue;
        }
        // Merges by position, which works because the persons share one column order. A Null in
        // the later row leaves the earlier value standing.
        Person& kept = written[*found];
        for (qsizetype i = 0; i < p.psn.size(); ++i)
            if (!p.psn[i].isNull())
                kept.psn[i] = p.psn[i];
        for (qsizetype i = 0; i < p.month.size(); ++i)
            if (!p.month[i].isNull())
                kept.month[i] = p.month[i];
    }

    // Distinct persons, not planned writes; progress gets this number as its total, and the caller
    // scales it to its own.
    const int total = static_cast<int>(written.size());
    constexpr int kChunk = 2000;
    // The new month rows' amounts are all 0, exact in every column: SQLite's
    // rounding triggers, one per item and row, would change nothing. The guard
    // is set before the write's transaction, as the import sets it: set inside
    // it, the copy of 100,000 persons took a third longer on SQLite. None of the
    // other statements writes an amount, and the guard marks the tables they write.
    db::RoundedWrites exactAmounts(m_db, u"WA_WjData"_s);
    // The stages are matched against the category's whole file and month.
    const db::LinearJoins linear(m_db);
    return shell::writeIntoMonth(m_db, scope, [&](shell::MonthWrite& changes) -> Status {
        // Has to come before the first change: the callback reads the same tables and would
        // otherwise see this write's own rows and find a different plan. RowConflict is the kind
        // PsnCopy::run answers with another round.
        if (stillDecided) {
            const Result<bool> still = stillDecided();
            if (!still.ok())
                return still.error();
            if (!*still)
                return Error{ErrorKind::RowConflict, shell::rowChangedElsewhereText(), {}};
        }
        QStringList psnSets; // overwritten: every column but the category and the keys
        // psnSetAt[i] is the position in a person's psn list of the column psnSets[i]; the staging
        // loop reads the values through it.
        QList<qsizetype> psnSetAt;
        for (qsizetype c = 0; c < psnColumns.size(); ++c)
            if (!QStringList{u"cwjgradenum"_s, u"cpsn_num"_s, u"cpsn_name"_s}.contains(psnColumns[c].toLower())) {
                psnSets << psnColumns[c];
                psnSetAt << c;
            }
        // Leaves off the number and name, which are the keys of the staged rows.
        const QStringList monthSets = kMonthColumns.mid(2);
        db::StagedRows setPsn(m_db, u"WA_psn"_s, {u"cPsn_Num"_s, u"cPsn_Name"_s}, psnSets);
        db::StagedRows setMonth(m_db, u"WA_WjData"_s, {u"cPsn_Num"_s, u"cPsn_Name"_s}, monthSets);
        for (const db::StagedRows* stage : {&setPsn, &setMonth})
            if (!stage->isValid())
                return stage->failure().withMessage(u"preparing the copy"_s);
        QList<AddedRow> addedPsn;
        QList<AddedRow> addedMonth;
        int overwritten = 0;
        int monthRows = 0;
        for (int i = 0; i < total; ++i) {
            const Person& w = written[i];
            if (w.first.overwrite) {
                ++overwritten;
                // A staged row takes its keys first and then the columns to set. The keys come
                // from the month row, whose number and name persons() joined to be equal to the
                // file's.
                QVariantList values{w.month.value(0), w.month.value(1)};
                for (qsizetype c : psnSetAt)
                    values << w.psn.value(c);
                if (const db::ExecResult r = setPsn.rows().add(values); !r)
                    return r;
            } else {
                // The row gets the open category, so the source's own cWjGradeNum is left out
                // below. Null values are left out as well, which lets the column's default apply.
                AddedRow row{{u"cWjGradeNum"_s}, {category}};
                for (qsizetype c = 0; c < psnColumns.size(); ++c)
                    if (!w.psn[c].isNull() && psnColumns[c].compare(u"cWjGradeNum"_s, Qt::CaseInsensitive) != 0) {
                        row.columns << psnColumns[c];
                        row.values << w.psn[c];
                    }
                addedPsn << row;
            }
            if (w.first.monthRow) {
                ++monthRows;
                // month can be staged as it is, since kMonthColumns already has the keys in front
                // of the columns to set.
                if (const db::ExecResult r = setMonth.rows().add(w.month); !r)
                    return r;
            } else {
                // iMonth comes from the source row. It fits the target because persons() selected
                // the source for the same month that scope carries.
                AddedRow row{{u"cWjGradeNum"_s}, {category}};
                for (qsizetype c = 0; c < kMonthColumns.size(); ++c)
                    if (!w.month.value(c).isNull()) {
                        row.columns << kMonthColumns[c];
                        row.values << w.month[c];
                    }
                addedMonth << row;
            }
            // Reports after every 2000 persons and once at the end: 4500 persons give calls at
            // 2000, 4000 and 4500. The count covers the staging; the updates and inserts follow
            // after the last call.
            if (progress && ((i + 1) % kChunk == 0 || i + 1 == total))
                progress(i + 1, total);
        }
        const QVariantList month{category, scope.month};
        if (overwritten > 0) {
            // An overwrite that finds no row would be counted done with nothing written.
            const Result<db::Rows> gone = setPsn.unmatched(u"WA_psn.cWjGradeNum = ?"_s, {category});
            if (!gone.ok())
                return gone.error();
            // Only the first missing person is named. PsnCopy::run plans again on this error and
            // shows the text only if its last round fails too.
            if (!gone->isEmpty())
                return Error{ErrorKind::RowConflict,
                             u"人员编号："_s + gone->first()[0].toString() + u" 姓名："_s + gone->first()[1].toString(), {}};
            // PsnCopy::plan reckons that a Null in the copied person leaves the stored value as it
            // is. The update has to keep to the same rule, or later persons would be decided on
            // accounts and departments the tables do not hold.
            if (const db::ExecResult r = setPsn.update(u"WA_psn.cWjGradeNum = ?"_s, {category}, true); !r)
                return r;
        }
        if (monthRows > 0) {
            // The month is part of the test because the staged keys are only number and name, and
            // the same person has rows in other months too.
            const QString inMonth = u"WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ?"_s;
            const Result<db::Rows> gone = setMonth.unmatched(inMonth, month);
            if (!gone.ok())
                return gone.error();
            if (!gone->isEmpty())
                return Error{ErrorKind::RowConflict,
                             u"人员编号："_s + gone->first()[0].toString() + u" 姓名："_s + gone->first()[1].toString(), {}};
            if (const db::ExecResult r = setMonth.update(inMonth, month, true); !r)
                return r;
        }
        if (Status s = addRows(m_db, u"WA_psn"_s, addedPsn, psnKinds, {}); !s.ok())
            return s;
        // itemValues gives each new month row its 0 or '' for the items; the source's amounts are
        // not copied, as kMonthColumns contains no item column.
        if (Status s = addRows(m_db, u"WA_WjData"_s, addedMonth, monthKinds, itemValues); !s.ok())
            return s;
        // Gathered once the write commits, where they are missing or the copy
        // moves the tables' size (db::analyseAfterWrite).
        db::analyseAfterWrite(m_db, {u"WA_psn"_s, u"WA_WjData"_s}, total);
        // The copied rows change the target month: it is to be calculated and summed again.
        changes.changed(scope.month);
        return {};
    });
}

} // namespace wj::personnel
