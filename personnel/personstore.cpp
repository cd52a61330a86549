/*
 * Keeps the persons of a payroll category, each stored as one row in the person file WA_psn and
 * one row per month in WA_WjData, joined by category, number and name. The list is read in two
 * steps: one statement fixes the order of the person numbers, and a callback later reads the
 * columns page by page with the same conditions and order. Changes go through
 * shell::writeIntoMonth, and the questions that can refuse them are asked inside it, before the
 * first write. Statements are built from fixed text and column names made from numbers, while
 * values are bound by position, so text and values must grow in the same order.
 */
#include "personnel/personstore.h"

#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/storedvalues.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

#include "platform/core/log.h"
#include "shell/monthstatistics.h"
#include "shell/monthwrite.h"

#include <QSet>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

// Empty and null text both become a Null that still carries the text type. A memo of blanks only,
// trimmed by save(), is therefore stored as Null.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// A default-constructed QDate is invalid, so a date that was never set is bound as a Null of date
// type.
QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}

// Text columns the card always fills hold the empty text rather than Null.
QString nonNull(const QString& text)
{
    // A default-constructed QString is null, while the literal is empty but not null.
    return text.isNull() ? QString(u""_s) : text;
}

int flag(bool on)
{
    return on ? 1 : 0;
}

// Null counts as off and any nonzero number as on, so a flag stored as -1 reads the same as one
// stored as 1.
bool isSet(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

// The text ends in an open comparison: monthSelection() must append the grade column that
// completes the last join. The inner join drops a month row without a matching person row, while
// the left joins keep a person whose department or grade is not found and leave those columns
// Null.
const QString kFromList =
    u" FROM WA_WjData LEFT JOIN Department ON WA_WjData.cDept_Num = Department.cDepCode"
    " INNER JOIN WA_psn ON WA_psn.cPsn_Num = WA_WjData.cPsn_Num AND WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum"
    " AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name"
    " LEFT JOIN WA_grade ON WA_grade.iPsnGrd_id = "_s;

} // namespace

// Translates a column name used by the filter into the SQL column, ignoring case. Only names found
// here reach the statement; anything else gives nullopt, so the filter's own spelling is never
// used as SQL.
std::optional<db::ConditionColumn> PersonStore::filterColumn(const QString& column)
{
    static const QList<QPair<QString, QString>> kFixed{
        {u"cDepName"_s, u"Department.cDepName"_s},
        {u"WA_Psn.cpsn_num"_s, u"WA_psn.cPsn_Num"_s},
        {u"WA_Psn.cpsn_name"_s, u"WA_psn.cPsn_Name"_s},
        {u"cPsnGrd"_s, u"WA_grade.cPsnGrd"_s},
    };
    for (const auto& [key, sql] : kFixed)
        if (column.compare(key, Qt::CaseInsensitive) == 0)
            return db::ConditionColumn{sql, db::ConditionColumn::Type::Text};
    // The prefix is seven characters long, so mid(7) leaves the bare column name. A result of 0
    // means that it is no additional field. The SQL name is built again from the number instead of
    // being copied from the input.
    if (column.startsWith(u"WA_Psn."_s, Qt::CaseInsensitive))
        if (const int n = db::ident::extraFieldOfColumn(column.mid(7)))
            return db::ConditionColumn{u"WA_psn."_s + db::ident::extraFieldColumn(n), db::ConditionColumn::Type::Text};
    return std::nullopt;
}

// Builds the FROM and WHERE text together with its values, so that counting, ordering and paging
// all work on the same rows. A filter naming an unknown column is reported as an error here,
// before any list statement runs.
Result<PersonStore::MonthSelection> PersonStore::monthSelection(const ListQuery& query, bool forReplace)
{
    // The filtered list and the replace take the person category from the month
    // row, the unfiltered list from WA_psn.
    const bool monthGrade = forReplace || !query.condition.isEmpty();
    shell::freshenMonthStatistics(m_db, query.category, query.month);
    MonthSelection out;
    // This completes the join left open in kFromList. For an unfiltered list the text goes on as
    // "WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id WHERE ...", with one marker each for category and
    // month.
    out.from = kFromList + (monthGrade ? u"WA_WjData.iPsnGrd_id"_s : u"WA_psn.iPsnGrd_id"_s)
               + u" WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ?"_s;
    out.values = {query.category, query.month};
    // The Null test is needed because a Null compared with <> 1 is not true in SQL, and a month
    // row whose flag was never set would drop out.
    if (forReplace)
        out.from += u" AND (WA_WjData.bDCBZ IS NULL OR WA_WjData.bDCBZ <> 1)"_s;
    // Markers are matched by position: category and month come first, then the rights, then the
    // filter. Each piece of text is appended together with its values to keep that order.
    const shell::BoundCondition rights = query.depts.condition(shell::AuthColumn::WjDataDept);
    out.from += rights.andClause();
    out.values += rights.values;
    const Result<db::BoundSql> where = db::resolveCondition(query.condition, &PersonStore::filterColumn);
    if (!where.ok())
        return where.error();
    if (!where->isEmpty()) {
        // The parentheses keep an OR inside the filter from widening the selection. AND binds
        // tighter, so without them the part after the OR would escape the category, month and
        // department conditions.
        out.from += u" AND ("_s + where->sql + u')';
        out.values += where->values;
    }
    return out;
}

// Logs and returns the database's last failure. Call it straight after the failing call, since the
// error is taken from the connection and not passed in.
Error PersonStore::fail()
{
    const Error failed = m_db.lastFailure();
    qCWarning(lcPersonnel) << failed.detail;
    return failed;
}

namespace {

// The list's order. The payroll row's number equals the person's by the join;
// ordering by it lets SQLite walk the month by its (category, month, number)
// index in order, instead of by department with a fetch of every wide row out
// of order. A filtered list orders by number, the unfiltered one then by the
// file's department. After these the name, and for the filtered list the
// file's department, settle the order of a number kept twice, so that a page
// read later finds the rows where the first reading put them.
QString listOrder(const ListQuery& query)
{
    // list() passes this same text to the reading of the numbers and to every page. If the two
    // differed, the lines skipped in listPage() would no longer be the right ones.
    return query.condition.isEmpty() ? u" ORDER BY WA_WjData.cPsn_Num, WA_psn.cDept_num, WA_psn.cPsn_Name"_s
                                     : u" ORDER BY WA_WjData.cPsn_Num, WA_psn.cPsn_Name, WA_psn.cDept_num"_s;
}

} // namespace

// Reads just the person numbers now and returns a row container that fetches columns on demand.
// The callback keeps a pointer to the database, which must therefore outlive the returned rows.
Result<PagedRows<PersonRow>> PersonStore::list(const ListQuery& query, const std::function<void(int, int)>& progress)
{
    const Result<MonthSelection> selection = monthSelection(query, false);
    if (!selection.ok()) {
        qCWarning(lcPersonnel) << selection.error().text();
        return selection.error();
    }
    const QString& from = selection->from;
    const QVariantList& params = selection->values;
    const QString order = listOrder(query);

    // Both reads take the whole month joined to the file.
    const db::LinearJoins linear(m_db);
    int total = 0;
    // The count costs a second pass over the month, so it is made only when somebody watches the
    // progress.
    if (progress) {
        // The progress steps towards the whole, counted first.
        const Result<QVariant> counted = m_db.scalar(u"SELECT COUNT(*)"_s + from, params);
        if (!counted.ok())
            return fail();
        total = counted.value().toInt();
    }
    // The persons' numbers in the list's order: a line's columns are read with
    // its page when the grid or the card first needs them.
    QStringList numbers;
    {
        db::RowReader r(m_db, u"SELECT WA_WjData.cPsn_Num"_s + from + order, params);
        // Progress is reported every 2000 lines and at the counted end: with 4500 lines it is
        // called at 2000, 4000 and 4500.
        constexpr int kChunk = 2000;
        while (r.next()) {
            numbers << r.value(0).toString();
            const int done = static_cast<int>(numbers.size());
            // The count and this reading are separate statements. Should more rows turn up than
            // were counted, the larger figure is passed as the whole, so done never exceeds it.
            if (progress && (done % kChunk == 0 || done == total))
                progress(done, std::max(total, done));
        }
        // next() also returns false when reading breaks off, so the error decides between a
        // complete list and a partial one. A partial list is not returned.
        if (!r.error().isEmpty()) {
            qCWarning(lcPersonnel) << r.error();
            return r.failure();
        }
    }
    // listPage() reads these columns by position: 0 to 10 are fixed and the additional fields
    // start at 11. A column added here shifts the indexes there.
    QString select = u"SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name, Department.cDepName, WA_grade.cPsnGrd, "
                     "WA_psn.cAccount, WA_psn.bForeign, WA_psn.bTaxBz, WA_WjData.bDCBZ, WA_WjData.bTFBZ, "
                     "WA_psn.dInTime, WA_WjData.cDept_Num"_s;
    for (int n : query.extraFields)
        select += u", WA_psn."_s + db::ident::extraFieldColumn(n);
    const int extraCount = static_cast<int>(query.extraFields.size());
    // The callback runs after this method has returned, so it captures copies of the text, values
    // and numbers, and only the database by pointer. The explicit QString makes the joined text a
    // string of its own even where + yields a builder expression that refers to its operands.
    db::SuiteDatabase* db = &m_db;
    return PagedRows<PersonRow>(
        numbers.size(),
        [db, select = QString(select + from), order, params, numbers, extraCount](qsizetype first,
                                                                                   qsizetype count) {
            return listPage(*db, select, order, params, numbers, first, count, extraCount);
        },
        kListPage);
}

// Fetches the lines first to first + count - 1 by the numbers they hold, not by an offset, so the
// database need not walk the lines before the page. The range must lie within numbers and hold at
// least one line.
QList<PersonRow> PersonStore::listPage(db::SuiteDatabase& db, const QString& select, const QString& order,
                                       const QVariantList& params,
                                       const QStringList& numbers, qsizetype first, qsizetype count,
                                       int extraCount)
{
    // The page's numbers, each once (a number kept twice is listed on adjacent lines).
    QVariantList values = params;
    QStringList marks;
    for (qsizetype k = first; k < first + count; ++k)
        if (k == first || numbers[k] != numbers[k - 1]) {
            marks << u"?"_s;
            values << numbers[k];
        }
    // Lines before the page with its first number come first in the answer.
    qsizetype skip = 0;
    for (qsizetype k = first - 1; k >= 0 && numbers[k] == numbers[first]; --k)
        ++skip;
    // The file's side is kept to the page's numbers too: a planner that
    // reckons the month at a row would otherwise read the category's whole
    // file once for each of the page's rows.
    const QString in = u" IN ("_s + marks.join(u", "_s) + u')';
    // The same IN list stands twice in the statement, so its values are bound twice. Three
    // different numbers add six values after those of the selection.
    const qsizetype keys = values.size() - params.size();
    values += values.mid(params.size(), keys);
    db::RowReader r(db, select + u" AND WA_WjData.cPsn_Num"_s + in + u" AND WA_psn.cPsn_Num"_s + in + order, values);
    QList<PersonRow> out;
    out.reserve(count);
    // The last number of the page may have further rows that belong to the next page, so reading
    // stops at count. The size is tested first so that no row is fetched in vain.
    while (out.size() < count && r.next()) {
        if (skip > 0) {
            --skip;
            continue;
        }
        PersonRow row;
        row.number = r.value(0).toString();
        row.name = r.value(1).toString();
        row.deptName = r.value(2).toString();
        row.grade = r.value(3).toString();
        row.account = r.value(4).toString();
        row.foreign = isSet(r.value(5));
        row.taxed = isSet(r.value(6));
        row.transferred = isSet(r.value(7));
        row.stopped = isSet(r.value(8));
        row.inTime = db::storedDate(r.value(9));
        row.deptCode = r.value(10).toString();
        // The fixed columns end at index 10, so additional field k of the list's order is read
        // from 11 + k.
        row.extras.reserve(extraCount);
        for (int k = 0; k < extraCount; ++k)
            row.extras << r.value(11 + k).toString();
        out.append(std::move(row));
    }
    // The return type carries no error, so a failure is logged and the rows read up to then are
    // returned. The result can be shorter than count.
    if (!r.error().isEmpty())
        qCWarning(lcPersonnel) << "personnel list page not read:" << r.error();
    return out;
}

// Finds one person by category, month, number and name. The name belongs to the key because a
// number can be held by more than one name. The inner join also means that a person without a row
// in this month gives noRow, even if the person file has him.
Result<PersonRecord> PersonStore::read(const QString& category, int month, const QString& number,
                                       const QString& name)
{
    QString sql = u"SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name, WA_WjData.cDept_Num, WA_psn.iPsnGrd_id, "
                  "WA_psn.cAccount, WA_psn.i_id, WA_psn.dInTime, WA_psn.dWjTFTime, WA_psn.cMemo, "
                  "WA_psn.bForeign, WA_psn.bTaxBz, WA_WjData.bTFBZ, WA_WjData.bDCBZ, WA_psn.iPsnMove, "
                  "WA_WjData.cPreDeptNum"_s;
    // All additional columns are read, whether or not the list shows them. The fixed columns take
    // 0 to 14, so field n stands at 14 + n: field 1 at 15 and field 100 at 114.
    for (int n = 1; n <= 100; ++n)
        sql += u", WA_psn."_s + db::ident::extraFieldColumn(n);
    sql += u" FROM WA_psn INNER JOIN WA_WjData ON WA_psn.cPsn_Num = WA_WjData.cPsn_Num"
           " AND WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name"
           " WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND WA_psn.cPsn_Num = ?"
           " AND WA_psn.cPsn_Name = ?"_s;
    const db::SuiteRecordset rs = m_db.openRecordset(sql, {category, month, number, name});
    if (!rs.isOpen())
        return fail();
    if (rs.RecordCount() == 0)
        return Error::noRow();
    const QList<QVariant>& r = rs.rows().first();
    PersonRecord p;
    p.number = r[0].toString();
    p.name = r[1].toString();
    p.deptCode = r[2].toString();
    p.gradeId = r[3].toInt();
    p.account = r[4].toString();
    p.bankId = r[5].toInt();
    p.inTime = db::storedDate(r[6]);
    p.outTime = db::storedDate(r[7]);
    p.memo = r[8].toString();
    p.foreign = isSet(r[9]);
    p.taxed = isSet(r[10]);
    p.stopped = isSet(r[11]);
    p.transferred = isSet(r[12]);
    p.psnMove = r[13];
    p.preDept = r[14].toString();
    // Null fields are left out of the hash. When save() later asks for such a field it gets empty
    // text, which textOrNull() turns back into Null.
    for (int n = 1; n <= 100; ++n)
        if (!r[14 + n].isNull())
            p.extras.insert(n, r[14 + n].toString());
    return p;
}

// Offers the departments assigned to the category in WA_Dept, limited to the operator's rights.
// The test on bDepEnd also leaves out rows where it is Null, as a comparison with Null is not
// true.
Result<QList<Department>> PersonStore::departments(const QString& category, const shell::AuthList& rights)
{
    QList<Department> out;
    const shell::BoundCondition allowed = rights.condition(shell::AuthColumn::DepartmentCode);
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT Department.cDepCode, Department.cDepName FROM Department INNER JOIN WA_Dept"
        " ON Department.cDepCode = WA_Dept.cDept_Num WHERE Department.bDepEnd <> 0 AND WA_Dept.cWjGradeNum = ?"_s
            + allowed.andClause() + u" ORDER BY Department.cDepCode"_s,
        QVariantList{category} + allowed.values);
    if (!rs.isOpen())
        return fail();
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

// Gives the codes of departments() as a set for quick membership tests, so the same category,
// rights and bDepEnd limits apply.
Result<QSet<QString>> PersonStore::departmentCodes(const QString& category, const shell::AuthList& rights)
{
    const Result<QList<Department>> depts = departments(category, rights);
    if (!depts.ok())
        return depts.error();
    QSet<QString> out;
    for (const Department& d : depts.value())
        out.insert(d.code);
    return out;
}

// Tells whether somebody else in the category has the same account at the same bank. Both must
// match, and a Null account is compared as empty text.
Result<bool> PersonStore::accountShared(const QString& category, const QString& account, int bankId,
                                               const QString& exceptNumber)
{
    // The latest row of each person decides: a person transferred out gives his account free.
    QString sql = u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_psn WHERE WA_psn.cWjGradeNum = ?"
                  " AND coalesce(WA_psn.cAccount, '') = ? AND WA_psn.i_id = ?"_s;
    QVariantList params{category, nonNull(account), bankId};
    // A null exceptNumber means that nobody is left out, which is how save() asks for a new
    // person. An empty but non-null text would still add the condition.
    if (!exceptNumber.isNull()) {
        sql += u" AND WA_psn.cPsn_Num <> ?"_s;
        params << exceptNumber;
    }
    // A person with an active row in month 3 and a transferred one in month 4 is judged by month
    // 4, so his account is free. If he is active again in month 5, it counts as taken once more.
    sql +=
        u" AND EXISTS (SELECT 1 FROM WA_WjData w WHERE w.cWjGradeNum = WA_psn.cWjGradeNum"
        " AND w.cPsn_Num = WA_psn.cPsn_Num AND COALESCE(w.bDCBZ, 0) = 0 AND w.iMonth = (SELECT max(m.iMonth)"
        " FROM WA_WjData m WHERE m.cWjGradeNum = WA_psn.cWjGradeNum AND m.cPsn_Num = WA_psn.cPsn_Num)))"_s;
    const db::SuiteRecordset rs = m_db.openRecordset(sql, params);
    if (!rs.isOpen())
        return fail();
    return rs.RecordCount() > 0;
}

// Looks through all months of the category and ignores case, so "a12" is in use once "A12" exists.
// Rows marked as transferred count too.
Result<bool> PersonStore::numberUsed(const QString& category, const QString& number)
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND lower(cPsn_Num) = lower(?))"_s,
        {category, number});
    if (!rs.isOpen())
        return fail();
    return rs.RecordCount() > 0;
}

// As numberUsed(), but the name must match too. The number is compared without regard to case, the
// name as it is written.
Result<bool> PersonStore::numberNameUsed(const QString& category, const QString& number, const QString& name)
{
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ?"
                           " AND lower(cPsn_Num) = lower(?) AND cPsn_Name = ?)"_s,
                           {category, number, name});
    if (!rs.isOpen())
        return fail();
    return rs.RecordCount() > 0;
}

// Asks about a single month, and a Null transfer flag counts as active.
Result<bool> PersonStore::activeNumberInMonth(const QString& category, const QString& number, int month)
{
    return m_db.exists(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND lower(cPsn_Num) = lower(?)"
                       " AND COALESCE(bDCBZ, 0) = 0 AND iMonth = ?"_s,
                       {category, number, month});
}

// Asks about any month of the category. Unlike activeNumberInMonth(), the number is compared
// without lower().
Result<bool> PersonStore::activeNumber(const QString& category, const QString& number)
{
    return m_db.exists(
        u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ? AND COALESCE(bDCBZ, 0) = 0"_s,
        {category, number});
}

// Adds a person or updates one found by storedNumber and storedName, the key under which the card
// read him. The checks and writes run in the callback given to writeIntoMonth. A refusal sets one
// of the flags below and returns an empty Status before anything is written; the flags become the
// outcome at the end.
SaveOutcome PersonStore::save(const PersonSave& s)
{
    const PersonRecord& p = s.person;
    // Reads the connection's last failure, so it is to be used directly after the call that
    // failed.
    const auto failed = [&]() -> Status { return m_db.lastFailure(); };
    bool duplicate = false;
    bool deleted = false;
    bool accountTaken = false;
    bool nameTaken = false;
    bool outsideRights = false;

    // Names and values are collected in step, so the insert and the update can append both lists
    // in the same order. A field missing from the person's extras is written as Null, which clears
    // what was stored.
    QStringList extraCols;
    QVariantList extraValues;
    for (int n : s.extraFields) {
        extraCols << db::ident::extraFieldColumn(n);
        extraValues << textOrNull(p.extras.value(n));
    }

    const Result<shell::MonthWritten> written = shell::writeIntoMonth(
        m_db, {s.category, s.month, s.accYear}, [&](shell::MonthWrite& month) -> Status {
            // The card's refusals checked again under the lock: another workstation
            // may have saved the account or the name meanwhile.
            if (p.bankId != 0) {
                // An edited person is left out by his own number, or his unchanged account would
                // count as shared. For a new person nobody is left out. Without a bank (0) the
                // question is not asked.
                const Result<bool> shared = accountShared(s.category, p.account, p.bankId, s.add ? QString() : p.number);
                if (!shared.ok())
                    return shared.error();
                if (*shared) {
                    accountTaken = true;
                    return {};
                }
            }
            if (!s.add) {
                const Result<db::Rows> stored = m_db.rows(
                    u"SELECT cDept_num FROM WA_psn WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s
                        + m_db.dialect().holdRows(db::RowHold::Update),
                    {s.category, s.storedNumber, s.storedName});
                if (!stored.ok())
                    return stored.error();
                // The rights are tested against the stored department, not the one chosen on the
                // card. If no row is found this passes, and the update further down reports the
                // person as deleted.
                if (!stored->isEmpty() && !s.depts.contains(stored->first().value(0).toString())) {
                    outsideRights = true;
                    return {};
                }
            }
            // Outer blanks in the stored name do not make it a new name here. With "Li " stored
            // and "Li" on the card the check is skipped, as it could find the person's own row;
            // the rename at the end still writes "Li".
            if (!s.add && p.name != s.storedName.trimmed()) {
                const Result<bool> used = numberNameUsed(s.category, p.number, p.name);
                if (!used.ok())
                    return used.error();
                if (*used) {
                    nameTaken = true;
                    return {};
                }
            }
            if (s.add) {
                // Checked again under the lock: another workstation may have saved the number meanwhile.
                const Result<bool> used = numberUsed(s.category, p.number);
                if (!used.ok())
                    return failed();
                if (*used) {
                    duplicate = true;
                    return {};
                }

                QString cols = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, cAccount, dInTime, "
                               "dWjTFTime, cMemo, bForeign, bTaxBz, i_id, iPsnMove"_s;
                // The values follow the column list one for one, 13 of them before the additional
                // fields. The last one, iPsnMove, is the month for a stopped person and 0
                // otherwise.
                QVariantList values{s.category,
                                    p.number,
                                    p.name,
                                    p.deptCode,
                                    p.gradeId,
                                    p.account,
                                    dateOrNull(p.inTime),
                                    dateOrNull(p.outTime),
                                    textOrNull(p.memo.trimmed()),
                                    flag(p.foreign),
                                    flag(p.taxed),
                                    p.bankId,
                                    p.stopped ? s.month : 0};
                // Index 5 is cAccount, which must hold empty text rather than Null. The index has
                // to follow if the columns are reordered.
                values[5] = nonNull(p.account);
                for (const QString& c : extraCols)
                    cols += u", "_s + c;
                values += extraValues;
                // Gives one marker per value: 13 fixed values and 2 additional fields make "?"
                // followed by 14 times ", ?".
                QString marks = u"?"_s + u", ?"_s.repeated(values.size() - 1);
                if (!m_db.execute(u"INSERT INTO WA_psn ("_s + cols + u") VALUES ("_s + marks + u')', values))
                    return failed();

                // Every item of the account-wide list starts as 0 or empty text.
                const db::SuiteRecordset items = m_db.openRecordset(
                    u"SELECT iWjItem_id, iSetWjItemStyle FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
                if (!items.isOpen())
                    return failed();
                // WA_WjtblSet may list an item that has no column in WA_WjData. Such items are
                // skipped, since naming an unknown column would make the whole insert fail. Names
                // are compared in lower case.
                QSet<QString> present;
                for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
                    present.insert(c.name.toLower());
                QString dataCols = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, "
                                   "iAccMonth, bDCBZ, bTFBZ, cPreDeptNum"_s;
                // cPreDeptNum starts out equal to cDept_Num, so a later save, which fills it only
                // when Null, leaves this first department in place.
                QVariantList dataValues{s.category, p.number, p.name, p.deptCode, p.gradeId, s.accYear,
                                        s.month, s.period, flag(p.transferred), flag(p.stopped), p.deptCode};
                for (const QList<QVariant>& item : items.rows()) {
                    const QString col = db::ident::itemColumn(item[0].toInt());
                    if (!present.contains(col.toLower()))
                        continue;
                    dataCols += u", "_s + col;
                    // Style 0 marks a number item, any other style a text item. These starting
                    // values are the ones itemColumnsOf() treats as no data, so a newly added
                    // person can still be removed.
                    dataValues << (item[1].toInt() == 0 ? QVariant(0) : QVariant(nonNull(QString())));
                }
                marks = u"?"_s + u", ?"_s.repeated(dataValues.size() - 1);
                if (!m_db.execute(u"INSERT INTO WA_WjData ("_s + dataCols + u") VALUES ("_s + marks + u')',
                                  dataValues))
                    return failed();
                month.changed();
                return {};
            }

            // What the calculation and the totals depend on: a change of any of it
            // leaves the month to be calculated and summed again. The month row
            // holds the department, category and pay flags; the person file the
            // tax flags the calculation reads.
            const Result<bool> moved = m_db.exists(
                u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? AND cPsn_Num = ? AND cPsn_Name = ?"
                " AND (COALESCE(cDept_Num, '') <> ? OR COALESCE(iPsnGrd_id, 0) <> ?"
                " OR CASE WHEN COALESCE(bTFBZ, 0) <> 0 THEN 1 ELSE 0 END <> ?"
                " OR CASE WHEN COALESCE(bDCBZ, 0) <> 0 THEN 1 ELSE 0 END <> ?)"_s,
                {s.category, s.month, s.storedNumber, s.storedName, p.deptCode, p.gradeId, p.stopped ? 1 : 0,
                 p.transferred ? 1 : 0});
            if (!moved.ok())
                return failed();
            // Both comparisons have to run before the updates, which would make the stored values
            // equal to the new ones. CASE folds every nonzero flag to 1, so a stored -1 against a
            // new 1 is no change.
            const Result<bool> retaxed = m_db.exists(
                u"SELECT 1 FROM WA_psn WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"
                " AND (CASE WHEN COALESCE(bTaxBz, 0) <> 0 THEN 1 ELSE 0 END <> ?"
                " OR CASE WHEN COALESCE(bForeign, 0) <> 0 THEN 1 ELSE 0 END <> ?)"_s,
                {s.category, s.storedNumber, s.storedName, p.taxed ? 1 : 0, p.foreign ? 1 : 0});
            if (!retaxed.ok())
                return failed();
            // A save that alters only such things as the memo, account or dates does not mark the
            // month as changed.
            if (*moved || *retaxed)
                month.changed();
            // The person file before his month rows, as every writer of both takes them.
            QString sets = u"cDept_num = ?, iPsnGrd_id = ?, dInTime = ?, dWjTFTime = ?, cMemo = ?,"
                           " iPsnMove = CASE WHEN iPsnMove IS NULL OR iPsnMove >= ? THEN ? ELSE iPsnMove END,"
                           " bTaxBz = ?, bForeign = ?, i_id = ?, cAccount = ?"_s;
            // The month is bound for the iPsnMove test, and after it the value to set. In month 5
            // a stored 7 or Null becomes 5 for a stopped person and 0 for another, while a stored
            // 3 stays 3.
            QVariantList values{p.deptCode,          p.gradeId,       dateOrNull(p.inTime),
                                dateOrNull(p.outTime), textOrNull(p.memo.trimmed()), s.month,
                                p.stopped ? s.month : 0, flag(p.taxed), flag(p.foreign),
                                p.bankId,            nonNull(p.account)};
            for (const QString& c : extraCols)
                sets += u", "_s + c + u" = ?"_s;
            values += extraValues;
            // The key comes last because its markers stand in the WHERE clause, after all those of
            // SET. It uses the stored name, as the rename has not happened yet.
            values << s.category << s.storedNumber << s.storedName;
            const db::ExecResult updated = m_db.execute(
                u"UPDATE WA_psn SET "_s + sets + u" WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                values);
            if (!updated)
                return failed();
            // Deleted elsewhere since the card read him: nothing of his is written back.
            if (updated.rowsAffected < 1) {
                // An error is returned here, unlike for the refusals, because the month may
                // already have been marked as changed. The flag lets the outcome say Deleted
                // instead of Failed.
                deleted = true;
                return Error{ErrorKind::RowConflict, {}, {}};
            }
            // The department is bound twice: for cDept_Num, and for cPreDeptNum where that is
            // still Null. Only the row of this month is touched.
            if (!m_db.execute(u"UPDATE WA_WjData SET cDept_Num = ?, cPreDeptNum = coalesce(cPreDeptNum, ?),"
                              " iPsnGrd_id = ?, iYear = ?, iAccMonth = ?, bTFBZ = ?, bDCBZ = ?"
                              " WHERE cWjGradeNum = ? AND iMonth = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                              {p.deptCode, p.deptCode, p.gradeId, s.accYear, s.period, flag(p.stopped),
                               flag(p.transferred), s.category, s.month, s.storedNumber, s.storedName}))
                return failed();

            // A new name reaches every row of the person, in every month, in this transaction.
            if (p.name != s.storedName) {
                // The rename comes last because the statements above find the rows by the stored
                // name. WA_SDS is not present in every database, so it is asked for first.
                QStringList tables{u"WA_psn"_s, u"WA_WjData"_s};
                if (m_db.tableExists(u"WA_SDS"_s))
                    tables << u"WA_SDS"_s;
                for (const QString& table : tables)
                    if (!m_db.execute(u"UPDATE "_s + table
                                          + u" SET cPsn_Name = ? WHERE cPsn_Num = ? AND cPsn_Name = ? AND cWjGradeNum = ?"_s,
                                      {p.name, s.storedNumber, s.storedName, s.category}))
                        return failed();
            }
            return {};
        });
    // This must be asked before written.ok(), since a deleted person also arrives as an error and
    // would otherwise be reported as Failed.
    if (deleted)
        return {SaveOutcome::Kind::Deleted, {}};
    if (!written.ok())
        return {SaveOutcome::Kind::Failed, written.error()};
    if (written->monthClosed)
        return {SaveOutcome::Kind::MonthClosed, {}};
    // Refusals come back with a successful result, so Saved may be returned only after every flag
    // has been tested.
    if (duplicate)
        return {SaveOutcome::Kind::Duplicate, {}};
    if (accountTaken)
        return {SaveOutcome::Kind::AccountShared, {}};
    if (nameTaken)
        return {SaveOutcome::Kind::NameTaken, {}};
    if (outsideRights)
        return {SaveOutcome::Kind::OutsideRights, {}};
    return {SaveOutcome::Kind::Saved, {}};
}

// Builds a condition that is true when any item of the category holds a value in a WA_WjData row.
// An empty text can mean a failed query or a category without usable items; only ok tells them
// apart.
QString PersonStore::itemColumnsOf(const QString& category, bool* ok)
{
    *ok = false;
    const db::SuiteRecordset items = m_db.openRecordset(
        u"SELECT WA_WjItem.iWjItem_id, WA_WjtblSet.iSetWjItemStyle FROM WA_WjItem INNER JOIN WA_WjtblSet"
        " ON WA_WjtblSet.iWjItem_id = WA_WjItem.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ?"_s,
        {category});
    if (!items.isOpen())
        return {};
    QSet<QString> present;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
        present.insert(c.name.toLower());
    QStringList tests;
    for (const QList<QVariant>& item : items.rows()) {
        const QString col = db::ident::itemColumn(item[0].toInt());
        if (!present.contains(col.toLower()))
            continue;
        // Number items are compared with 0 and text items with empty text, the values a new month
        // row starts with.
        tests << (item[1].toInt() == 0 ? col + u" <> 0"_s : col + u" <> ''"_s);
    }
    *ok = true;
    return tests.join(u" OR "_s);
}

// The text tells the operator that payroll data exists and the person cannot be deleted.
QString PersonStore::hasPayrollDataText()
{
    return u"已有工资数据，不能删除当前人员！"_s;
}

// Looks at all months, not only the open one, and goes by the number without the name. Rows of
// another name under the same number therefore count as well.
Result<bool> PersonStore::hasPayrollData(const QString& category, const QString& number)
{
    bool ok = false;
    const QString tests = itemColumnsOf(category, &ok);
    if (!ok)
        return fail();
    // Without any item there is nothing to test, and the statement below would contain empty
    // parentheses, which is not valid SQL.
    if (tests.isEmpty())
        return false;
    // A Null value fails every test: it is no payroll data.
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ?"
                           " AND ("_s + tests + u"))"_s,
                           {category, number});
    if (!rs.isOpen())
        return fail();
    return rs.RecordCount() > 0;
}

// Deletes the person from the file and from all his months, not only the month in scope. The
// check, the marking of months and both deletes run in one writeIntoMonth callback, and the first
// failure ends it.
Result<shell::MonthWritten> PersonStore::remove(const shell::MonthScope& scope, const QString& number,
                                                const QString& name)
{
    const QVariantList person{scope.category, number, name};
    return shell::writeIntoMonth(m_db, scope, [&](shell::MonthWrite& changes) -> Status {
        // Asked again once the month's marks are held: a pay saved
        // elsewhere since the list's check is seen here, never deleted.
        const Result<bool> data = hasPayrollData(scope.category, number);
        if (!data.ok())
            return data.error();
        // Here the refusal travels as an error with its text, since the method has no outcome
        // kinds as save() has.
        if (*data)
            return Error{ErrorKind::Refused, hasPayrollDataText(), {}};
        // Each month that counted him is summed again without him.
        const Result<db::Rows> months = m_db.rows(
            u"SELECT DISTINCT iMonth FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s,
            person);
        if (!months.ok())
            return months.error();
        // The months must be collected before the deletes, as afterwards no row tells which ones
        // he was in. With rows in months 3 and 4, both are marked.
        for (const QList<QVariant>& m : months.value())
            changes.changed(m.value(0).toInt());
        // The person file goes before the month rows, the same order in which save() writes them.
        if (const Status s = m_db.execute(
                u"DELETE FROM WA_psn WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s, person);
            !s.ok())
            return s;
        return m_db.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                            person);
    });
}

// Reads the table person, which is separate from the payroll file WA_psn, without limiting it to a
// category or to the operator's departments.
Result<QList<Employee>> PersonStore::employees()
{
    QList<Employee> out;
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT cPersonCode, cPersonName, cDepCode FROM person ORDER BY cPersonCode"_s);
    if (!rs.isOpen())
        return fail();
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toString(), r[1].toString(), r[2].toString()});
    return out;
}

// A failed query counts as having no employees, so the caller gets a plain yes or no and no error
// to handle.
bool PersonStore::hasEmployees()
{
    return answerOr(m_db.exists(u"SELECT 1 FROM person"_s), false, lcPersonnel(), u"the employee list"_s);
}

} // namespace wj::personnel
