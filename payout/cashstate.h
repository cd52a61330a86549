#pragma once

#include <QStringList>

namespace wj::payout {

// What the cash list, its denomination dialog and its person filter share. One
// object lives as long as the module; the windows read and write it instead of
// one another's widgets.
struct CashState
{
    // The month the list is computed for; 0 means the business month.
    int g_Month = 0;
    // The denomination dialog's state: -1 when the list has just opened, 1 after
    // a cancel, 2 or more after confirmations. A recomputation from the dialog
    // only happens above 1.
    int iCY = -1;
    // The dialog was left with 确 定 last time (kept between showings).
    bool confirmed = false;
    // The month of the last confirmation; 0 until the first one.
    int rememberedMonth = 0;
    // The last confirmed person filter: stored person numbers, in grid order.
    QStringList condition;
    // The person filter's answer: true when 重新分钱 handed persons back.
    bool IsNotfq = false;
    QStringList strConditionFQ;

    // The month a computation uses.
    int month(int giMonth) const { return g_Month != 0 ? g_Month : giMonth; }
};

} // namespace wj::payout
