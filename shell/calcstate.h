#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QDate>
#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

// Whether a category's month has been recalculated (bCalBZ) and summed (bSumBZ)
// since its data last changed: the money-out functions trust a month only then.
namespace wj::shell {

class Notifier;
struct Session;
struct PeriodCalendar;

// WA_State: one row per category and month, keyed by both. A calculated mark
// keeps its record (cCalRecord): what the month was calculated with besides
// its rows, which the month's gate compares with the settings as they stand.
// The generation (iGeneration) moves with every change of the marks and every
// write that takes them: figures read at one generation are the month's as
// long as it stands there.
db::TableDef calcStateTable();
QString calcRecordColumn();
QString calcGenerationColumn();

// Gives the category the rows of months 1 to 12 it lacks, both flags clear;
// rows already there keep their flags. Creates the table when it is missing.
Status seedCalcState(db::SuiteDatabase& db, const QString& gradeNum);

// Sets the marks given, in the caller's transaction, the others as they
// stand, and moves the month's generation; a failure keeps the driver's
// reason and class (a held row is Busy).
// The calculated mark goes with its record (none: nothing vouches for what it
// was calculated with). A month without a row stays without one.
Status setMonthMarks(db::SuiteDatabase& db, const QString& gradeNum, int month, std::optional<bool> calculated,
                     std::optional<bool> summed, const QString& record = {});
// Set a flag of one month of the category, the calculated one without a
// record. A month without a row stays without one. False only when the
// statement failed.
bool SetCalcFlag(db::SuiteDatabase& db, const QString& gradeNum, int month, bool value);
bool SetSumFlag(db::SuiteDatabase& db, const QString& gradeNum, int month, bool value);
// Clears both flags of the month in one statement: amounts written outside the
// calculation leave neither its results nor its totals to be trusted. A writer
// of the month's rows goes through writeIntoMonth (shell/monthwrite.h), which
// clears them in the write's own transaction. A month without a row stays
// without one.
Status ClearMonthMarks(db::SuiteDatabase& db, const QString& gradeNum, int month);

// The month's two flags as they stand now; another workstation may have set or
// cleared them since this one last looked. A month without a row has neither.
struct MonthMarks
{
    bool calculated = false;
    bool summed = false;
    QString record; // the calculated mark's record; empty: none
    qint64 generation = 0;
};
// hold: on PostgreSQL the row is held (FOR SHARE) until the caller's
// transaction ends, so that a write elsewhere waits for it.
Result<MonthMarks> ReadMonthMarks(db::SuiteDatabase& db, const QString& gradeNum, int month, bool hold = false);

// Whether a month may be booked or closed is the month's gate's to say
// (payroll/monthgate.h), which compares the calculated mark's record too.

// True, after its notice, when the date (year, month and day texts) lies more
// than one period after the category's last closed month of lastYear. Only a
// category that has payroll data is checked; the period is that of the month
// and day in the accounting year.
bool CheckBizMonthAhead(db::SuiteDatabase& db, const Session& login, const QString& gradeNum,
                        const QString& year, const QString& month, const QString& day, int lastYear,
                        int lastMonth, const PeriodCalendar& calendar, Notifier& notifier);

// dStart_time of the category's WA_account row; invalid when there is none.
QDate GetGradeStartDate(db::SuiteDatabase& db, const QString& gradeNum);

} // namespace wj::shell
