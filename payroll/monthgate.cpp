#include "payroll/monthgate.h"

#include "payroll/calcrecord.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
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
    return closed.year > month.accYear || (closed.year == month.accYear && closed.month >= month.month);
}

} // namespace

Result<MonthVerdict> monthVerdict(db::SuiteDatabase& db, const shell::MonthScope& month)
{
    // The category's row before the marks, the order every step takes them in.
    // Held only inside the caller's transaction: a read that only warns holds
    // nothing past its statement, and waits for no calculation elsewhere.
    const bool hold = db.transactionDepth() > 0;
    const Result<shell::ClosedMonth> closed =
        shell::readClosedMonth(db, month.category, hold ? shell::RowHold::Share : shell::RowHold::None);
    if (!closed.ok() && !closed.is(ErrorKind::NoRow))
        return closed.error();
    if (closed.ok() && closedMonth(*closed, month))
        return MonthVerdict::Vouched;
    const Result<shell::MonthMarks> marks = shell::ReadMonthMarks(db, month.category, month.month, hold);
    if (!marks.ok())
        return marks.error().withMessage(u"WA_State"_s);
    if (marks->calculated && !marks->record.isEmpty()) {
        const Result<QString> record = calculationRecord(db, month.category, month.month);
        if (!record.ok())
            return record.error();
        if (*record == marks->record)
            return marks->summed ? MonthVerdict::Vouched : MonthVerdict::NotSummed;
    }
    // Nothing to calculate or sum: the month's rows are what they are.
    const Result<bool> active =
        db.exists(u"SELECT 1 FROM WA_WjData WHERE "_s + activeMonthCondition(), {month.category, month.month});
    if (!active.ok())
        return active.error().withMessage(u"WA_WjData"_s);
    if (!active.value())
        return MonthVerdict::Vouched;
    return MonthVerdict::NotCalculated;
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

namespace {

// The verdict, or its failure told; nothing then.
std::optional<MonthVerdict> toldVerdict(db::SuiteDatabase& db, const shell::MonthScope& month,
                                        shell::Notifier& notifier)
{
    const Result<MonthVerdict> verdict = monthVerdict(db, month);
    if (verdict.ok())
        return *verdict;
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
    if (*verdict != MonthVerdict::NotCalculated)
        return true;
    notifier.notify(monthRefusalText(*verdict), shell::Notifier::Icon::Warning, kTitle);
    return false;
}

Status recordCalculated(db::SuiteDatabase& db, const QString& category, int month, std::optional<bool> summed)
{
    const Result<QString> record = calculationRecord(db, category, month);
    if (!record.ok())
        return record.error();
    return shell::setMonthMarks(db, category, month, true, summed, *record);
}

} // namespace wj::payroll
