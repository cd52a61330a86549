/*
 * Reads payroll category rows from WA_account and decides whether a category may be opened at the
 * business date. readAccountRow fills the kind of row that gradeOpenRefusal judges.
 * readClosedMonth reports a failed read as an error, which refreshClosedMonth passes on; the list
 * and yes-or-no queries answer a failed read as if nothing were there.
 */
#include "shell/grade.h"

#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/deptcoding.h"
#include "shell/loginstate.h"
#include "shell/session.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;

QString Grade::currencyName() const
{
    // Without a blank the name is empty, not the whole text: "USD 7.1" yields "USD", but "USD"
    // alone yields nothing.
    const qsizetype blank = cMoney.indexOf(u' ');
    return blank < 0 ? QString() : cMoney.left(blank);
}

db::TableDef waAccountTable()
{
    const auto flag = [](const QString& n) { return ColumnDef::of(n, ColumnType::Flag).withDefault(0); };
    const auto small = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int).withDefault(0); };
    return db::TableDef(u"WA_account"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cWjGradeName"_s, 40))
        .col(flag(u"bHZGrade"_s))
        .col(flag(u"bOnlyWjGrade"_s))
        .col(ColumnDef::of(u"dStart_time"_s, ColumnType::Date))
        .col(flag(u"bOpenClose"_s))
        .col(ColumnDef::text(u"cMoney"_s, 40))
        .col(flag(u"bBank"_s))
        .col(flag(u"bMinus_tax"_s))
        .col(flag(u"bInteger"_s))
        .col(small(u"iInteger_DW"_s))
        .col(small(u"iPsn_len"_s))
        .col(small(u"iLastMonth"_s))
        .col(small(u"iLastYear"_s))
        .key({u"cWjGradeNum"_s});
}

QString readDepLevel(db::SuiteDatabase& db)
{
    return suite::accountDeptLevel(db);
}

std::optional<AccountRow> readAccountRow(db::SuiteDatabase& db, const QString& number)
{
    db::SuiteRecordset rs = db.openRecordset(u"SELECT * FROM WA_account WHERE cWjGradeNum = ?"_s, {number});
    if (!rs.isOpen() || rs.Eof())
        return std::nullopt;
    // cDepLevel is not filled here and keeps its five blanks; readDepLevel supplies that value.
    AccountRow row;
    Grade& g = row.grade;
    g.cWjGradeNum = rs[u"cWjGradeNum"_s].toString().trimmed();
    g.cWjGradeName = rs[u"cWjGradeName"_s].toString().trimmed();
    g.cMoney = rs[u"cMoney"_s].toString().trimmed();
    g.bBank = rs[u"bBank"_s].toInt() != 0;
    g.bMinus_tax = rs[u"bMinus_tax"_s].toInt() != 0;
    g.bInteger = rs[u"bInteger"_s].toInt() != 0;
    g.iInteger_DW = rs[u"iInteger_DW"_s].toInt();
    g.iPsn_len = rs[u"iPsn_len"_s].toInt();
    g.iLastMonth = rs[u"iLastMonth"_s].toInt();
    g.iLastYear = rs[u"iLastYear"_s].toInt();
    row.dStart_time = rs[u"dStart_time"_s].toDate();
    row.bOnlyWjGrade = rs[u"bOnlyWjGrade"_s].toInt() != 0;
    row.bHZGrade = rs[u"bHZGrade"_s].toInt() != 0;
    row.bOpenClose = rs[u"bOpenClose"_s].toInt() != 0;
    return row;
}

Result<ClosedMonth> readClosedMonth(db::SuiteDatabase& db, const QString& category, RowHold hold)
{
    // The hold clause must come last, after the WHERE; Share and Update need a transaction opened
    // by the caller.
    const Result<db::Rows> rows = db.rows(
        u"SELECT iLastMonth, iLastYear FROM WA_account WHERE cWjGradeNum = ?"_s + db.dialect().holdRows(hold),
        {category});
    if (!rows.ok())
        return rows.error();
    // A missing category must not pass for month 0, a value that gradeOpenRefusal acts on.
    if (rows->isEmpty())
        return Error::noRow(u"工资类别 "_s + category + u" 不存在"_s);
    return ClosedMonth{rows->front().value(0).toInt(), rows->front().value(1).toInt()};
}

Status refreshClosedMonth(db::SuiteDatabase& db, RunState& state)
{
    const Result<ClosedMonth> closed = readClosedMonth(db, state.gGrade.cWjGradeNum);
    if (!closed.ok())
        return closed.error();
    // Both copies of the pair change together, so gGrade and giLastMonth / giLastYear agree
    // afterwards.
    state.gGrade.iLastMonth = closed->month;
    state.gGrade.iLastYear = closed->year;
    state.giLastMonth = closed->month;
    state.giLastYear = closed->year;
    return {};
}

QString monthAlreadyClosedText()
{
    return u"本月已做月结，不能重复处理。"_s;
}

bool isSingleCategoryMode(db::SuiteDatabase& db)
{
    db::SuiteRecordset rs =
        db.openRecordset(u"SELECT cWjGradeNum, bOnlyWjGrade FROM WA_account ORDER BY cWjGradeNum"_s);
    // The recordset still stands on its first row, so value(1) is the flag of the lowest number.
    // Rows 000 and 001 with the flag set on 000 give true; a third row gives false whatever the
    // flag.
    return rs.isOpen() && !rs.Eof() && rs.RecordCount() < 3 && rs.value(1).toInt() != 0;
}

bool hasCategory(db::SuiteDatabase& db)
{
    return db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum <> '000' AND cWjGradeNum <> '999'"_s)
        .valueOr(false);
}

QStringList gradeListItems(db::SuiteDatabase& db)
{
    QStringList items;
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT cWjGradeNum, cWjGradeName FROM WA_account WHERE cWjGradeNum <> '000' ORDER BY cWjGradeNum"_s);
    // Testing isOpen here makes a failed query give an empty list. '999' is listed, although
    // hasCategory does not count it.
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        items << u" "_s + rs.value(0).toString().trimmed() + u"     "_s + rs.value(1).toString().trimmed();
    return items;
}

QString gradeNumberOfItem(const QString& item)
{
    // Relies on three-character numbers: " 001     Staff" gives "001", but a shorter number would
    // bring blanks along.
    return item.trimmed().left(3);
}

QString monthAheadText(int lastMonth, const PeriodCalendar& calendar)
{
    // With lastMonth 3 this is the text of period 4, say "2024.04", shown as year 2024 and month
    // 04.
    const QString next = calendar.periodText(lastMonth + 1);
    return u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到"_s + next.left(4) + u" 年 "_s
           + next.right(2) + u" 月。"_s;
}

QString notStartedText(const QDate& start, int startPeriod)
{
    return u"该工资类别在当前业务日期时还未被启用，请重新选择业务日期！\n该工资类别启用会计日期为 "_s
           + QString::number(start.year()) + u" 年 "_s + QString::number(startPeriod) + u" 月"_s;
}

QString gradeOpenRefusal(const AccountRow& row, const Session& login, const PeriodCalendar& calendar)
{
    const Grade& g = row.grade;
    // Must stay ahead of the month check below, which could also refuse such a category but with a
    // less specific text. Started in 2023 with iLastMonth 0, it is refused in month 3 of 2024,
    // while month 1 passes this check.
    if (g.iLastMonth == 0 && login.giMonth > 1 && row.dStart_time.isValid()
        && login.giBizYear > row.dStart_time.year())
        return u"该工资类别为年末处理后的第一月，请重新选择业务日期！  "_s;
    if (row.dStart_time.isValid()) {
        const int startPeriod = calendar.periodOfDate(row.dStart_time);
        if (calendar.periodOfDate(login.bizDate()) < startPeriod)
            return notStartedText(row.dStart_time, startPeriod);
    }
    // With iLastMonth 3, period 4 passes and period 5 is refused. A different iLastYear skips the
    // check.
    if (g.iLastYear == login.giAccYear && login.giPeriod > g.iLastMonth + 1)
        return monthAheadText(g.iLastMonth, calendar);
    return {};
}

} // namespace wj::shell
