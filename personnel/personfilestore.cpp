/*
 * Loads what an import is judged against and writes its accepted lines into WA_psn, the person's
 * file, and WA_WjData, his row of the month. An export needs only monthPersons; an import calls
 * reference, judges its lines, then calls write, whose stillDecided callback reads reference once
 * more inside the month write. The write first reduces the lines to one per person, then sends new
 * persons to bulk inserts and known ones to stages, which are applied after both tables were
 * checked for missing rows. Values are bound by position, so the column lists and the order of the
 * set calls must change together.
 */
#include "personnel/personfilestore.h"

#include "platform/core/log.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/stagedrows.h"
#include "platform/db/statement.h"
#include "platform/db/statistics.h"
#include "platform/db/storedvalues.h"
#include "platform/db/suitedatabase.h"
#include "shell/monthstatistics.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"

#include <QSet>

#include <tuple>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

// A flag column that is Null counts as off, and any value other than 0 as on.
bool isSet(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

// The columns of WA_psn after number and name, from column c on, as the update binds
// them: an empty text and a missing date or bank are Null.
void setPersonColumns(db::BulkInsert& insert, int c, const FileWrite& w, int extraCount)
{
    // Both helpers advance the shared c whether they bind a value or Null, so a missing value
    // never shifts the columns after it.
    const auto setTextOrNull = [&](const QString& text) {
        if (text.isEmpty())
            insert.setNull(c++);
        else
            insert.setText(c++, text);
    };
    // Null stays apart from 0 here: a person without a bank gets a Null i_id, not bank 0, and a
    // move month of 0 is stored as 0.
    const auto intOrNull = [&](const QVariant& v) {
        if (v.isNull())
            insert.setNull(c++);
        else
            insert.setInt(c++, v.toInt());
    };
    // The order from here on is that of psnCols in write, from cDept_num to iPsnMove and then the
    // additional fields. A column added there needs its set call at the same place here.
    insert.setText(c++, w.deptCode);
    insert.setInt(c++, w.gradeId);
    setTextOrNull(w.account);
    insert.setDate(c++, w.inTime);
    insert.setDate(c++, w.outTime);
    setTextOrNull(w.memo);
    insert.setInt(c++, w.foreign ? 1 : 0);
    insert.setInt(c++, w.taxed ? 1 : 0);
    intOrNull(w.bankId);
    intOrNull(w.psnMove);
    // The loop runs over the columns, not over the values: value(k) gives an empty text past the
    // end of extras, which is bound as Null, so each row fills all its columns.
    for (int k = 0; k < extraCount; ++k)
        setTextOrNull(w.extras.value(k));
}

// Logs a failed statement under what was being done and hands back the error for the caller to
// return.
Error failure(const db::ExecResult& r, const QString& what)
{
    return logged(lcPersonnel(), r.failure(), what);
}

} // namespace

// Joins each person's file to his row of the month by number, category and name, since a number
// alone does not identify a person. The outer joins keep a person whose grade or bank is not
// found, with an empty name for it. A person without a row in that month is left out.
Result<QList<FilePerson>> PersonFileStore::monthPersons(const FileScope& scope, const shell::AuthList& depts)
{
    QString sql = u"SELECT WA_WjData.bDCBZ, WA_WjData.bTFBZ, WA_psn.cWjGradeNum, WA_psn.cPsn_Num, WA_psn.cPsn_Name,"
                  " WA_psn.cDept_num, WA_grade.cPsnGrd, WA_psn.cAccount, WA_psn.dInTime, WA_psn.dWjTFTime,"
                  " WA_psn.cMemo, WA_psn.bForeign, WA_psn.bTaxBz, WA_BankName.cBank_Name, WA_psn.iPsnMove,"
                  " WA_WjData.cDept_Num"_s;
    // The additional columns follow the 16 fixed ones, so field k is read back at index 16 + k. A
    // further fixed column would move that start.
    for (int n : scope.extraFields)
        sql += u", WA_psn."_s + db::ident::extraFieldColumn(n);
    sql += u" FROM WA_psn INNER JOIN WA_WjData ON WA_psn.cPsn_Num = WA_WjData.cPsn_Num"
           " AND WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name"
           " LEFT JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id"
           " LEFT JOIN WA_BankName ON WA_BankName.i_id = WA_psn.i_id"
           " WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iYear = ? AND WA_WjData.iMonth = ?"_s;
    QVariantList params{scope.category, scope.accYear, scope.month};
    // The rights test the department of the month row, not the one in the person's file. Their
    // clause comes after the three placeholders above, so their values must be appended after
    // those three parameters.
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::WjDataDept);
    sql += rights.andClause();
    params += rights.values;
    sql += u" ORDER BY WA_psn.cPsn_Num"_s;

    // The whole month joined to the file.
    const db::LinearJoins linear(m_db);
    db::RowReader rows(m_db, sql, params);
    if (!rows.isValid())
        return logged(lcPersonnel(), rows.failure(), u"the persons of the month"_s);
    QList<FilePerson> out;
    const int extraCount = static_cast<int>(scope.extraFields.size());
    while (rows.next()) {
        FilePerson p;
        p.transferred = isSet(rows.value(0));
        p.stopped = isSet(rows.value(1));
        p.category = rows.value(2).toString();
        p.number = rows.value(3).toString();
        p.name = rows.value(4).toString();
        p.deptCode = rows.value(5).toString();
        p.gradeName = rows.value(6).toString();
        p.account = rows.value(7).toString();
        p.inTime = db::storedDate(rows.value(8));
        p.outTime = db::storedDate(rows.value(9));
        p.memo = rows.value(10).toString();
        p.foreign = isSet(rows.value(11));
        p.taxed = isSet(rows.value(12));
        p.bankName = rows.value(13).toString();
        // The Null is kept because the export writes it as an empty field, while a stored 0 is
        // written as "0".
        const QVariant move = rows.value(14);
        p.psnMove = move.isNull() ? QVariant() : QVariant(move.toInt());
        // This may differ from deptCode, and the import checks the operator's rights on both, as
        // an update writes to both rows.
        p.monthDeptCode = rows.value(15).toString();
        p.extras.reserve(extraCount);
        for (int k = 0; k < extraCount; ++k)
            p.extras << rows.value(16 + k).toString();
        out.append(std::move(p));
    }
    return out;
}

// Gathers all an import is judged against, and returns the first error instead of a partly filled
// reference. It runs before the questions are asked and again inside the write, so it must give
// the same content for unchanged tables.
Result<FileReference> PersonFileStore::reference(const FileScope& scope)
{
    // The month's persons are read, and then written over, through plans on these statistics.
    shell::freshenMonthStatistics(m_db, scope.category, scope.month);
    FileReference ref;
    // Read without the operator's rights on purpose: the import must see persons of other
    // departments to refuse changing them and to find their numbers and accounts in use.
    Result<QList<FilePerson>> month = monthPersons(scope, shell::AuthList::all());
    if (!month.ok())
        return month.error();
    ref.monthPersons = std::move(month).value();

    // No month is asked for here, so this list also holds persons without a row this month. The
    // import tells from the difference that such a person is known but cannot be updated.
    const Result<db::Rows> persons =
        m_db.rows(u"SELECT cPsn_Num, cPsn_Name FROM WA_psn WHERE cWjGradeNum = ?"_s, {scope.category});
    if (!persons.ok())
        return logged(lcPersonnel(), persons.error(), u"WA_psn"_s);
    for (const QList<QVariant>& r : persons.value())
        ref.persons.append({r[0].toString(), r[1].toString()});

    // Only departments flagged by bDepEnd and assigned to the category can be named in the file.
    const Result<db::Rows> depts = m_db.rows(
        u"SELECT Department.cDepCode FROM Department INNER JOIN WA_Dept ON Department.cDepCode = WA_Dept.cDept_Num"
        " WHERE Department.bDepEnd <> 0 AND WA_Dept.cWjGradeNum = ?"_s,
        {scope.category});
    if (!depts.ok())
        return logged(lcPersonnel(), depts.error(), u"the category's departments"_s);
    for (const QList<QVariant>& r : depts.value())
        ref.leafDepartments << r[0].toString();

    // The file names a grade by its text, and the text may occur twice. With the order by id and
    // the check below the lowest id wins: a name held by ids 3 and 7 gives 3 on each run.
    const Result<db::Rows> grades = m_db.rows(u"SELECT cPsnGrd, iPsnGrd_id FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!grades.ok())
        return logged(lcPersonnel(), grades.error(), u"WA_grade"_s);
    for (const QList<QVariant>& r : grades.value())
        if (!ref.grades.contains(r[0].toString()))
            ref.grades.insert(r[0].toString(), r[1].toInt());

    const Result<db::Rows> banks =
        m_db.rows(u"SELECT cBank_Name, i_id, bAccLen, iNum_Len FROM WA_BankName ORDER BY i_id"_s);
    if (!banks.ok())
        return logged(lcPersonnel(), banks.error(), u"WA_BankName"_s);
    // Counts rows, not distinct names; the import uses 0 to tell that no bank is set up at all
    // from a bank name it does not know.
    ref.bankRows = static_cast<int>(banks.value().size());
    // As with the grades, the lowest id wins for a repeated name. A Null length flag means no
    // length check.
    for (const QList<QVariant>& r : banks.value())
        if (!ref.banks.contains(r[0].toString()))
            ref.banks.insert(r[0].toString(), {r[1].toInt(), isSet(r[2]), r[3].toInt()});
    return ref;
}

// One write per person, in the order the file first names them: a person the file
// names again is written as his last line says. An update writes every column an
// addition writes but the keys and the month's own, so an added person updated
// later in the file is added with the update's values.
static QList<FileWrite> lastWrites(const QList<FileWrite>& lines)
{
    // The hash holds positions in out, which stay valid because out only grows.
    QList<FileWrite> out;
    out.reserve(lines.size());
    QHash<QString, qsizetype> at;
    at.reserve(lines.size());
    for (const FileWrite& w : lines) {
        // The separator keeps number "1" with name "2A" apart from number "12" with name "A".
        // Letter case counts here; the import has already put the stored number into the write of
        // a person it knows.
        const QString key = w.number + QChar(0x1f) + w.name;
        const auto first = at.constFind(key);
        if (first == at.cend()) {
            at.insert(key, out.size());
            out.append(w);
            continue;
        }
        // The add flag comes from the first line and the values from the last. A person added with
        // department 01 and then updated to 02 becomes one addition with 02; kept as an update, it
        // would look for a row that does not exist yet.
        FileWrite& kept = out[*first];
        const bool add = kept.add;
        kept = w;
        kept.add = add;
    }
    return out;
}

// Writes all lines or returns an error. An empty list returns at once, without calling
// stillDecided or touching the month.
Result<shell::MonthWritten> PersonFileStore::write(const FileScope& scope, const QList<FileWrite>& lines,
                                                   const std::function<void(int, int)>& progress,
                                                   const std::function<Result<bool>()>& stillDecided)
{
    if (lines.isEmpty())
        return shell::MonthWritten{};

    QStringList extraCols;
    for (int n : scope.extraFields)
        extraCols << db::ident::extraFieldColumn(n);

    // A new month row starts every item of the account that has a column: 0, or the empty text.
    const Result<db::Rows> items =
        m_db.rows(u"SELECT iWjItem_id, iSetWjItemStyle FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    if (!items.ok())
        return logged(lcPersonnel(), items.error(), u"WA_WjtblSet"_s);
    // Names are compared in lower case, as the database may report them in another case than
    // itemColumn builds. An item without a column is skipped, since naming it would make the
    // insert fail.
    QSet<QString> present;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
        present.insert(c.name.toLower());
    QList<db::BulkColumn> itemCols; // the same on every row
    for (const QList<QVariant>& item : items.value()) {
        const QString col = db::ident::itemColumn(item[0].toInt());
        if (!present.contains(col.toLower()))
            continue;
        // Style 0 is an amount and starts at 0; each other style starts as text.
        const bool amount = item[1].toInt() == 0;
        itemCols << (amount ? db::BulkColumn{col, db::BulkColumn::Kind::Number, QVariant(0)}
                            : db::BulkColumn{col, db::BulkColumn::Kind::Text, QVariant(u""_s)});
    }

    using Kind = db::BulkColumn::Kind;
    // The three keys must stay first: an update takes its columns from index 3 on, and
    // setPersonColumns binds in this same order.
    QList<db::BulkColumn> psnCols{{u"cWjGradeNum"_s, Kind::Text}, {u"cPsn_Num"_s, Kind::Text},
                                  {u"cPsn_Name"_s, Kind::Text},   {u"cDept_num"_s, Kind::Text},
                                  {u"iPsnGrd_id"_s, Kind::Number}, {u"cAccount"_s, Kind::Text},
                                  {u"dInTime"_s, Kind::Date},     {u"dWjTFTime"_s, Kind::Date},
                                  {u"cMemo"_s, Kind::Text},       {u"bForeign"_s, Kind::Number},
                                  {u"bTaxBz"_s, Kind::Number},    {u"i_id"_s, Kind::Number},
                                  {u"iPsnMove"_s, Kind::Number}};
    for (const QString& c : extraCols)
        psnCols << db::BulkColumn{c, Kind::Text};
    // The item columns go last and carry their constant value, so the row loop binds only the
    // eleven columns listed here.
    QList<db::BulkColumn> dataCols{{u"cWjGradeNum"_s, Kind::Text}, {u"cPsn_Num"_s, Kind::Text},
                                   {u"cPsn_Name"_s, Kind::Text},   {u"cPreDeptNum"_s, Kind::Text},
                                   {u"cDept_Num"_s, Kind::Text},   {u"iYear"_s, Kind::Number},
                                   {u"iAccMonth"_s, Kind::Number}, {u"iMonth"_s, Kind::Number},
                                   {u"iPsnGrd_id"_s, Kind::Number}, {u"bDCBZ"_s, Kind::Number},
                                   {u"bTFBZ"_s, Kind::Number}};
    dataCols += itemCols;
    // An update writes the columns after the keys (cWjGradeNum, cPsn_Num, cPsn_Name).
    const auto written = [](const QList<db::BulkColumn>& cols, qsizetype from, qsizetype to) {
        QStringList out;
        for (qsizetype i = from; i < to; ++i)
            out << cols[i].name;
        return out;
    };
    const QStringList personSets = written(psnCols, 3, psnCols.size());
    // Year and month are not among them because they select the row to update instead of being
    // changed. The order is that of the set calls in the loop below.
    const QStringList monthSets{u"cPreDeptNum"_s, u"cDept_Num"_s, u"iAccMonth"_s, u"iPsnGrd_id"_s, u"bDCBZ"_s,
                                u"bTFBZ"_s};
    // The category is no key of the stage; the conditions given to unmatched and update restrict
    // the rows to it.
    const QStringList keys{u"cPsn_Num"_s, u"cPsn_Name"_s};

    const QList<FileWrite> persons = lastWrites(lines);
    // A new month row's amounts are all 0, exact in every column: SQLite's
    // rounding triggers, one per item and row, would change nothing. The guard
    // turns off the connection's triggers for every statement of the import
    // while it lives; none of the others writes an amount, and the guard marks
    // the tables they write.
    db::RoundedWrites exactAmounts(m_db, u"WA_WjData"_s);
    // The stages are matched against the category's whole file and month.
    const db::LinearJoins linear(m_db);
    const Result<shell::MonthWritten> done = shell::writeIntoMonth(
        m_db, {scope.category, scope.month, scope.accYear}, [&](shell::MonthWrite& changes) -> Status {
            // This comes before the first row is written. A false answer turns into a row
            // conflict, so the user learns that the data changed elsewhere; without a callback the
            // check is skipped.
            if (stillDecided) {
                const Result<bool> still = stillDecided();
                if (!still.ok())
                    return still.error();
                if (!*still)
                    return Error{ErrorKind::RowConflict, shell::rowChangedElsewhereText(), {}};
            }
            // New persons go in batches, the updates through a stage each: few
            // statements, and few round trips on PostgreSQL.
            db::BulkInsert addPsn(m_db, u"WA_psn"_s, psnCols);
            db::BulkInsert addData(m_db, u"WA_WjData"_s, dataCols);
            db::StagedRows setPsn(m_db, u"WA_psn"_s, keys, personSets);
            db::StagedRows setData(m_db, u"WA_WjData"_s, keys, monthSets);
            // All four statements are checked before the first row, so a table that lacks a column
            // ends the import here.
            for (const db::BulkInsert* s : {&addPsn, &addData})
                if (!s->isValid())
                    return logged(lcPersonnel(), s->failure(), u"preparing the import"_s);
            for (const db::StagedRows* s : {&setPsn, &setData})
                if (!s->isValid())
                    return logged(lcPersonnel(), s->failure(), u"preparing the import"_s);

            const int total = static_cast<int>(persons.size());
            constexpr int kChunk = 2000;
            // With no update in the file the stages stay empty, and their queries further down are
            // skipped.
            int updates = 0;
            for (int i = 0; i < total; ++i) {
                const FileWrite& w = persons[i];
                int c = 0;
                // An added row starts with the category and a staged one with the number, so c
                // reaches setPersonColumns as 3 for an addition and as 2 for an update.
                db::BulkInsert& psn = w.add ? addPsn : setPsn.rows();
                if (w.add)
                    psn.setText(c++, scope.category);
                psn.setText(c++, w.number);
                psn.setText(c++, w.name);
                setPersonColumns(psn, c, w, static_cast<int>(extraCols.size()));
                if (const db::ExecResult r = psn.addRow(); !r)
                    return failure(r, w.add ? u"adding an imported person"_s : u"overwriting an imported person"_s);
                // The month row is a second row with its own positions, so counting starts again.
                c = 0;
                db::BulkInsert& data = w.add ? addData : setData.rows();
                if (w.add)
                    data.setText(c++, scope.category);
                data.setText(c++, w.number);
                data.setText(c++, w.name);
                // The department is bound twice, for cPreDeptNum and for cDept_Num.
                data.setText(c++, w.deptCode);
                data.setText(c++, w.deptCode);
                // An addition binds year, period and month in the order of dataCols; an update
                // binds only the period, for iAccMonth. Moving one of these calls would put the
                // values into the wrong columns.
                if (w.add)
                    data.setInt(c++, scope.accYear);
                data.setInt(c++, scope.period);
                if (w.add)
                    data.setInt(c++, scope.month);
                data.setInt(c++, w.gradeId);
                data.setInt(c++, w.transferred ? 1 : 0);
                data.setInt(c++, w.stopped ? 1 : 0);
                if (const db::ExecResult r = data.addRow(); !r)
                    return failure(r, w.add ? u"adding an imported person's month row"_s
                                            : u"overwriting an imported person's month row"_s);
                updates += w.add ? 0 : 1;
                // Reports after every 2000 persons and after the last one: 4500 persons give 2000,
                // 4000 and 4500. The count is of persons, which can be lower than the number of
                // lines.
                if (progress && ((i + 1) % kChunk == 0 || i + 1 == total))
                    progress(i + 1, total);
            }
            // A failure reported only when the batches are finished must end the write as one from
            // addRow does.
            if (const db::ExecResult r = addPsn.finish(); !r)
                return failure(r, u"adding an imported person"_s);
            if (const db::ExecResult r = addData.finish(); !r)
                return failure(r, u"adding an imported person's month row"_s);
            if (updates > 0) {
                const QString inCategory = u"WA_psn.cWjGradeNum = ?"_s;
                const QString inMonth =
                    u"WA_WjData.cWjGradeNum = ? AND WA_WjData.iYear = ? AND WA_WjData.iMonth = ?"_s;
                // The values stand in the order of the placeholders in inMonth; the check and the
                // update of the month rows share both.
                const QVariantList month{scope.category, scope.accYear, scope.month};
                // An overwrite that finds no row would be counted done with nothing written.
                QSet<QString> missing;
                // Both tables are checked before either is updated. A person found in WA_psn but
                // without his row of the month counts as missing too.
                for (const auto& [stage, where, params] :
                     {std::tuple{&setPsn, inCategory, QVariantList{scope.category}}, std::tuple{&setData, inMonth, month}}) {
                    const Result<db::Rows> gone = stage->unmatched(where, params);
                    if (!gone.ok())
                        return logged(lcPersonnel(), gone.error(), u"overwriting the imported persons"_s);
                    for (const QList<QVariant>& r : gone.value())
                        missing.insert(r[0].toString() + QChar(0x1f) + r[1].toString());
                }
                // Going through persons instead of the set names the first missing one in file
                // order, so the message does not depend on the order of a hash.
                for (const FileWrite& w : persons)
                    if (!w.add && missing.contains(w.number + QChar(0x1f) + w.name))
                        return logged(lcPersonnel(),
                                      Error{ErrorKind::RowConflict,
                                            u"人员编号："_s + w.number + u"，姓名："_s + w.name
                                                + u" 的档案没有找到，本次导入没有写入任何数据。"_s,
                                            {}},
                                      u"overwriting an imported person"_s);
                // The where clause matters as much as the keys: the same number and name may exist
                // in another category, and for the month rows in other months.
                if (const db::ExecResult r = setPsn.update(inCategory, {scope.category}); !r)
                    return failure(r, u"overwriting the imported persons"_s);
                if (const db::ExecResult r = setData.update(inMonth, month); !r)
                    return failure(r, u"overwriting the imported persons' month rows"_s);
            }
            // Gathered once the write commits, where they are missing or the
            // write moves the tables' size (db::analyseAfterWrite).
            db::analyseAfterWrite(m_db, {u"WA_psn"_s, u"WA_WjData"_s}, lines.size());
            // New rows and rewritten departments or flags change what the month adds up to.
            changes.changed();
            return {};
        });
    // A month that was closed meanwhile is not an error here: it comes back inside the result, and
    // the caller has to look at monthClosed before counting the import as done.
    if (!done.ok())
        return logged(lcPersonnel(), done.error(), u"writing the import"_s);
    return done;
}

} // namespace wj::personnel
