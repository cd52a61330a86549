#include "shell/monthwrite.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QHash>

#include <algorithm>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// One listener per connection, put by the session that owns it.
QHash<const db::SuiteDatabase*, std::function<void()>>& listeners()
{
    static QHash<const db::SuiteDatabase*, std::function<void()>> byConnection;
    return byConnection;
}

// Once the write is committed: a write rolled back took no mark.
void tellMarksTaken(db::SuiteDatabase& db)
{
    db.afterCommit([&db] {
        if (const auto it = listeners().constFind(&db); it != listeners().cend() && *it)
            (*it)();
    });
}

// The marks' rows are read before they are cleared, held on PostgreSQL: a
// summing or calculation elsewhere that holds them is waited for and its mark
// then cleared, never passed over as a row already clear.
Result<bool> takeMarks(db::SuiteDatabase& db, const QString& where, const QVariantList& params, MarksTaken which)
{
    const Result<db::Rows> held =
        db.rows(u"SELECT bCalBZ, bSumBZ FROM WA_State WHERE "_s + where + u" ORDER BY iMonth"_s
                    + db.dialect().holdRows(db::RowHold::Update),
                params);
    if (!held.ok())
        return held.error();
    bool set = false;
    for (const QList<QVariant>& r : held.value())
        set = set || r.value(0).toInt() != 0 || (which == MarksTaken::Both && r.value(1).toInt() != 0);
    // The generation moves whatever the marks were: a view read before this
    // write no longer shows the month.
    const QString columns = (which == MarksTaken::Both ? u"bCalBZ = 0, bSumBZ = 0"_s : u"bCalBZ = 0"_s)
                            + u", iGeneration = COALESCE(iGeneration, 0) + 1"_s;
    if (const db::ExecResult r = db.execute(u"UPDATE WA_State SET "_s + columns + u" WHERE "_s + where, params); !r)
        return r.failure();
    return set;
}

} // namespace

void MonthWrite::changed(int month)
{
    const auto at = std::lower_bound(m_months.begin(), m_months.end(), month);
    if (at == m_months.end() || *at != month)
        m_months.insert(at, month);
}

Result<MonthWritten> writeIntoMonth(db::SuiteDatabase& db, const MonthScope& scope,
                                    const std::function<Status(MonthWrite&)>& write)
{
    MonthWritten done;
    bool taken = false;
    const Status s = db::withTransaction(db, [&]() -> Status {
        const Result<ClosedMonth> closed = readClosedMonth(db, scope.category, RowHold::Share);
        if (!closed.ok())
            return closed.error();
        done.closed = *closed;
        if (!closed->leavesOpen(scope.month, scope.accYear)) {
            done.monthClosed = true;
            return {};
        }
        // The month, then its marks before the rows, as the calculation and
        // the summing take them: a step elsewhere that holds them is waited for
        // whole, and no two workstations wait on each other in a circle.
        if (Status held = holdMonth(db, scope.category, scope.month); !held.ok())
            return held;
        if (const Result<db::Rows> held =
                db.rows(u"SELECT bCalBZ FROM WA_State WHERE cWjGradeNum = ? AND iMonth = ?"_s
                            + db.dialect().holdRows(db::RowHold::Update),
                        {scope.category, scope.month});
            !held.ok())
            return held.error().withMessage(u"WA_State"_s);
        MonthWrite w(scope);
        if (Status written = write(w); !written.ok())
            return written;
        for (const int month : w.changedMonths()) {
            const Result<bool> went = takeMarks(db, u"cWjGradeNum = ? AND iMonth = ?"_s, {scope.category, month},
                                                MarksTaken::Both);
            if (!went.ok())
                return went.error().withMessage(u"WA_State"_s);
            taken = taken || *went;
        }
        // By the facility, not by each writer's care: an account, a name or
        // an additional field changes no figure, yet a bank file read before
        // would pay the old one.
        if (Status moved = advanceOpenMonths(db, scope.category); !moved.ok())
            return moved.error().withMessage(u"WA_State"_s);
        return {};
    });
    if (!s.ok())
        return s.error();
    if (taken)
        tellMarksTaken(db);
    return done;
}

namespace {

// A month after the category's last closed one; a category never closed has every month open.
const QString kOpenMonth = u"iMonth > COALESCE((SELECT a.iLastMonth FROM WA_account a"
                           " WHERE a.cWjGradeNum = WA_State.cWjGradeNum), 0)"_s;

} // namespace

Status holdMonth(db::SuiteDatabase& db, const QString& category, int month, const QString& qualifier)
{
    return db.holdName(u"WA_WjData "_s + category + u' ' + QString::number(month), qualifier);
}

Status advanceOpenMonths(db::SuiteDatabase& db, const QString& category)
{
    return db.execute(u"UPDATE WA_State SET iGeneration = COALESCE(iGeneration, 0) + 1 WHERE cWjGradeNum = ? AND "_s
                          + kOpenMonth,
                      {category});
}

Status advanceEveryOpenMonth(db::SuiteDatabase& db)
{
    return db.execute(u"UPDATE WA_State SET iGeneration = COALESCE(iGeneration, 0) + 1 WHERE "_s + kOpenMonth);
}

Status holdOpenMonths(db::SuiteDatabase& db, const QString& qualifier)
{
    const auto table = [&](const QString& name) { return qualifier.isEmpty() ? name : qualifier + u'.' + name; };
    const Result<db::Rows> categories =
        db.rows(u"SELECT cWjGradeNum, COALESCE(iLastMonth, 0) FROM "_s + table(u"WA_account"_s)
                + u" ORDER BY cWjGradeNum"_s + db.dialect().holdRows(db::RowHold::Share));
    if (!categories.ok())
        return categories.error().withMessage(u"WA_account"_s);
    // Every open month, with its marks' row or without, in the writers' order.
    for (const QList<QVariant>& c : categories.value())
        for (int month = c.value(1).toInt() + 1; month <= 12; ++month)
            if (Status held = holdMonth(db, c.value(0).toString(), month, qualifier); !held.ok())
                return held;
    if (const Result<db::Rows> rows =
            db.rows(u"SELECT s.iMonth FROM "_s + table(u"WA_State"_s) + u" s WHERE s.iMonth > (SELECT a.iLastMonth FROM "_s
                    + table(u"WA_account"_s) + u" a WHERE a.cWjGradeNum = s.cWjGradeNum)"
                      " ORDER BY s.cWjGradeNum, s.iMonth"_s
                    + db.dialect().holdRows(db::RowHold::Update));
        !rows.ok())
        return rows.error().withMessage(u"WA_State"_s);
    return {};
}

Status clearOpenMonthsMarks(db::SuiteDatabase& db, const QStringList& categories, MarksTaken which)
{
    bool taken = false;
    for (const QString& category : categories) {
        const Result<bool> went = takeMarks(
            db, u"cWjGradeNum = ? AND iMonth > (SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = ?)"_s,
            {category, category}, which);
        if (!went.ok())
            return went.error().withMessage(u"WA_State"_s);
        taken = taken || *went;
    }
    if (taken)
        tellMarksTaken(db);
    return {};
}

void listenForMarksTaken(const db::SuiteDatabase& db, std::function<void()> told)
{
    if (told)
        listeners().insert(&db, std::move(told));
    else
        listeners().remove(&db);
}

QString marksClearedNotice()
{
    return u"工资数据已改变，本月须重新进行工资计算和汇总。"_s;
}

} // namespace wj::shell
