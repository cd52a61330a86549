#pragma once

#include "platform/core/result.h"
#include "shell/monthwrite.h"
#include "shell/notifier.h"

#include <QString>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
class Transaction;
} // namespace wj::db

// May a month's figures be booked or closed? The one answer every consumer
// asks: the allocation and its vouchers, the month-end and the year-end, the
// category summary, the bank file, the scenario programs, and the reports and
// money-out lists that warn.
//
// It comes in two forms. A step that books, pays out or closes asks inside the
// transaction that writes (vouchMonth): what it read is held until the write
// commits, and what it writes is covered only when it was read at the month's
// generation as vouched. The lists, reports and checks before a question ask
// without holding anything (monthVerdict, monthChecked).
namespace wj::payroll {

enum class MonthVerdict
{
    Vouched,
    // Never calculated since its rows or its settings last changed: the
    // calculated mark is off, or its record no longer matches the settings.
    NotCalculated,
    // Calculated, but not summed since; or, without an active row, an old
    // summary still stands.
    NotSummed,
};

// When a view of a month's figures was read: the month's generation, read
// before the figures, which every calculation, summing and write into the
// month moves. A change between the stamp and the figures shows as a change.
// Without a generation the view was not read from the month as it stands.
// A generation counts within its category's month only: the stamp names them.
struct MonthStamp
{
    std::optional<qint64> generation;
    QString category;
    int month = 0;
    friend bool operator==(const MonthStamp&, const MonthStamp&) = default;
};

// The stamp of a view about to read the month's figures; holds nothing.
Result<MonthStamp> monthStamp(db::SuiteDatabase& db, const shell::MonthScope& month);

// The verdict as the month stands, for the lists and reports that warn:
// nothing is held. A closed month is vouched for as it was closed. A month
// without an active row (every person transferred out or stopped) has nothing
// to calculate: it is vouched for while it holds no summary either, whatever
// its marks say. A month without marks is not calculated.
Result<MonthVerdict> monthVerdict(db::SuiteDatabase& db, const shell::MonthScope& month);

// The refusal of a view read of another month (or category) than the one
// vouched for: it says which month the view shows.
QString otherMonthText(const MonthStamp& read, const shell::MonthScope& month);

// The warning of a refused month, the month-end's own; category: named in
// front where several categories are involved.
QString monthRefusalText(MonthVerdict verdict, const QString& category = {});

// The verdict as a step's refusal, for a check before a window or a question:
// ok when vouched; ErrorKind::Refused with the warning to tell (warning icon,
// "工资管理"); any other error: the month's marks could not be read.
Status monthChecked(db::SuiteDatabase& db, const shell::MonthScope& month, const QString& category = {});

// A month as vouched for inside a booking's transaction.
class VouchedMonth
{
public:
    const shell::MonthScope& month() const { return m_month; }
    qint64 generation() const { return m_generation; }
    MonthStamp stamp() const { return {m_generation, m_month.category, m_month.month}; }
    // Figures read at the stamp are the month as vouched for; otherwise
    // ErrorKind::Refused with changedText (what the consumer tells: open the
    // view again), or otherMonthText for a view of another month. A view not
    // read from the month is never covered.
    Status covers(const MonthStamp& read, const QString& changedText) const;

private:
    friend Result<VouchedMonth> vouchMonth(db::Transaction& booking, const shell::MonthScope& month,
                                           const QString& category);
    VouchedMonth(shell::MonthScope month, qint64 generation)
        : m_month(std::move(month))
        , m_generation(generation)
    {}

    shell::MonthScope m_month;
    qint64 m_generation = 0;
};

// The booking form, inside the transaction that books, pays out or closes the
// month (its argument is the proof): on PostgreSQL the category's row and the
// month's marks are held until it ends, so that a write or a month-end
// elsewhere waits and nothing changes under the booking. Refused as
// monthChecked refuses.
Result<VouchedMonth> vouchMonth(db::Transaction& booking, const shell::MonthScope& month,
                                const QString& category = {});

// The verdict told: nothing for a vouched month, else the warning (warning
// icon, "工资管理") or the reason it could not be read (error icon). True
// when vouched.
bool monthVouched(db::SuiteDatabase& db, const shell::MonthScope& month, shell::Notifier& notifier,
                  const QString& category = {});

// Only the calculation's side of the verdict, for the lists that warn and go
// on: true unless the month is not calculated, whose warning is told.
bool monthCalculated(db::SuiteDatabase& db, const shell::MonthScope& month, shell::Notifier& notifier);

// The month's calculated mark set with the record of the settings as they
// stand (and its summed mark when given): a loaded scenario's month, which
// declares its rows calculated as they are. In the caller's transaction.
Status recordCalculated(db::SuiteDatabase& db, const QString& category, int month,
                        std::optional<bool> summed = std::nullopt);

// Whether the month's vouchers still book the figures of generation `now`
// (refused naming the allocation type, and the category in front when
// `named`). Only the allocation knows how a voucher is made, and the closers
// that ask are its siblings: it registers the check with its tables. Without
// it no voucher can have been booked, and every month passes.
using BookedCheck =
    std::function<Status(db::SuiteDatabase&, const shell::MonthScope& month, const MonthStamp& now, bool named)>;
void setBookedCheck(BookedCheck check);
Status bookedFiguresStand(db::SuiteDatabase& db, const shell::MonthScope& month, const MonthStamp& now,
                          bool named = false);

} // namespace wj::payroll
