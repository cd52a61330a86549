#include "closing/monthreversal.h"

#include "closing/closingperiod.h"
#include "closing/closingstore.h"
#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/categorycommands.h"
#include "shell/grade.h"
#include "shell/monthwrite.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using Icon = Message::Icon;

namespace {

const QString kTitle = u"反结账"_s;
// The month the reversal was to reopen moved meanwhile.
const QString kMoved = u"该月已被其他工作站处理，请重新打开后再试。"_s;

} // namespace

const QStringList& reversalFailpoints()
{
    static const QStringList names = {u"reverse.begin"_s,  u"reverse.persons"_s,   u"reverse.rows"_s,
                                      u"reverse.marked"_s, u"reverse.committed"_s, u"reverse.done"_s};
    return names;
}

MonthReversal::MonthReversal(db::SuiteDatabase& db, const shell::Session& session, shell::RunState& state,
                             const shell::PeriodCalendar& calendar, PortalPeriod* portal,
                             const shell::WindowRegistry* registry)
    : m_db(db)
    , m_session(session)
    , m_state(state)
    , m_calendar(calendar)
    , m_portal(portal)
    , m_registry(registry)
{
}

bool MonthReversal::singleCategory() const
{
    return m_state.gbOnlyGrade;
}

Result<QList<MonthReversal::Entry>> MonthReversal::categories() const
{
    const Result<QList<std::pair<QString, QString>>> rows =
        ClosingStore(m_db).categoriesClosedAt(m_session.giPeriod - 1);
    if (!rows.ok())
        return logged(lcClosing(), rows.error(), u"categories to reverse"_s);
    QList<Entry> out;
    for (const auto& [number, name] : rows.value())
        out.append({number, number + u'[' + name + u']'});
    return out;
}

Message MonthReversal::noCategoryMessage()
{
    return {u"当前月份没有可进行反结账处理的工资类别！"_s, Icon::Critical, {}};
}

bool MonthReversal::WjGRADEDEAL(const QString& category) const
{
    const std::optional<shell::AccountRow> row = shell::readAccountRow(m_db, category);
    if (!row)
        return false;
    const int start = row->dStart_time.isValid() ? m_calendar.periodOfDate(row->dStart_time) : 0;
    return row->grade.iLastMonth < 12 && row->grade.iLastMonth + 1 > start;
}

Message MonthReversal::notReversibleMessage(const QString& category)
{
    return {u"工资类别["_s + category + u"]不能进行反结账处理！"_s, Icon::Critical, kTitle};
}

QString MonthReversal::monthLabel(const QString& category) const
{
    const std::optional<shell::AccountRow> row = shell::readAccountRow(m_db, category);
    const int month = row ? row->grade.iLastMonth + 1 : 0;
    const QString text = u"  进行反结账的会计月份:"_s + QString::number(month) + u"月"_s;
    return singleCategory() ? text.trimmed() : u"工资类别:"_s + category + text;
}

bool MonthReversal::hasVoucherRows(const QString& category, int month) const
{
    if (m_registry)
        if (const std::optional<bool> answer = m_registry->call(shell::hooks::MonthHasVouchers, category, month))
            return *answer;
    // A month whose vouchers cannot be looked for counts as having some.
    return answerOr(ClosingStore(m_db).hasVoucherRows(category, month), true, lcClosing(), u"vouchers of the month"_s);
}

bool MonthReversal::canReSettle(const QString& category) const
{
    if (!singleCategory())
        return true;
    const std::optional<shell::AccountRow> row = shell::readAccountRow(m_db, category);
    if (!row)
        return false;
    const int start = row->dStart_time.isValid() ? m_calendar.periodOfDate(row->dStart_time) : 0;
    const int last = row->grade.iLastMonth;
    if (start == 0 && (last == 0 || last == 12))
        return false;
    if (start != 0 && last < start)
        return false;
    return m_session.giPeriod - 1 == last;
}

Status MonthReversal::reverse(const QString& category, int lastMonth, int year)
{
    ClosingStore store(m_db);
    const int period = m_session.giPeriod;
    WJ_FAILPOINT("reverse.begin");
    db::Transaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // The month read before is the one reopened: had another workstation moved
    // it meanwhile, the wrong month's rows would go.
    const Result<shell::ClosedMonth> closed = shell::readClosedMonth(m_db, category, shell::RowHold::Update);
    if (!closed.ok())
        return closed.error();
    if (closed->month != lastMonth)
        return Error{ErrorKind::Refused, kMoved,
                     u"last closed month moved from %1 to %2"_s.arg(lastMonth).arg(closed->month)};
    if (Status s = store.deleteAddedPersons(category, period); !s.ok())
        return s;
    // The reopened month's tax goes with its payroll rows; earlier months keep theirs.
    if (Status s = store.deleteTaxRows(category, lastMonth + 1); !s.ok())
        return s;
    WJ_FAILPOINT("reverse.persons");
    if (Status s = store.deleteMonthRows(category, lastMonth + 1, year); !s.ok())
        return s;
    WJ_FAILPOINT("reverse.rows");
    if (Status s = store.reopen(category, lastMonth); !s.ok())
        return s;
    // The reopened month and the one whose rows went: a view read before,
    // booked after the month is closed again, would show what is no longer there.
    if (Status s = shell::advanceOpenMonths(m_db, category); !s.ok())
        return s.error().withMessage(u"WA_State"_s);
    WJ_FAILPOINT("reverse.marked");
    return tx.commit();
}

void MonthReversal::reloadOpenCategory(const QString& category, int lastMonth)
{
    if (m_state.gGrade.cWjGradeNum != category)
        return;
    const std::optional<shell::AccountRow> row = shell::readAccountRow(m_db, category);
    // Unreadable now, the row holds what the reversal wrote.
    m_state.gGrade.iLastMonth = row ? row->grade.iLastMonth : lastMonth - 1;
    if (row)
        m_state.gGrade.iLastYear = row->grade.iLastYear;
    m_state.giLastMonth = m_state.gGrade.iLastMonth;
    m_state.giLastYear = m_state.gGrade.iLastYear;
}

MonthReversal::Outcome MonthReversal::confirm(const QString& category, ClosingPrompts& prompts)
{
    const std::optional<shell::AccountRow> row = shell::readAccountRow(m_db, category);
    if (!row) {
        prompts.tell({u"当前月份不能进行反结账处理！"_s, Icon::Critical, {}});
        return Outcome::Refused;
    }
    // The category's own row: never the open-category record, which is '000'
    // while several categories are kept.
    const int lastMonth = row->grade.iLastMonth;
    const int year = row->grade.iLastYear;
    if (hasVoucherRows(category, lastMonth + 1)) {
        prompts.tell({u"已制单月份不能进行反结账处理！"_s, Icon::Critical, kTitle});
        return Outcome::Refused;
    }
    if (!canReSettle(category)) {
        prompts.tell({u"当前月份不能进行反结账处理！"_s, Icon::Critical, {}});
        return Outcome::Refused;
    }
    if (const Status reversed = reverse(category, lastMonth, year); !reversed.ok()) {
        logged(lcClosing(), reversed.error(), u"reversal of "_s + category);
        if (reversed.is(ErrorKind::Refused)) {
            // The dialog named a month that is no longer the one to reopen: it
            // closes, and the run holds the month as it now stands.
            if (m_state.gGrade.cWjGradeNum == category)
                if (const Status read = shell::refreshClosedMonth(m_db, m_state); !read.ok())
                    logged(lcClosing(), read.error(), u"closed month of "_s + category);
            prompts.tell({u"反结账未成功！\n"_s + reversed.error().message, Icon::Critical, kTitle});
            return Outcome::Refused;
        }
        prompts.tell({u"反结账未成功！"_s, Icon::Critical, kTitle});
        return Outcome::Failed;
    }
    WJ_FAILPOINT("reverse.committed");
    // The month-end's check and the menus read the open category from memory:
    // it must be the row the reversal left.
    reloadOpenCategory(category, lastMonth);
    if (m_portal)
        if (const Result<int> told = ClosingPeriod::reconcile(m_db, *m_portal); !told.ok())
            logged(lcClosing(), told.error(), u"telling the portal the closed period"_s);
    WJ_FAILPOINT("reverse.done");
    prompts.tell({u"反结账已成功完成！"_s, Icon::Information, kTitle});
    // The month named is the one just reopened, as the row read before the
    // reversal holds it: the reloaded row already stands a month earlier.
    if (singleCategory())
        prompts.tell({setup::monthAheadOfClosingText() + u"\r本工资类别已处理到"_s + QString::number(year)
                          + u" 年 "_s + QString::number(lastMonth) + u" 月。"_s,
                      Icon::Information, u"工资管理"_s});
    return Outcome::Reversed;
}

} // namespace wj::closing
