#pragma once

#include "payout/cashstate.h"
#include "payout/cashstore.h"

#include <QList>
#include <QString>

namespace wj::shell {
struct PeriodCalendar;
}

namespace wj::payout {

struct DenominationContext
{
    QString grade;
    int giMonth = 0;
    int iLastMonth = 0;
    int iInteger_DW = 0;
};

// The denomination dialog without its window: the thirteen boxes (box k is
// iMoney k + 1), which of them the rounding unit fixes, the month and what
// 确 定, 取 消 and closing leave in the shared state.
class DenominationChoice
{
public:
    DenominationChoice(CashStore& store, CashState& state, DenominationContext context);

    // g_Month becomes the business month; the rounding rule is applied and the
    // boxes show the saved choice. False (with the reason) when reading failed.
    bool load();
    QString lastError() const { return m_error; }

    QList<bool> checked;
    QList<bool> enabled;

    // " 3": the month with a leading blank.
    QString monthText() const;
    void monthDown();
    void monthUp();

    // Saves the boxes in one transaction and counts the confirmation. False,
    // with the reason, when the save failed: nothing else changes then.
    bool confirm();
    // Nothing is saved; a month changed meanwhile stays for the next computation.
    void cancel();
    // The print header's date line when the dialog goes ("2005年03月" after a
    // confirmation, else "2005年3月" from the remembered month).
    QString dateLine(const shell::PeriodCalendar& calendar);

private:
    CashStore& m_store;
    CashState& m_state;
    DenominationContext m_context;
    QString m_error;
};

} // namespace wj::payout
