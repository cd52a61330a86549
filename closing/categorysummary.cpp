/*
 * Sums one month of the ticked pay categories into the summary category '998'. confirm() checks
 * the choice, asks the user's questions and gathers the answers in a Plan, which build() then
 * writes in one transaction. The questions all come before that transaction opens, so none is held
 * while a dialog waits. build() shows nothing itself: it hands refusals and overflow back to
 * confirm(), which tells the user and turns them into an Outcome. Whether the source months may be
 * summed is tested twice, first for an early answer and again inside the transaction.
 */
#include "closing/categorysummary.h"

#include "closing/closingstore.h"
#include "payroll/calcengine.h"
#include "payroll/monthgate.h"
#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/text/gbktext.h"
#include "setup/seeding.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using Icon = Message::Icon;

namespace {

const QString kTitle = u"工资管理"_s;
// Tells an overflow from a failed check: a message from CheckItemOverflow with any other start is
// treated as a database error. The text must therefore agree with the engine's wording.
const QString kOverflowStart = u"工资项目["_s;

// The items the totals' formulas leave out.
bool inTotalsFormula(const QString& name)
{
    // Matched by exact name, so an item under any other name enters a formula if its prop is 0 or
    // 1.
    static const QStringList left = {u"上月扣零"_s, u"本月扣零"_s, u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s};
    return !left.contains(name);
}

} // namespace

// The names must equal those given to WJ_FAILPOINT and stand in the order a run reaches them. The
// first five lie in build(), the last in confirm() after the commit.
const QStringList& summaryFailpoints()
{
    static const QStringList names = {u"summary.begin"_s,   u"summary.ticks"_s,    u"summary.rows"_s,
                                      u"summary.checked"_s, u"summary.defaults"_s, u"summary.done"_s};
    return names;
}

CategorySummary::CategorySummary(db::SuiteDatabase& db, const shell::Session& session, const shell::RunState& state,
                                 const shell::ModuleRegistries& registries, const shell::WindowRegistry* hooks)
    : m_db(db)
    , m_session(session)
    , m_state(state)
    , m_registries(registries)
    , m_hooks(hooks)
{
}

QString CategorySummary::caption() const
{
    return u"工资类别汇总-(工资类别："_s + m_state.gGrade.cWjGradeName + u')';
}

Result<QList<SummaryCategory>> CategorySummary::categories() const
{
    return CategorySummaryStore(m_db).categories();
}

// Stops at the first category whose month is refused and returns its message; an empty optional
// means that every month passed. An error means the question could not be answered. With a
// transaction the months are vouched for through it, without one they are only checked.
Result<std::optional<Message>> CategorySummary::unvouched(const SummarySelection& selection,
                                                          db::Transaction* summing) const
{
    for (const QString& category : selection.categories) {
        const shell::MonthScope month{category, selection.month, m_session.giAccYear};
        Status vouched;
        if (summing) {
            const Result<payroll::VouchedMonth> held = payroll::vouchMonth(*summing, month, category);
            vouched = held.ok() ? Status() : Status(held.error());
        } else {
            vouched = payroll::monthChecked(m_db, month, category);
        }
        // A refusal is also a status that is not ok, so it has to be picked out first. Otherwise
        // the user would be told of a failure instead of the reason for the refusal.
        if (vouched.is(ErrorKind::Refused))
            return std::optional<Message>(Message{vouched.error().text(), Icon::Warning, kTitle});
        if (!vouched.ok())
            return vouched.error();
    }
    return std::optional<Message>();
}

// A registered hook's answer takes precedence. The voucher rows are looked up only when there are
// no hooks or the hook gives no answer.
bool CategorySummary::hasVouchers(int month) const
{
    const QString summary = summaryCategory();
    if (m_hooks)
        if (const std::optional<bool> answer = m_hooks->call(shell::hooks::MonthHasVouchers, summary, month))
            return *answer;
    // A month whose vouchers cannot be looked for counts as having some.
    return answerOr(ClosingStore(m_db).hasVoucherRows(summary, month), true, lcClosing(), u"vouchers of '998'"_s);
}

CategorySummary::Outcome CategorySummary::stopWith(SummaryPrompts& prompts, const Message& message) const
{
    prompts.tell(message);
    return Outcome::Stopped;
}

CategorySummary::Outcome CategorySummary::failed(SummaryPrompts& prompts, const Error& error,
                                                 const QString& doing) const
{
    logged(lcClosing(), error, doing);
    prompts.tell({u"工资类别汇总失败！\n"_s + error.text(), Icon::Critical, kTitle});
    return Outcome::Failed;
}

CategorySummary::Outcome CategorySummary::confirm(const QStringList& ticked, SummaryPrompts& prompts)
{
    CategorySummaryStore store(m_db);
    const QString caption = this->caption();
    const int month = m_session.giMonth;
    const Result<QList<SummaryCategory>> entries = store.categories();
    if (!entries.ok())
        return failed(prompts, entries.error(), u"categories to sum"_s);
    if (entries->isEmpty())
        return Outcome::Stopped;

    const Result<bool> summed = store.hasMonthRows(month);
    if (!summed.ok())
        return failed(prompts, summed.error(), u"rows of '998'"_s);
    // Vouchers matter only when the month already has summary rows to overwrite. The month asked
    // about is the open month of '998', which is read separately from the session's month.
    if (summed.value()) {
        const Result<std::optional<int>> open = store.summaryOpenMonth();
        if (!open.ok())
            return failed(prompts, open.error(), u"the month of '998'"_s);
        if (open.value() && hasVouchers(*open.value()))
            return stopWith(prompts, {u"已制单月份不能进行工资类别汇总!"_s, Icon::Critical, kTitle});
    }

    Plan plan;
    plan.selection.month = month;
    // Walks the stored categories rather than the ticked list, so a ticked number that is not
    // stored is dropped and the plan keeps the stored order.
    for (const SummaryCategory& c : entries.value()) {
        if (!ticked.contains(c.number))
            continue;
        plan.selection.categories << c.number;
        if (c.withholdsTax)
            plan.selection.taxed << c.number;
    }
    if (plan.selection.categories.isEmpty())
        return Outcome::Stopped;

    const Result<QList<std::pair<QString, int>>> currencies = store.currencies(plan.selection.categories);
    if (!currencies.ok())
        return failed(prompts, currencies.error(), u"currencies"_s);
    // Exactly one pair is needed: an empty list is refused just like two differing pairs, and
    // first() below depends on that.
    if (currencies->size() != 1)
        return stopWith(prompts, {u"所选工资类别人员编号长度、币别必须一致"_s, Icon::Critical, caption});
    plan.account = {currencies->first().first, currencies->first().second,
                    QDate(m_session.giBizYear, 1, m_session.giBizDay), month - 1, m_session.giAccYear};

    const Result<QList<SummaryItem>> items = store.items();
    if (!items.ok())
        return failed(prompts, items.error(), u"items"_s);
    if (items->isEmpty())
        return Outcome::Stopped;
    plan.items = items.value();
    const Result<bool> data = store.hasData(plan.selection, plan.items);
    if (!data.ok())
        return failed(prompts, data.error(), u"sums"_s);
    if (!data.value())
        return stopWith(prompts, {u"所选工资类别中无数据"_s, Icon::Critical, caption});
    // This answer can be out of date by the time build() writes, because the user may sit at the
    // questions below. It spares them those questions when a month is already refused.
    if (const Result<std::optional<Message>> refused = unvouched(plan.selection); !refused.ok())
        return failed(prompts, refused.error(), u"the months' marks"_s);
    else if (refused.value())
        return stopWith(prompts, **refused);

    if (summed.value() && !prompts.confirm(u"汇总工资类别已有数据，覆盖吗！"_s, caption))
        return Outcome::Stopped;

    const Result<SummaryGroups> groups = store.groups(plan.selection);
    if (!groups.ok())
        return failed(prompts, groups.error(), u"conflicts"_s);
    const auto conflict = [&](const QString& text, int help) {
        prompts.conflict({text, Icon::Critical, caption}, help);
        return Outcome::Stopped;
    };
    // The tests build on each other. One number under two names makes one group by number but two
    // with the name, so the counts differ. Departments are compared with names only once names and
    // numbers agree, so each message points to its own cause.
    if (groups->names != groups->numbers)
        return conflict(u"所选工资类别中有人员编号相同人员姓名\r不同的情况，不允许汇总！"_s, 36110001);
    if (groups->departments != groups->names)
        return conflict(u"所选工资类别中有人员编号、人员姓名相同\r部门不同的情况，不允许汇总！"_s, 36110003);
    if (groups->accounts != groups->accountPersons)
        return conflict(u"所选工资类别中有同一银行，账号相同\r人员编号不同的情况，不允许汇总！"_s, 36110002);

    // Only changed ticks enter the plan. With 001 and 002 stored as ticked and 002 and 003 chosen
    // now, it holds 001 off and 003 on. The warning is asked once, at the first change, while the
    // list is still empty.
    for (const SummaryCategory& c : entries.value()) {
        const bool now = plan.selection.categories.contains(c.number);
        if (now == c.ticked)
            continue;
        if (plan.ticks.isEmpty() && !prompts.confirm(u"注意：计算公式需要重新设置！"_s, caption))
            return Outcome::Stopped;
        plan.ticks.append({c.number, now});
    }
    plan.rebuildFormulas = !plan.ticks.isEmpty();

    prompts.busy(true);
    std::optional<Message> overflow;
    std::optional<Message> stopped;
    // An ok status alone does not mean the summary was made: a refused month or an overflow also
    // returns ok, with its message set. Both must be tested before reporting success.
    const Status built = build(store, plan, &overflow, &stopped);
    prompts.busy(false);
    if (!built.ok())
        return failed(prompts, built.error(), u"category summary"_s);
    if (stopped)
        return stopWith(prompts, *stopped);
    if (overflow) {
        prompts.tell(*overflow);
        return Outcome::Overflow;
    }
    WJ_FAILPOINT("summary.done");
    return Outcome::Summed;
}

// Every return before the final commit leaves the transaction uncommitted, so its writes are
// rolled back when tx goes out of scope.
Status CategorySummary::build(CategorySummaryStore& store, const Plan& plan, std::optional<Message>* overflow,
                              std::optional<Message>* stopped)
{
    QStringList additions, deductions;
    // Items with a prop other than 0 or 1 join neither formula. Two items A and B with prop 0 and
    // C with prop 1 give "A+B" and "C".
    for (const SummaryItem& i : plan.items) {
        if (!inTotalsFormula(i.name))
            continue;
        if (i.prop == 0)
            additions << i.name;
        else if (i.prop == 1)
            deductions << i.name;
    }
    const QString plus = additions.join(u'+');
    const QString minus = deductions.join(u'+');
    // A formula of 256 bytes or more does not fit: '998' is left without any.
    const bool fits = text::ansiLen(plus) < 256 && text::ansiLen(minus) < 256;

    WJ_FAILPOINT("summary.begin");
    db::Transaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // The months summed are vouched for again where nothing changes them
    // until '998' is rebuilt from them.
    if (const Result<std::optional<Message>> refused = unvouched(plan.selection, &tx); !refused.ok())
        return refused.error();
    else if (refused.value()) {
        *stopped = **refused;
        return {};
    }
    if (Status s = store.withoutJit(); !s.ok())
        return s;
    store.keepReadIfUnchanged();
    for (const auto& [category, ticked] : plan.ticks)
        if (Status s = store.storeTick(category, ticked); !s.ok())
            return s;
    if (plan.rebuildFormulas)
        if (Status s = store.replaceFormulas(plus, minus, fits); !s.ok())
            return s;
    WJ_FAILPOINT("summary.ticks");

    const int month = plan.selection.month;
    if (Status s = store.writeAccount(plan.account); !s.ok())
        return s;
    // The old rows must go before the copies and sums below, or a repeated run would meet the rows
    // of the previous one.
    if (Status s = store.deleteOld(month); !s.ok())
        return s;
    if (Status s = store.copyDepartments(); !s.ok())
        return s;
    if (Status s = store.writeItems(); !s.ok())
        return s;
    if (Status s = store.copyPersons(plan.selection); !s.ok())
        return s;
    if (const Result<qint64> rows = store.sumRows(plan.selection, plan.items); !rows.ok())
        return rows.error();
    WJ_FAILPOINT("summary.rows");

    // Has to follow sumRows(), whose written extremes it is given, and precede the commit, while
    // the new rows can still be undone. No message means that the sums fit.
    if (const std::optional<payroll::CalcMessage> m =
            payroll::CalcEngine::CheckItemOverflow(m_db, summaryCategory(), month, store.writtenExtremes())) {
        if (!m->text.startsWith(kOverflowStart))
            return Error::database(m->text);
        // Rolled back: the previous '998', its formulas and the ticks stay.
        *overflow = Message{m->text, Icon::Critical, kTitle};
        return {};
    }
    WJ_FAILPOINT("summary.checked");

    if (Status s = setup::SeedGrade(m_db, m_registries, summaryCategory(), {}); !s.ok())
        return s;
    WJ_FAILPOINT("summary.defaults");
    // A failed commit becomes the result of build(), so confirm() reports it as a failure like any
    // earlier one.
    return tx.commit();
}

} // namespace wj::closing
