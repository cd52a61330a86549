#pragma once

#include "platform/core/result.h"
#include "shell/grade.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

// Writes into a category's business month. The month's marks (WA_State) vouch
// that its rows are calculated and summed as they stand; another workstation's
// month-end may close the month at any moment. Both rules hold here, for every
// writer, rather than by each writer's care.
namespace wj::shell {

// The month a writer writes into, as its window opened it.
struct MonthScope
{
    QString category;
    int month = 0;   // the business month
    int accYear = 0; // the account year
};

// Handed to a writer's statements: what they changed.
class MonthWrite
{
public:
    explicit MonthWrite(const MonthScope& scope)
        : m_scope(scope)
    {}

    const MonthScope& scope() const { return m_scope; }
    // Rows of the business month (or of another month of the category) were
    // written: that month's marks go with the write.
    void changed() { changed(m_scope.month); }
    void changed(int month);
    // Ascending: every writer takes the marks' rows in the same order.
    const QList<int>& changedMonths() const { return m_months; }

private:
    MonthScope m_scope;
    QList<int> m_months;
};

struct MonthWritten
{
    // The month had been closed meanwhile: nothing was written.
    bool monthClosed = false;
    // The category's closed month as the write found it.
    ClosedMonth closed;
};

// One transaction: the category's row first (read afresh; held FOR SHARE on
// PostgreSQL, so that a month-end elsewhere waits for the write, or the write
// sees it), then the month (holdMonth), then the business month's marks (held
// on PostgreSQL), then the
// writer's statements on the person rows, and last the marks of every month
// they changed are cleared and the generation of every open month moves
// (advanceOpenMonths): whatever the statements wrote, a figure or only what a
// bank file prints of a person, a view read before no longer stands. That
// order is the calculation's and the summing's too (category, marks, rows), so
// two workstations never wait on each other in a circle. Every writer of the
// month's rows waits at those marks: whatever the statements read to decide
// what they write (a value, whether a person is there, whether he has pay) is
// read here, never before a question, and holds until the write commits. A
// closed month runs no statement; a failing statement, or marks that cannot be
// cleared, leave nothing written.
Result<MonthWritten> writeIntoMonth(db::SuiteDatabase& db, const MonthScope& scope,
                                    const std::function<Status(MonthWrite&)>& write);

// Holds the category's month until the caller's transaction ends, whether or
// not the month has its marks' row: every writer of the month's rows (every
// write through writeIntoMonth, the calculation, the summing) takes it after
// the category's row and before the marks, and waits here for any other. So a
// read that decides a write (数据替换's operands, a row's departments) holds
// none of the rows it reads, and keeps its plan, yet no save elsewhere lands
// between it and its write. Waiting longer than the lock wait, or in a circle,
// fails as Busy. On SQLite the write transaction holds the whole file already.
// qualifier as for holdOpenMonths.
Status holdMonth(db::SuiteDatabase& db, const QString& category, int month, const QString& qualifier = {});

// The generation of every open month of the category (after its last closed
// one) moves; the marks stay as they are. For a write that changes what a
// bank file, a cash list or a voucher prints of the persons but no figure
// (an account, a name, an additional field): a view read before it no longer
// shows the month, and its write is refused. Also for a step that deletes or
// reopens months, so that a generation never comes back to a value a view was
// read at. In the caller's transaction.
Status advanceOpenMonths(db::SuiteDatabase& db, const QString& category);
// The same for every category: a step that writes the persons of all of them.
Status advanceEveryOpenMonth(db::SuiteDatabase& db);

// Which marks a change of the month's settings takes away.
enum class MarksTaken
{
    // The stored figures changed (amounts rounded): neither the calculation nor the totals hold.
    Both,
    // What the calculation would give changed (formulas, tax table, options): the
    // rows stand as stored, but no longer as a calculation makes them.
    Calculated,
};

// For a step that alters or locks a whole table the writers write (项目设置's
// item columns, 附加信息设置's, the year-end's hold on next year's tables):
// every category's row, then every open month (holdMonth), then every open
// month's marks, held until the caller's
// transaction ends, before the step touches any table. Taken in the writers'
// own order, a writer that holds them is waited for whole and one that comes
// later waits at its first step, holding nothing the step needs: a circle of
// waits cannot form. qualifier names another account year's schema (its
// tables as "qualifier.WA_State"); empty, this year's.
Status holdOpenMonths(db::SuiteDatabase& db, const QString& qualifier = {});

// For settings that reach every month still to be closed: the marks of the
// categories' months after their last closed month, inside the caller's
// transaction.
Status clearOpenMonthsMarks(db::SuiteDatabase& db, const QStringList& categories, MarksTaken which);

// The clerk's early notice: whoever listens on a connection (the module run,
// for its main window's status bar) is told each time a write through this
// facility took a mark that was set, whichever writer wrote, once the write
// is committed (a write rolled back says nothing). What keeps a booking right
// is the month's gate, not this word.
// An empty function stops the listening.
void listenForMarksTaken(const db::SuiteDatabase& db, std::function<void()> told);

// The status bar's word after a write that took the month's marks.
QString marksClearedNotice();

} // namespace wj::shell
