/*
 * Closes the business month of the open category and fills the next month from it. The confirm
 * step gathers the operator's answers and passes them to run, which asks refusal first, then lets
 * close do the writing in one transaction, and after the commit moves the month held in memory and
 * tells the portal. The closed month and the booked figures are tested twice: early without a
 * hold, so the operator hears of a refusal before the questions, and again inside the transaction,
 * where the answer counts. The run state is shared with the rest of the program, so refusal
 * refreshes it and run changes it after a successful commit.
 */
#include "closing/monthend.h"

#include "closing/closingperiod.h"
#include "payroll/monthgate.h"
#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/categorycommands.h"
#include "setup/categorystore.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/session.h"
#include "shell/statustexts.h"

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using Icon = Message::Icon;

// The strings repeat the literals at the WJ_FAILPOINT lines of close and run; a step added,
// renamed or moved there has to be changed here too.
const QStringList& monthEndFailpoints()
{
    static const QStringList names = {u"monthend.begin"_s,  u"monthend.deleted"_s,   u"monthend.copied"_s,
                                      u"monthend.remembered"_s, u"monthend.marked"_s, u"monthend.committed"_s,
                                      u"monthend.done"_s};
    return names;
}

// Keeps references and a bare pointer, so what is passed in must outlive this object. The portal
// may be null; run then skips telling it.
MonthEnd::MonthEnd(db::SuiteDatabase& db, const shell::Session& session, shell::RunState& state,
                   const shell::PeriodCalendar& calendar, PortalPeriod* portal)
    : m_db(db)
    , m_session(session)
    , m_state(state)
    , m_calendar(calendar)
    , m_portal(portal)
{
}

// Though const, this updates the run state through its reference. A failed refresh is logged and
// the checks go on with the month already in memory; close reads it again under its hold.
std::optional<Message> MonthEnd::refusal() const
{
    // Another workstation may have closed the month since this one read it.
    if (const Status read = shell::refreshClosedMonth(m_db, m_state); !read.ok())
        logged(lcClosing(), read.error(), u"closed month of "_s + m_state.gGrade.cWjGradeNum);
    const shell::Grade& grade = m_state.gGrade;
    // Also catches a business month before the last closed one: with month 5 closed, 5 and 4 are
    // refused here and 6 goes on.
    if (grade.iLastMonth >= m_session.giMonth)
        return Message{u"本月已做月结，不能重复处理。"_s, Icon::Information, {}};
    // An unreadable row or an invalid start date both give start period 0.
    const std::optional<shell::AccountRow> row = shell::readAccountRow(m_db, grade.cWjGradeNum);
    const int startPeriod =
        row && row->dStart_time.isValid() ? m_calendar.periodOfDate(row->dStart_time) : 0;
    if (!setup::monthFollowsLastClosed(grade.iLastMonth, startPeriod, m_session.giMonth))
        return Message{setup::monthAheadOfClosingText(), Icon::Information, u"工资管理"_s};
    // Tests the period, not the month. The text must stay exactly yearEndText(), because confirm
    // compares it to decide whether the dialog stays open.
    if (m_session.giPeriod >= 12)
        return Message{yearEndText(), Icon::None, {}};
    // Told before the questions; the close decides again under its hold.
    const shell::MonthScope month{grade.cWjGradeNum, m_session.giMonth, m_session.giAccYear};
    // The stamp is used only when it could be read; otherwise its error becomes the status. Only a
    // Refused status stops the operator here, other errors are logged, since close makes the
    // comparison again and fails on them.
    const Result<payroll::MonthStamp> now = payroll::monthStamp(m_db, month);
    const Status booked = now.ok() ? payroll::bookedFiguresStand(m_db, month, *now) : Status(now.error());
    if (booked.is(ErrorKind::Refused))
        return Message{booked.error().text(), Icon::Warning, u"工资管理"_s};
    if (!booked.ok())
        logged(lcClosing(), booked.error(), u"comparing the month's vouchers"_s);
    return std::nullopt;
}

// Every return before the commit leaves the transaction uncommitted. The refusal is filled only
// when a rule said no, which is how run tells a refusal from a failure; periodClosed is set before
// the commit and means nothing unless the status is ok.
Status MonthEnd::close(const MonthEndAnswers& answers, bool* periodClosed, std::optional<Message>* refusal)
{
    const shell::Grade& grade = m_state.gGrade;
    const QString category = grade.cWjGradeNum;
    const int month = m_session.giMonth;
    ClosingStore store(m_db);
    const Result<QList<ClearItem>> items = store.categoryItems(category);
    if (!items.ok())
        return items.error();

    CopyPlan plan;
    plan.category = category;
    plan.month = month;
    plan.carrySmallChange = grade.bInteger;
    // Items 4 and 5 go to fields of their own whether or not the operator chose them; the others
    // are cleared only when chosen. With items 4, 5 and 9 and only 9 chosen, cleared holds just 9;
    // without a choice it stays empty.
    for (const ClearItem& item : items.value()) {
        if (item.id == 4)
            plan.smallChangeOfMonth = 4;
        else if (item.id == 5)
            plan.smallChangeCarried = 5;
        else if (answers.clear && answers.clear->items.contains(item.id))
            plan.cleared << item;
    }

    WJ_FAILPOINT("monthend.begin");
    db::Transaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // Decided again under the category's row: of two month-ends of one month
    // only the first closes it, and the second copies nothing over the next.
    const Result<shell::ClosedMonth> closed = shell::readClosedMonth(m_db, category, shell::RowHold::Update);
    if (!closed.ok())
        return closed.error();
    if (closed->month >= month) {
        *refusal = Message{shell::monthAlreadyClosedText(), Icon::Information, {}};
        return Error{ErrorKind::Refused, (*refusal)->text, {}};
    }
    // Closed only as calculated and summed since its rows and settings last
    // changed, read under the category's row: nothing changes it meanwhile.
    const shell::MonthScope scope{category, month, m_session.giAccYear};
    // Must come before the voucher comparison, which needs the stamp this gives.
    const Result<payroll::VouchedMonth> vouched = payroll::vouchMonth(tx, scope);
    if (vouched.is(ErrorKind::Refused))
        *refusal = Message{vouched.error().text(), Icon::Warning, u"工资管理"_s};
    if (!vouched.ok())
        return vouched.error();
    // Nor on vouchers the month's figures no longer give.
    const Status booked = payroll::bookedFiguresStand(m_db, scope, vouched->stamp());
    if (booked.is(ErrorKind::Refused))
        *refusal = Message{booked.error().text(), Icon::Warning, u"工资管理"_s};
    if (!booked.ok())
        return booked.error();
    // Rows left from an earlier close of the same month go before the copy, or they would mix with
    // the new ones. Closing month 5 replaces month 6.
    if (Status s = store.deleteNextMonth(category, month); !s.ok())
        return s;
    WJ_FAILPOINT("monthend.deleted");
    if (Result<qint64> copied = store.copyMonth(plan); !copied.ok())
        return copied.error();
    // The new month's rows are copies with items cleared: a month reopened and
    // closed again must not keep the marks of the rows it had before.
    if (Status s = shell::ClearMonthMarks(m_db, category, month + 1); !s.ok())
        return s;
    WJ_FAILPOINT("monthend.copied");
    // No choice leaves the remembered one untouched, while a choice with no items is still stored.
    if (answers.clear)
        if (Status s = store.remember(category, answers.clear->items, answers.clear->keep); !s.ok())
            return s;
    WJ_FAILPOINT("monthend.remembered");
    if (Status s = store.markClosed(category, month, m_session.giAccYear); !s.ok())
        return s;
    // Once no category but '000' and '998' lags behind the month, payroll has
    // closed the period ('999' counts like any other).
    setup::CategoryStore categories(m_db);
    // Asked after markClosed, in the same transaction; before it, this category would itself count
    // as lagging.
    const Result<bool> lagging = categories.hasCategoryBehindMonth(month);
    if (!lagging.ok())
        return lagging.error();
    *periodClosed = !lagging.value();
    if (*periodClosed)
        if (Status s = categories.markPayrollClosedInLedger(m_session.giPeriod); !s.ok())
            return s;
    WJ_FAILPOINT("monthend.marked");
    return tx.commit();
}

MonthEndOutcome MonthEnd::run(const MonthEndAnswers& answers)
{
    MonthEndOutcome out;
    if (std::optional<Message> refused = refusal()) {
        out.message = *refused;
        return out;
    }
    bool periodClosed = false;
    std::optional<Message> refusal;
    // A Refused status without a message falls through to the failure branch. On a real refusal
    // the month is read again, as another workstation may have closed it.
    if (const Status closed = close(answers, &periodClosed, &refusal); closed.is(ErrorKind::Refused) && refusal) {
        if (const Status read = shell::refreshClosedMonth(m_db, m_state); !read.ok())
            logged(lcClosing(), read.error(), u"closed month of "_s + m_state.gGrade.cWjGradeNum);
        out.message = *refusal;
        return out;
    } else if (!closed.ok()) {
        logged(lcClosing(), closed.error(), u"month-end of "_s + m_state.gGrade.cWjGradeNum);
        out.kind = MonthEndOutcome::Kind::Failed;
        out.message = {shell::heldElsewhereOr(closed.error(), u"月末处理未成功！\n"_s + closed.error().text()),
                       Icon::Critical, u"工资管理"_s};
        return out;
    }
    WJ_FAILPOINT("monthend.committed");
    // Both copies of the last closed month move together, and only after the commit, so a failed
    // close leaves them as they were.
    m_state.gGrade.iLastMonth = m_session.giMonth;
    m_state.gGrade.iLastYear = m_session.giAccYear;
    m_state.giLastMonth = m_session.giMonth;
    m_state.giLastYear = m_session.giAccYear;
    // The account is closed either way; a portal that missed the period hears
    // it again at the next start.
    if (m_portal)
        if (const Result<int> told = ClosingPeriod::reconcile(m_db, *m_portal); !told.ok())
            logged(lcClosing(), told.error(), u"telling the portal the closed period"_s);
    WJ_FAILPOINT("monthend.done");
    out.kind = MonthEndOutcome::Kind::Closed;
    out.periodClosed = periodClosed;
    out.message = {doneText(), Icon::None, {}};
    return out;
}

// A No to the first question closes the dialog with nothing written.
bool MonthEnd::confirm(ClosingPrompts& prompts, const ClearChooser& chooseClear)
{
    if (std::optional<Message> refused = refusal()) {
        prompts.tell(*refused);
        // The period-12 message keeps the dialog open for the year-end.
        return refused->text != yearEndText();
    }
    if (!prompts.ask(u"  月末处理之后,本月工资将不许变动!  \n\r  继续月末处理吗？  "_s))
        return true;
    MonthEndAnswers answers;
    if (prompts.ask(u"  是否选择清零项？  "_s)) {
        ClosingStore store(m_db);
        Result<ClearZeroLists> lists =
            ClearZeroLists::load(store, ClearZeroLists::Mode::MonthEnd, m_state.gGrade.cWjGradeNum);
        if (!lists.ok()) {
            logged(lcClosing(), lists.error(), u"items to clear"_s);
            prompts.tell({u"月末处理未成功！\n"_s + lists.error().text(), Icon::Critical, u"工资管理"_s});
            return false;
        }
        // Cancelling the choice, or having no chooser, does not stop the month-end: it runs with
        // no chosen items to clear.
        if (chooseClear)
            answers.clear = chooseClear(lists.value());
    }
    const MonthEndOutcome out = run(answers);
    prompts.tell(out.message);
    // A refusal from run closes the dialog; a failure keeps it open so the operator can try again.
    return out.kind != MonthEndOutcome::Kind::Failed;
}

} // namespace wj::closing
