/*
 * Judges whether a month's figures may be used, and ties that judgement to the month's generation.
 * judge() does the reading for both forms: monthVerdict() asks it without holding rows and serves
 * the warnings and early checks, while vouchMonth() asks it with rows held, inside a booking's
 * transaction. A view takes a monthStamp() before it reads its figures, and VouchedMonth::covers()
 * later compares that stamp with the generation vouched for. recordCalculated() writes the record
 * of the settings that judge() compares. The check of booked vouchers is a separate hook,
 * registered at run time.
 */
#include "payroll/monthgate.h"

#include "payroll/calcrecord.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/statustexts.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"工资管理"_s;

// Rows of a closed month no longer change: it stays as its month-end vouched
// for it, whatever the settings became for the months after it.
bool closedMonth(const shell::ClosedMonth& closed, const shell::MonthScope& month)
{
    // Without the account year the months alone decide: never a month of a
    // later year taken for closed.
    if (month.accYear <= 0)
        return closed.month >= month.month;
    // The year decides first: with 2024/3 closed, 2023/11 counts as closed although 11 is greater
    // than 3, and 2024/4 does not.
    return closed.year > month.accYear || (closed.year == month.accYear && closed.month >= month.month);
}

// Verdict and generation come from one read of the marks, so the generation handed on is the one
// the verdict was reached at.
struct Judged
{
    MonthVerdict verdict = MonthVerdict::NotCalculated;
    qint64 generation = 0;
};

// The category's row before the marks and the marks before the rows, the
// order every step takes them in; held only when asked (a booking's
// transaction), so that a warning waits for no calculation elsewhere.
Result<Judged> judge(db::SuiteDatabase& db, const shell::MonthScope& month, bool hold)
{
    const Result<shell::ClosedMonth> closed =
        shell::readClosedMonth(db, month.category, hold ? shell::RowHold::Share : shell::RowHold::None);
    // A category without a row here has no closed month to go by, and the judging goes on; any
    // other failure ends it, since an unread row must not pass for an open month.
    if (!closed.ok() && !closed.is(ErrorKind::NoRow))
        return closed.error();
    const Result<shell::MonthMarks> marks = shell::ReadMonthMarks(db, month.category, month.month, hold);
    if (!marks.ok())
        return marks.error().withMessage(u"WA_State"_s);
    // Starts at the strictest verdict: a path below that proves nothing more leaves the month not
    // calculated.
    Judged out{MonthVerdict::NotCalculated, marks->generation};
    // Settled before rows and settings are looked at, so later changes to either cannot reopen the
    // question. The marks are read before this all the same, because the answer carries their
    // generation.
    if (closed.ok() && closedMonth(*closed, month)) {
        out.verdict = MonthVerdict::Vouched;
        return out;
    }
    // Nothing to calculate or sum comes before the marks: a month nobody is
    // paid in stands as it is, once its summary says so too. One row answers
    // each: the month's rows are not read in full.
    const Result<bool> active =
        db.exists(db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE "_s + activeMonthCondition(), 1),
                  {month.category, month.month});
    if (!active.ok())
        return active.error().withMessage(u"WA_WjData"_s);
    if (!active.value()) {
        // A database may lack the summary table; that counts as no summary, where a query on it
        // would fail.
        const Result<bool> summary =
            db.tableExists(u"WA_WjHZB"_s)
                ? db.exists(
                      db.dialect().limit(u"SELECT 1 FROM WA_WjHZB WHERE cWjGradeNum = ? AND iMonth = ?"_s, 1),
                      {month.category, month.month})
                : Result<bool>(false);
        if (!summary.ok())
            return summary.error().withMessage(u"WA_WjHZB"_s);
        // With nobody active, a summary that still stands holds totals of rows no longer there, so
        // the month has to be summed again.
        out.verdict = summary.value() ? MonthVerdict::NotSummed : MonthVerdict::Vouched;
        return out;
    }
    // The mark alone is not enough: it must come with a record, and that record must equal the one
    // worked out now from the settings. If a setting changed since, the two differ and the month
    // is not calculated, even when its summed mark is on.
    if (marks->calculated && !marks->record.isEmpty()) {
        const Result<QString> record = calculationRecord(db, month.category, month.month);
        if (!record.ok())
            return record.error();
        if (*record == marks->record)
            out.verdict = marks->summed ? MonthVerdict::Vouched : MonthVerdict::NotSummed;
    }
    return out;
}

Error refusal(MonthVerdict verdict, const QString& category)
{
    // The Refused kind lets callers tell a month that was judged and turned down from one that
    // could not be read. Not for Vouched, whose text is empty.
    return Error{ErrorKind::Refused, monthRefusalText(verdict, category), {}};
}

} // namespace

Result<MonthStamp> monthStamp(db::SuiteDatabase& db, const shell::MonthScope& month)
{
    const Result<shell::MonthMarks> marks = shell::ReadMonthMarks(db, month.category, month.month);
    if (!marks.ok())
        return marks.error().withMessage(u"WA_State"_s);
    return MonthStamp{marks->generation, month.category, month.month};
}

QString otherMonthText(const MonthStamp& read, const shell::MonthScope& month)
{
    const QString shown = QString::number(read.month) + u"月"_s;
    // Months alone could read the same on both sides, for instance month 5 of two categories, so a
    // differing category is named for both.
    if (read.category != month.category)
        return u"所显示的是工资类别["_s + read.category + u"]"_s + shown + u"的工资数据，不是工资类别["_s
               + month.category + u"]本月（"_s + QString::number(month.month)
               + u"月）的数据，请重新打开后再试。"_s;
    return u"所显示的是"_s + shown + u"的工资数据，不是本月（"_s + QString::number(month.month)
           + u"月）的数据，请重新打开后再试。"_s;
}

Result<MonthVerdict> monthVerdict(db::SuiteDatabase& db, const shell::MonthScope& month)
{
    // The generation is dropped here: with nothing held, the month may move right after the
    // answer, so this verdict cannot cover a later write.
    const Result<Judged> judged = judge(db, month, false);
    if (!judged.ok())
        return judged.error();
    return judged->verdict;
}

QString monthRefusalText(MonthVerdict verdict, const QString& category)
{
    const QString named = category.isEmpty() ? QString() : u"工资类别["_s + category + u']';
    switch (verdict) {
    case MonthVerdict::Vouched:
        return {};
    case MonthVerdict::NotCalculated:
        return named + u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s;
    case MonthVerdict::NotSummed:
        return named + u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s;
    }
    return {};
}

Status monthChecked(db::SuiteDatabase& db, const shell::MonthScope& month, const QString& category)
{
    const Result<MonthVerdict> verdict = monthVerdict(db, month);
    if (!verdict.ok())
        return verdict.error();
    if (*verdict != MonthVerdict::Vouched)
        return refusal(*verdict, category);
    return {};
}

// For a month vouched at generation 7, a stamp of 7 passes, one of 6 is refused with changedText,
// and a 7 from another month or category with otherMonthText(). A stamp without a generation skips
// the month test, and then equals no number, so it ends at changedText too.
Status VouchedMonth::covers(const MonthStamp& read, const QString& changedText) const
{
    // A generation of another month may equal this one's by chance.
    if (read.generation && (read.category != m_month.category || read.month != m_month.month))
        return Error{ErrorKind::Refused, otherMonthText(read, m_month), {}};
    if (read.generation == m_generation)
        return {};
    return Error{ErrorKind::Refused, changedText, {}};
}

Result<VouchedMonth> vouchMonth(db::Transaction& booking, const shell::MonthScope& month, const QString& category)
{
    // A transaction that did not begin could hold no rows for the booking, so its own error is
    // returned before anything is judged.
    if (!booking.active())
        return booking.beginError();
    const Result<Judged> judged = judge(booking.database(), month, true);
    if (!judged.ok())
        return judged.error();
    if (judged->verdict != MonthVerdict::Vouched)
        return refusal(judged->verdict, category);
    // The constructor is private and this function its friend, so a step that is handed a
    // VouchedMonth knows the month was judged under a transaction.
    return VouchedMonth(month, judged->generation);
}

namespace {

// The verdict, or its failure told; nothing then.
std::optional<MonthVerdict> toldVerdict(db::SuiteDatabase& db, const shell::MonthScope& month,
                                        shell::Notifier& notifier)
{
    const Result<MonthVerdict> verdict = monthVerdict(db, month);
    if (verdict.ok())
        return *verdict;
    // The failure is told here, once; callers see an empty result and return false without a
    // second message.
    notifier.notify(shell::failureText(lcPayroll(), verdict.error(), u"the month's marks"_s),
                    shell::Notifier::Icon::Critical, kTitle);
    return std::nullopt;
}

} // namespace

bool monthVouched(db::SuiteDatabase& db, const shell::MonthScope& month, shell::Notifier& notifier,
                  const QString& category)
{
    const std::optional<MonthVerdict> verdict = toldVerdict(db, month, notifier);
    if (!verdict)
        return false;
    if (*verdict == MonthVerdict::Vouched)
        return true;
    notifier.notify(monthRefusalText(*verdict, category), shell::Notifier::Icon::Warning, kTitle);
    return false;
}

bool monthCalculated(db::SuiteDatabase& db, const shell::MonthScope& month, shell::Notifier& notifier)
{
    const std::optional<MonthVerdict> verdict = toldVerdict(db, month, notifier);
    if (!verdict)
        return false;
    // A month that is calculated but not summed passes without a word here, where monthVouched()
    // would warn and answer false.
    if (*verdict != MonthVerdict::NotCalculated)
        return true;
    notifier.notify(monthRefusalText(*verdict), shell::Notifier::Icon::Warning, kTitle);
    return false;
}

Status recordCalculated(db::SuiteDatabase& db, const QString& category, int month, std::optional<bool> summed)
{
    // The same function judge() calls, so the month passes that comparison until the settings
    // change. If the record cannot be worked out, no mark is set.
    const Result<QString> record = calculationRecord(db, category, month);
    if (!record.ok())
        return record.error();
    return shell::setMonthMarks(db, category, month, true, summed, *record);
}

namespace {

BookedCheck& registeredBookedCheck()
{
    // Created on first use, so the check can be registered during static initialisation whatever
    // order the files start in. There is one for the whole process, and a later registration
    // replaces it.
    static BookedCheck check;
    return check;
}

} // namespace

void setBookedCheck(BookedCheck check)
{
    registeredBookedCheck() = std::move(check);
}

Status bookedFiguresStand(db::SuiteDatabase& db, const shell::MonthScope& month, const MonthStamp& now, bool named)
{
    // Calling an empty std::function would throw, so an unregistered check is tested for first and
    // counts as passed.
    if (!registeredBookedCheck())
        return {};
    return registeredBookedCheck()(db, month, now, named);
}

} // namespace wj::payroll
