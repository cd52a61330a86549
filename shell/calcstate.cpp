/*
 * Keeps a calculated and a summed mark for each month of a category, and answers date questions
 * about the category. seedCalcState has to add the month's row before a mark can stick, since
 * setMonthMarks only updates. The flag setters and ClearMonthMarks all go through setMonthMarks,
 * which raises the generation in the same statement, so whoever kept the number from
 * ReadMonthMarks can tell later that the marks were written again.
 */
#include "shell/calcstate.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"
#include "shell/payrolldata.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;

namespace {

const QString kTitle = u"工资管理"_s;

} // namespace

db::TableDef calcStateTable()
{
    return db::TableDef(u"WA_State"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int).required())
        .col(ColumnDef::of(u"bCalBZ"_s, ColumnType::Flag).withDefault(0))
        .col(ColumnDef::of(u"bSumBZ"_s, ColumnType::Flag).withDefault(0))
        .col(ColumnDef::text(calcRecordColumn(), 40))
        .col(ColumnDef::of(calcGenerationColumn(), ColumnType::BigInt).withDefault(0))
        .key({u"cWjGradeNum"_s, u"iMonth"_s});
}

Status seedCalcState(db::SuiteDatabase& db, const QString& gradeNum)
{
    // Table and rows are made inside one transaction, and the first error leaves the lambda at
    // once, so no later month is tried.
    const Status s = db::withTransaction(db, [&]() -> Status {
        if (!db.tableExists(u"WA_State"_s))
            if (const db::ExecResult r = db.createTable(calcStateTable()); !r)
                return r;
        for (int month = 1; month <= 12; ++month) {
            const Result<bool> there = db.exists(
                u"SELECT 1 FROM WA_State WHERE cWjGradeNum = ? AND iMonth = ?"_s, {gradeNum, month});
            if (!there.ok())
                return there.error();
            // Skipping the months already there makes a repeated call harmless: with months 1 to 5
            // present, only 6 to 12 are inserted.
            if (there.value())
                continue;
            if (const db::ExecResult r = db.execute(
                    u"INSERT INTO WA_State (cWjGradeNum, iMonth, bCalBZ, bSumBZ) VALUES (?, ?, 0, 0)"_s,
                    {gradeNum, month});
                !r)
                return r;
        }
        return {};
    });
    if (!s.ok())
        return s.error().withMessage(u"WA_State"_s);
    return s;
}

QString calcRecordColumn()
{
    return u"cCalRecord"_s;
}

QString calcGenerationColumn()
{
    return u"iGeneration"_s;
}

Status setMonthMarks(db::SuiteDatabase& db, const QString& gradeNum, int month, std::optional<bool> calculated,
                     std::optional<bool> summed, const QString& record)
{
    // The columns from a fixed list, never a caller's text.
    QStringList sets;
    QVariantList params;
    if (calculated) {
        sets << u"bCalBZ = ?"_s << u"cCalRecord = ?"_s;
        // The record is rewritten whenever the calculated mark is. Clearing the mark, or setting
        // it without a record, binds a null string, so an earlier calculation's record cannot stay
        // behind and seem to belong to the new state.
        params << (*calculated ? 1 : 0)
               << (*calculated && !record.isEmpty() ? QVariant(record) : QVariant(QMetaType(QMetaType::QString)));
    }
    if (summed) {
        sets << u"bSumBZ = ?"_s;
        params << (*summed ? 1 : 0);
    }
    // With neither mark given no statement runs, and the generation stays where it was.
    if (sets.isEmpty())
        return {};
    // COALESCE makes a null generation count as 0 and move to 1; null + 1 would stay null and hide
    // every later change.
    sets << u"iGeneration = COALESCE(iGeneration, 0) + 1"_s;
    // Values bind by position, and the WHERE clause follows the SET list, so the key comes last.
    // Marking month 3 calculated with record R binds 1, R, the category, 3.
    params << gradeNum << month;
    return db.execute(u"UPDATE WA_State SET "_s + sets.join(u", "_s) + u" WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                      params);
}

bool SetCalcFlag(db::SuiteDatabase& db, const QString& gradeNum, int month, bool value)
{
    return setMonthMarks(db, gradeNum, month, value, std::nullopt).ok();
}

bool SetSumFlag(db::SuiteDatabase& db, const QString& gradeNum, int month, bool value)
{
    return setMonthMarks(db, gradeNum, month, std::nullopt, value).ok();
}

Status ClearMonthMarks(db::SuiteDatabase& db, const QString& gradeNum, int month)
{
    return setMonthMarks(db, gradeNum, month, false, false);
}

Result<MonthMarks> ReadMonthMarks(db::SuiteDatabase& db, const QString& gradeNum, int month, bool hold)
{
    const Result<db::Rows> rows =
        db.rows(u"SELECT bCalBZ, bSumBZ, cCalRecord, iGeneration FROM WA_State WHERE cWjGradeNum = ? AND iMonth = ?"_s
                    + db.dialect().holdRows(hold ? db::RowHold::Share : db::RowHold::None),
                {gradeNum, month});
    if (!rows.ok())
        return rows.error();
    // A missing row is no error: it reads like a freshly seeded one, with no marks, no record and
    // generation 0.
    if (rows.value().isEmpty())
        return MonthMarks{};
    const auto& row = rows.value().first();
    return MonthMarks{row.value(0).toInt() != 0, row.value(1).toInt() != 0, row.value(2).toString(),
                      row.value(3).toLongLong()};
}

bool CheckBizMonthAhead(db::SuiteDatabase& db, const Session& login, const QString& gradeNum,
                        const QString& year, const QString& month, const QString& day, int lastYear,
                        int lastMonth, const PeriodCalendar& calendar, Notifier& notifier)
{
    if (!hasPayrollRows(db, gradeNum))
        return false;
    // The month and day are placed in the accounting year, whatever the year text says.
    const int period =
        calendar.periodOfDate(QDate(login.giAccYear, month.trimmed().toInt(), day.trimmed().toInt()));
    // One period past the last closed month is still allowed: with lastMonth 3, period 4 passes
    // and period 5 goes on to the notice. A typed year other than lastYear is not judged here.
    if (lastMonth + 1 >= period || year.trimmed().toInt() != lastYear)
        return false;
    const QString next = calendar.periodText(lastMonth + 1);
    notifier.notify(u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到 "_s +
                        next.left(4) + u" 年 "_s + next.right(2) + u" 月"_s,
                    Notifier::Icon::Information, kTitle);
    return true;
}

QDate GetGradeStartDate(db::SuiteDatabase& db, const QString& gradeNum)
{
    // A missing row, a failed query and an empty column all end as an invalid date, so a caller
    // has to test isValid before using it.
    return db.scalar(u"SELECT dStart_time FROM WA_account WHERE cWjGradeNum = ?"_s, {gradeNum})
        .valueOr()
        .toDate();
}

} // namespace wj::shell
