/*
 * Holds the state of the denomination dialog without its widgets: which boxes are ticked, which
 * can be changed, and the month chosen. load() must come first, as it applies the rounding rule
 * and fills the boxes; confirm() stores the ticks and records the month in the shared CashState,
 * where the cash list finds it.
 */
#include "payout/denominationchoice.h"

#include "payout/denominations.h"
#include "shell/grade.h"
#include "shell/statustexts.h"

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

DenominationChoice::DenominationChoice(CashStore& store, CashState& state, DenominationContext context)
    : checked(kDenominationCount, false)
    , enabled(kDenominationCount, true)
    , m_store(store)
    , m_state(state)
    , m_context(std::move(context))
{
}

bool DenominationChoice::load()
{
    m_state.g_Month = m_context.giMonth;
    m_error.clear();
    const Result<QList<bool>> saved = m_store.Change_KL(m_context.grade, m_context.iInteger_DW);
    if (!saved.ok()) {
        m_error = saved.error().text();
        return false;
    }
    checked = saved.value();
    enabled.fill(true, kDenominationCount);
    // The boxes the rounding rule fixes: the unit's and every one below it.
    int firstFixed = kDenominationCount;
    switch (m_context.iInteger_DW) {
    case 0:
        // A box's index is iMoney - 1, so these are the denominations 7, 10 and 13, which
        // Change_KL() has just switched on.
        for (int box : {6, 9, 12})
            enabled[box] = false;
        break;
    case 1:
        firstFixed = 3;
        break;
    case 2:
        firstFixed = 6;
        break;
    case 3:
        firstFixed = 9;
        break;
    default:
        break;
    }
    for (int box = firstFixed; box < kDenominationCount; ++box)
        enabled[box] = false;
    // Comes last because a closed month overrides the rounding rule: all boxes are ticked and
    // locked.
    if (m_context.iLastMonth >= m_context.giMonth) {
        checked.fill(true, kDenominationCount);
        enabled.fill(false, kDenominationCount);
    }
    return true;
}

QString DenominationChoice::monthText() const
{
    return u" "_s + QString::number(m_state.g_Month);
}

void DenominationChoice::monthDown()
{
    m_state.g_Month = m_state.g_Month == 1 ? 12 : m_state.g_Month - 1;
}

void DenominationChoice::monthUp()
{
    m_state.g_Month = m_state.g_Month == 12 ? 1 : m_state.g_Month + 1;
}

bool DenominationChoice::confirm()
{
    m_error.clear();
    if (const Status s = m_store.saveChoice(m_context.grade, checked); !s.ok()) {
        m_error = shell::heldElsewhereOr(s.error(), s.error().text());
        return false;
    }
    // The first confirmation jumps from -1 to 2, since only values above 1 allow a recomputation;
    // after a cancel, 1 also becomes 2.
    m_state.iCY = m_state.iCY == -1 ? 2 : m_state.iCY + 1;
    m_state.confirmed = true;
    m_state.rememberedMonth = m_state.g_Month;
    return true;
}

void DenominationChoice::cancel()
{
    m_state.iCY = 1;
    m_state.confirmed = false;
}

QString DenominationChoice::dateLine(const shell::PeriodCalendar& calendar)
{
    if (m_state.confirmed) {
        const QString period = calendar.periodText(m_state.g_Month);
        return period.left(4) + u"年"_s + period.right(2) + u"月"_s;
    }
    if (m_state.rememberedMonth == 0)
        m_state.rememberedMonth = m_context.giMonth;
    // Without a confirmation the year is the business month's, but the month shown is the last one
    // confirmed.
    const QString period = calendar.periodText(m_context.giMonth);
    return period.left(4) + u"年"_s + QString::number(m_state.rememberedMonth) + u"月"_s;
}

} // namespace wj::payout
