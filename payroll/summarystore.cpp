#include "payroll/summarystore.h"

#include "payroll/monthrows.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/monthwrite.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

SummaryStore::SummaryStore(db::SuiteDatabase& db, ChangeWindowContext context)
    : m_db(db)
    , m_context(std::move(context))
{
}

Result<bool> SummaryStore::rebuild(const QList<ChangeItem>& items) const
{
    // Grouped by the rows' own department and person category: a row whose
    // department no person carries any more still belongs to the month's pay.
    QString columns = u"cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth"_s;
    QString select = u"SELECT ?, WA_WjData.cDept_Num, WA_WjData.iPsnGrd_id, count(*), ?, ?"_s;
    for (const ChangeItem& item : items) {
        columns += u", "_s + db::ident::itemGroupColumn(item.id);
        if (item.isNumber())
            select += u", "_s
                + m_db.dialect().roundAmount(u"sum(coalesce(WA_WjData."_s + db::ident::itemColumn(item.id) + u", 0))"_s,
                                             item.decimals);
        else
            select += u", NULL"_s;
    }
    const QString insert = u"INSERT INTO WA_WjHZB ("_s + columns + u") "_s + select + u" FROM WA_WjData WHERE "_s
        + activeMonthCondition() + u" GROUP BY WA_WjData.cDept_Num, WA_WjData.iPsnGrd_id"_s;
    return db::withTransaction(m_db, [&]() -> Result<bool> {
        // A month closed elsewhere keeps the summary its month-end saw.
        const Result<shell::ClosedMonth> closed =
            shell::readClosedMonth(m_db, m_context.category, shell::RowHold::Share);
        if (!closed.ok() && !closed.is(ErrorKind::NoRow))
            return closed.error();
        if (closed.ok() && closed->month >= m_context.month)
            return Error{ErrorKind::Refused, shell::monthAlreadyClosedText(), {}};
        // Marked before the rows are read: a save elsewhere, which clears the
        // mark, waits for this summing and leaves the month unsummed after it.
        if (Status held = shell::holdMonth(m_db, m_context.category, m_context.month); !held.ok())
            return held.error();
        if (Status marked = shell::setMonthMarks(m_db, m_context.category, m_context.month, std::nullopt, true);
            !marked.ok())
            return marked.error();
        // Read once the marks are held: no write elsewhere changes the answer.
        const Result<bool> active =
            m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE "_s + activeMonthCondition(), 1),
                        {m_context.category, m_context.month});
        if (!active.ok())
            return active.error();
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_WjHZB WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                             {m_context.category, m_context.month});
            !r)
            return r.failure();
        if (!active.value())
            return false;
        if (const db::ExecResult r = m_db.execute(insert, {m_context.category, m_context.accYear, m_context.month,
                                                           m_context.category, m_context.month});
            !r)
            return r.failure();
        return true;
    });
}

} // namespace wj::payroll
