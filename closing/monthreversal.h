#pragma once

#include "closing/closingprompts.h"
#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct PeriodCalendar;
struct RunState;
struct Session;
class WindowRegistry;
} // namespace wj::shell

namespace wj::closing {

class PortalPeriod;

// The failpoints of the reversal, in the order a run passes them.
const QStringList& reversalFailpoints();

// The reversal of a category's last month-end (frmSelGrd and frmReSettle):
// the persons added in the reopened month, its tax, payroll and summary rows
// go, the category's last closed month steps back and the payroll flag of
// the period and later ones is cleared, in one transaction; the portal learns
// the derived period after the commit. The business period is the run's giPeriod.
class MonthReversal
{
public:
    // registry: where the allocation answers MonthHasVouchers; without it (or
    // its answer) WA_WjFT is read here.
    // state.gGrade is the open category; reversing it reloads its row.
    MonthReversal(db::SuiteDatabase& db, const shell::Session& session, shell::RunState& state,
                  const shell::PeriodCalendar& calendar, PortalPeriod* portal,
                  const shell::WindowRegistry* registry = nullptr);

    bool singleCategory() const;

    // frmSelGrd: the categories that can be reversed, "001[name]" with the
    // number; nothing and the message when none can.
    struct Entry
    {
        QString number;
        QString text;
    };
    Result<QList<Entry>> categories() const;
    static Message noCategoryMessage();
    // WjGRADEDEAL: a month was closed since the category's start, and not month 12.
    bool WjGRADEDEAL(const QString& category) const;
    static Message notReversibleMessage(const QString& category);

    // frmReSettle's Lblmon.
    QString monthLabel(const QString& category) const;

    enum class Outcome
    {
        Reversed, // committed; the dialog unloads
        Refused,  // a refusal was told; the dialog unloads
        Failed,   // rolled back and told; the dialog stays open
    };
    // cmdOK: the voucher test, the month test, then the reversal, each
    // message told through prompts. A reversed open category has its row
    // reloaded; the closing message names the month that was reopened.
    Outcome confirm(const QString& category, ClosingPrompts& prompts);

private:
    bool hasVoucherRows(const QString& category, int month) const;
    bool canReSettle(const QString& category) const;
    Status reverse(const QString& category, int lastMonth, int year);
    void reloadOpenCategory(const QString& category, int lastMonth);

    db::SuiteDatabase& m_db;
    const shell::Session& m_session;
    shell::RunState& m_state;
    const shell::PeriodCalendar& m_calendar;
    PortalPeriod* m_portal;
    const shell::WindowRegistry* m_registry;
};

} // namespace wj::closing
