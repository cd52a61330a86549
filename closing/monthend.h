#pragma once

#include "closing/clearzero.h"
#include "closing/closingprompts.h"

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct PeriodCalendar;
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::closing {

class PortalPeriod;

// The failpoints of the month-end, in the order a run passes them.
const QStringList& monthEndFailpoints();

// What the operator answered before anything is written: the items to clear
// and remember, or nothing (No to "  是否选择清零项？  ", or 取消).
struct MonthEndAnswers
{
    std::optional<ClearChoice> clear;
};

struct MonthEndOutcome
{
    enum class Kind
    {
        Closed,  // committed; message is "月末处理完毕！"
        Refused, // nothing written
        Failed,  // rolled back; message says why
    };
    Kind kind = Kind::Refused;
    Message message;
    // The lag test found no category open for the period: GL_mend flagged it.
    bool periodClosed = false;
};

// The month-end of the open category (frmEndOfMonthProcess with Option1):
// the questions come first, then one transaction asks the month's gate,
// deletes the next month's rows, copies the month into it with the chosen
// items cleared, stores the remembered choice, marks the month closed and,
// when no category lags, flags the period in GL_mend. A kill at any moment leaves the account as
// before or as after; the portal learns the period after the commit.
class MonthEnd
{
public:
    // state.gGrade is the open category; after a close its iLastMonth moves.
    MonthEnd(db::SuiteDatabase& db, const shell::Session& session, shell::RunState& state,
             const shell::PeriodCalendar& calendar, PortalPeriod* portal);

    // Why the business month cannot be closed (already closed, not the month
    // after the last closed one, period 12); nothing when it can. The closed
    // month is read from the database and the run's copy brought up to it.
    std::optional<Message> refusal() const;

    MonthEndOutcome run(const MonthEndAnswers& answers);

    // Confirm of the dialog: asks, lets chooseClear show frmClearZero_c (the
    // lists as loaded; nothing when cancelled), runs and tells the outcome.
    // True when the dialog closes, false when it stays open.
    using ClearChooser = std::function<std::optional<ClearChoice>(ClearZeroLists&)>;
    bool confirm(ClosingPrompts& prompts, const ClearChooser& chooseClear);

    static QString doneText() { return QStringLiteral("月末处理完毕！"); }
    static QString yearEndText() { return QStringLiteral("  请做年末处理  "); }

private:
    // refusal: what the operator is told when a rule refused (nothing written).
    Status close(const MonthEndAnswers& answers, bool* periodClosed, std::optional<Message>* refusal);

    db::SuiteDatabase& m_db;
    const shell::Session& m_session;
    shell::RunState& m_state;
    const shell::PeriodCalendar& m_calendar;
    PortalPeriod* m_portal;
};

} // namespace wj::closing
