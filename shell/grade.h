#pragma once

#include "platform/core/result.h"
#include "platform/db/dialect.h"
#include "platform/db/schema.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

struct Session;
struct RunState;

// The open payroll category; while none is open it holds the account row '000'.
struct Grade
{
    QString cWjGradeNum = QStringLiteral("000");
    QString cWjGradeName;
    QString cMoney;
    bool bBank = false;
    bool bMinus_tax = false;
    bool bInteger = false;
    int iInteger_DW = 0;
    QString cDepLevel = QStringLiteral("     "); // five characters, blank-padded
    int iPsn_len = 0;
    int iLastMonth = 0;
    int iLastYear = 0;

    // The currency name: the part of cMoney before its first blank.
    QString currencyName() const;
};

// One row of WA_account.
struct AccountRow
{
    Grade grade;
    QDate dStart_time;
    bool bOnlyWjGrade = false;
    bool bHZGrade = false;
    bool bOpenClose = false;
};

// WA_account: one row per category and the account row '000'.
db::TableDef waAccountTable();

// The department coding rule: AccInformation 'cDepLevel', cValue or, when Null,
// cDefault; blank-padded or cut to five characters.
QString readDepLevel(db::SuiteDatabase& db);
std::optional<AccountRow> readAccountRow(db::SuiteDatabase& db, const QString& number);
// The category's last closed month and its year as the database holds them.
// Another workstation's month-end, reversal or year-end moves them at any
// time: every decision that depends on them reads them afresh, never from a
// copy made at log-on.
struct ClosedMonth
{
    int month = 0;
    int year = 0;

    // Changes may still go into the business month of the account year.
    bool leavesOpen(int businessMonth, int accYear) const { return month < businessMonth && year == accYear; }
};
// How the read holds the category's row until the caller's transaction ends:
// Share for a write into the month, so that a month-end elsewhere waits for it;
// Update for the steps that move the closed month.
using RowHold = db::RowHold;
Result<ClosedMonth> readClosedMonth(db::SuiteDatabase& db, const QString& category, RowHold hold = RowHold::None);
// The run's copies of the open category's closed month (gGrade and
// giLastMonth / giLastYear) brought up to the database; they stay as they
// were when the read failed.
Status refreshClosedMonth(db::SuiteDatabase& db, RunState& state);
// A write into a month that has been closed, here or elsewhere, meanwhile.
QString monthAlreadyClosedText();

// Single-category mode: fewer than 3 rows and the first row has bOnlyWjGrade.
bool isSingleCategoryMode(db::SuiteDatabase& db);
// A category other than '000' and '999' exists.
bool hasCategory(db::SuiteDatabase& db);

// Items of the category list: a blank, the number, five blanks, the name.
QStringList gradeListItems(db::SuiteDatabase& db);
// The number of a list item: the first three characters of the trimmed item.
QString gradeNumberOfItem(const QString& item);

// The calendar the checks need: the accounting period of a date and the text
// "YYYY.MM" of a period.
struct PeriodCalendar
{
    virtual ~PeriodCalendar() = default;
    virtual int periodOfDate(const QDate& date) const = 0;
    virtual QString periodText(int period) const = 0;
    // MonthOfText: the period whose text this is; 0 for none.
    int monthOfText(const QString& text) const
    {
        for (int period = 1; period <= 12; ++period)
            if (periodText(period) == text)
                return period;
        return 0;
    }
};

// Why a category cannot be opened at the business date (the three date checks,
// in their order), or an empty text when it can.
QString gradeOpenRefusal(const AccountRow& row, const Session& login, const PeriodCalendar& calendar);

// The refusal "月份超前" of start-up and opening: period > last closed + 1 in the same year.
QString monthAheadText(int lastMonth, const PeriodCalendar& calendar);
// The refusal of a category whose start period, that of date start, is still ahead.
QString notStartedText(const QDate& start, int startPeriod);

} // namespace wj::shell
