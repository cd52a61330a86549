/*
 * Brings employees of the suite into one payroll category for the open month, several at a time.
 * BatchStore holds the SQL, while BatchAdd decides which rows may go in and turns errors into
 * outcomes. The usual path is employees() to offer candidates, check() to test the ticked ones,
 * and addChosen() to write them through BatchStore::insert(), one call per person. Because check()
 * only reads and the data can change after it, addChosen() tests department rights again and
 * insert() tests the number again.
 */
#include "personnel/batchadd.h"

#include "personnel/personstore.h"
#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "platform/text/gbktext.h"
#include "setup/datarights.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"

#include <QScopeGuard>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

// Yields an empty string, not an error, when no such field is defined; insert() takes an empty
// phoneColumn to mean that the phone is left out.
Result<QString> BatchStore::cellPhoneColumn()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT iNum FROM WA_PsnMsg WHERE cMsgName = ?"_s, {u"手机号"_s});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"the phone field"_s);
    if (rows.value().isEmpty())
        return QString();
    return db::ident::extraFieldColumn(rows.value().first()[0].toInt());
}

// The order matters: employees() takes the first name as the grade of the rows it offers.
Result<QStringList> BatchStore::gradeNames()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_grade"_s);
    QStringList out;
    for (const QList<QVariant>& r : rows.value())
        out << r[0].toString();
    return out;
}

// A name that no grade carries gives 0 rather than an error, and a name carried by several gives
// the lowest id. Only a failed query is an error.
Result<int> BatchStore::gradeId(const QString& name)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iPsnGrd_id FROM WA_grade WHERE cPsnGrd = ? ORDER BY iPsnGrd_id"_s, {name});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_grade"_s);
    return rows.value().isEmpty() ? 0 : rows.value().first()[0].toInt();
}

// The inner join leaves out persons whose department code has no department row. The left join
// keeps those without a personmsg row, and their phone is then empty.
Result<QList<BatchRow>> BatchStore::employeesOf(const QString& deptName)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT person.cPersonCode, person.cPersonName, person.cDepCode, department.cDepName,"
        " personmsg.cPersonPhone FROM person INNER JOIN department ON person.cDepCode = department.cDepCode"
        " LEFT JOIN personmsg ON personmsg.cPersonCode = person.cPersonCode WHERE department.cDepName = ?"
        " ORDER BY person.cPersonCode"_s,
        {deptName});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"the suite's employees"_s);
    QList<BatchRow> out;
    for (const QList<QVariant>& r : rows.value()) {
        BatchRow row;
        row.ticked = true;
        row.code = r[0].toString();
        row.name = r[1].toString();
        row.deptCode = r[2].toString();
        row.deptName = r[3].toString();
        row.phone = r[4].toString();
        out << row;
    }
    return out;
}

// Numbers come back in the case they are stored in; check() folds them before comparing.
Result<QSet<QString>> BatchStore::numbers(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cPsn_Num FROM WA_psn WHERE cWjGradeNum = ?"_s, {category});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_psn"_s);
    QSet<QString> out;
    for (const QList<QVariant>& r : rows.value())
        out.insert(r[0].toString());
    return out;
}

Result<QSet<QString>> BatchStore::departments(const QString& category, const shell::AuthList& rights)
{
    return PersonStore(m_db).departmentCodes(category, rights);
}

// Writes the person's WA_psn row, then the matching WA_WjData row for the month. An error at any
// step ends the callback before month.changed() is reached. The caller must look at monthClosed
// even when the result is ok, since a closed month is not reported as an error.
Result<shell::MonthWritten> BatchStore::insert(const BatchContext& c, const BatchRow& row, int gradeId,
                                               const QString& phoneColumn)
{
    const shell::MonthScope scope{c.category, c.month, c.accYear};
    return shell::writeIntoMonth(m_db, scope, [&](shell::MonthWrite& month) -> Status {
        // The dialog's check looked before it was answered; another workstation
        // may have given the number to someone since.
        const Result<bool> used = m_db.exists(
            u"SELECT 1 FROM WA_psn WHERE cWjGradeNum = ? AND lower(cPsn_Num) = lower(?)"_s, {c.category, row.code});
        if (!used.ok())
            return used.error();
        // Reported as a unique violation so that addChosen() ends with Duplicate instead of
        // Failed.
        if (*used)
            return Error{ErrorKind::UniqueViolation, u"人员编号："_s + row.code, {}};
        // Columns and values are matched by position, so an addition to one list needs its partner
        // at the same place in the other. The two dates are bound as null.
        QString cols = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, cAccount, dInTime, dWjTFTime,"
                       " bForeign, bTaxBz, i_id, iPsnMove"_s;
        QVariantList values{c.category, row.code, row.name, row.deptCode, gradeId, u""_s,
                            QVariant(QMetaType::fromType<QDate>()), QVariant(QMetaType::fromType<QDate>()),
                            0, 1, 0, 0};
        if (!phoneColumn.isEmpty()) {
            cols += u", "_s + phoneColumn;
            values << row.phone;
        }
        // Builds one placeholder per value: 12 values give one mark followed by 11 more, and the
        // phone makes it 13.
        const auto marks = [](qsizetype n) -> QString { return u"?"_s + u", ?"_s.repeated(n - 1); };
        if (const db::ExecResult r =
                m_db.execute(u"INSERT INTO WA_psn ("_s + cols + u") VALUES ("_s + marks(values.size()) + u')', values);
            !r)
            return r;

        const Result<db::Rows> items = m_db.rows(u"SELECT iWjItem_id, iSetWjItemStyle FROM WA_WjtblSet"_s);
        if (!items.ok())
            return items.error();
        // An item can be defined without having its column in WA_WjData. Such items are skipped
        // below, as naming a missing column would make the whole INSERT fail. Names are lowered on
        // both sides so that case does not matter.
        QSet<QString> present;
        for (const db::ColumnInfo& col : m_db.columns(u"WA_WjData"_s))
            present.insert(col.name.toLower());
        QString dataCols = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth,"
                           " bDCBZ, bTFBZ"_s;
        QVariantList data{c.category, row.code, row.name, row.deptCode, gradeId, c.accYear, c.month, c.month, 0, 0};
        for (const QList<QVariant>& item : items.value()) {
            const QString col = db::ident::itemColumn(item[0].toInt());
            if (!present.contains(col.toLower()))
                continue;
            dataCols += u", "_s + col;
            // Style 0 starts at the number 0, any other style at empty text. With one item of each
            // kind, the ten fixed values grow to twelve.
            data << (item[1].toInt() == 0 ? QVariant(0) : QVariant(u""_s));
        }
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO WA_WjData ("_s + dataCols + u") VALUES ("_s + marks(data.size()) + u')', data);
            !r)
            return r;
        // A new row of the month: it is to be calculated and summed before the month is trusted.
        month.changed();
        return {};
    });
}

BatchAdd::BatchAdd(BatchStore& store, BatchContext context)
    : m_store(store)
    , m_context(std::move(context))
{}

// Codes are brought to the category's length here, so check() compares them in that form. If no
// grade exists the grade stays empty, which check() refuses for a ticked row.
Result<QList<BatchRow>> BatchAdd::employees(const QString& deptName)
{
    const Result<QStringList> grades = m_store.gradeNames();
    if (!grades.ok())
        return grades.error();
    Result<QList<BatchRow>> rows = m_store.employeesOf(deptName);
    if (!rows.ok())
        return rows.error();
    QList<BatchRow> out = std::move(rows).value();
    const QString grade = grades.value().value(0);
    for (BatchRow& r : out) {
        r.code = ConvertPsnCode(r.code, m_context.psnLen);
        r.grade = grade;
    }
    return out;
}

// Matches by name, as employees() does, so it takes out all departments of that name, whether
// their rows are ticked or not.
void BatchAdd::removeDepartment(QList<BatchRow>& rows, const QString& deptName)
{
    rows.removeIf([&](const BatchRow& r) { return r.deptName == deptName; });
}

// An empty text means that no ticked row was refused, which also holds when none is ticked.
// Otherwise the text is for the first failing row in list order, and an error means that a read
// failed.
Result<QString> BatchAdd::check(const QList<BatchRow>& rows)
{
    const Result<QSet<QString>> stored = m_store.numbers(m_context.category);
    if (!stored.ok())
        return stored.error();
    const Result<QSet<QString>> depts = m_store.departments(m_context.category, m_context.depts);
    if (!depts.ok())
        return depts.error();
    QSet<QString> existing;
    for (const QString& n : stored.value())
        existing.insert(n.toLower());
    // Counts ticked codes without regard to case: "a01" and "A01" both ticked give 2 and are
    // refused, but with one of them unticked the count is 1.
    QHash<QString, int> ticked;
    for (const BatchRow& r : rows)
        if (r.ticked)
            ticked[r.code.toLower()] += 1;
    for (const BatchRow& r : rows) {
        if (!r.ticked)
            continue;
        if (r.code.isEmpty())
            return u"人员编码不能为空"_s;
        if (r.name.isEmpty())
            return u"人员姓名不能为空"_s;
        if (r.grade.isEmpty())
            return u"人员类别不能为空"_s;
        // Employees come by department name: a namesake department elsewhere brings its own code.
        if (!depts.value().contains(r.deptCode))
            return setup::DataRights::refusalText();
        if (existing.contains(r.code.toLower()))
            return u"待加入的人员编码与已存在的相同工资类别的人员编码重复"_s;
        if (ticked.value(r.code.toLower()) > 1)
            return u"待加入的人员编码不能有重复"_s;
    }
    return QString();
}

QString BatchAdd::Outcome::message() const
{
    switch (kind) {
    case Kind::Added:
        return {};
    case Kind::Refused:
        return setup::DataRights::refusalText();
    case Kind::Duplicate:
        return u" 人员编号不允许重复,请选择其他人员"_s;
    case Kind::Failed:
        return u"导入人员有误，请检查数据是否有误，再进行导入！"_s;
    case Kind::MonthClosed:
        return shell::monthAlreadyClosedText();
    case Kind::Busy:
        return shell::rowHeldElsewhereText();
    }
    return {};
}

// Runs once per addChosen() call, even when nothing was added and the count is 0.
void BatchStore::inserted(qint64 added)
{
    db::analyseAfterWrite(m_db, {u"WA_psn"_s, u"WA_WjData"_s}, added);
}

// Stops at the first failure and keeps what was written before it. If the second of three persons
// is a duplicate, added is 1 and the third is not tried.
BatchAdd::Outcome BatchAdd::addChosen(const QList<BatchRow>& rows, const QString& phoneColumn)
{
    Outcome out;
    // Whatever ends the run, the persons it added are written, and counted.
    const auto counted = qScopeGuard([&] { m_store.inserted(out.added); });
    // A ticked row without a grade is passed over silently here, whereas check() refuses it.
    const auto written = [](const BatchRow& r) { return r.ticked && !r.grade.isEmpty(); };
    const Result<QSet<QString>> depts = m_store.departments(m_context.category, m_context.depts);
    if (!depts.ok()) {
        out.kind = Outcome::Kind::Failed;
        out.reason = depts.error().text();
        return out;
    }
    // Rights are tested for all rows before the first write, so a refused department means that
    // nobody is added.
    for (const BatchRow& r : rows)
        if (written(r) && !depts.value().contains(r.deptCode)) {
            out.kind = Outcome::Kind::Refused;
            return out;
        }
    for (const BatchRow& r : rows) {
        if (!written(r))
            continue;
        BatchRow row = r;
        row.code = ConvertPsnCode(r.code, m_context.psnLen);
        const Result<int> grade = m_store.gradeId(row.grade);
        // A failed grade lookup is carried on as if the insert had failed, so one branch below
        // handles both.
        const Result<shell::MonthWritten> inserted = grade.ok()
            ? m_store.insert(m_context, row, grade.value(), phoneColumn)
            : Result<shell::MonthWritten>(grade.error());
        if (!inserted.ok()) {
            out.kind = inserted.is(ErrorKind::UniqueViolation) ? Outcome::Kind::Duplicate
                       : inserted.is(ErrorKind::Busy)          ? Outcome::Kind::Busy
                                                               : Outcome::Kind::Failed;
            out.reason = shell::failureText(lcPersonnel(), inserted.error(), u"batch addition"_s);
            return out;
        }
        // Another workstation closed the month: the persons added before it stay.
        if (inserted->monthClosed) {
            out.kind = Outcome::Kind::MonthClosed;
            return out;
        }
        ++out.added;
    }
    return out;
}

} // namespace wj::personnel
