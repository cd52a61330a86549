/*
 * Prepares the withholding report's parameters dialog and carries out its confirmation.
 * TaxMonthLogic takes the decisions, TaxMonthStore runs the SQL behind them, and the caller's
 * TaxReportParams carry the results on to the report. Opening fills in the deductions and the
 * preparer; confirming fills in the column codes, the article and the item. Confirming checks the
 * rights first, then stores the parameters and looks at the month last, so a month too far ahead
 * is refused with the parameters already stored.
 */
#include "tax/taxmonth.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"
#include "tax/taxstore.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

QList<OfferedItem> TaxMonthStore::offeredItems(const QString& grade)
{
    // Items with the same iOrder fall back on their id, which keeps the list positions that
    // TaxMonthView::current refers to the same from one reading to the next.
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT t.iWjItem_id, t.cSetWjItemName FROM WA_WjItem i JOIN WA_WjtblSet t ON t.iWjItem_id = i.iWjItem_id "
        "WHERE i.cWjGradeNum = ? AND t.iSetWjItemStyle = 0 AND t.cSetWjItemName <> ? ORDER BY i.iOrder, t.iWjItem_id"_s,
        {grade, u"代扣税"_s});
    QList<OfferedItem> out;
    for (const QVariantList& r : rs.rows())
        out.append({r[0].toInt(), r[1].toString().trimmed()});
    return out;
}

QString TaxMonthStore::storeParameters(const QString& grade, const QString& article, int itemId)
{
    // Whether the item changes is asked before the UPDATE; afterwards the stored item would equal
    // the new one and the open months would keep their marks. A Null item counts as 0, so choosing
    // item 5 for the first time is a change.
    const Status stored = db::withTransaction(m_db, [&]() -> Status {
        // Another tax base item computes another tax: the open months are no longer as calculated.
        const Result<bool> rebased = m_db.exists(
            u"SELECT 1 FROM WA_SDS_p WHERE cWjGradeNum = ? AND COALESCE(iWjItem_id, 0) <> ?"_s, {grade, itemId});
        if (!rebased.ok())
            return rebased.error();
        if (const db::ExecResult r = m_db.execute(
                u"UPDATE WA_SDS_p SET cSD_article = ?, iWjItem_id = ? WHERE cWjGradeNum = ?"_s, {article, itemId, grade});
            !r)
            return r.failure();
        // A new article with the same item changes no figure, so the marks stay.
        if (!rebased.value())
            return {};
        return shell::clearOpenMonthsMarks(m_db, {grade}, shell::MarksTaken::Calculated);
    });
    if (!stored.ok())
        return shell::heldElsewhereOr(stored.error(), stored.error().detail.isEmpty() ? stored.error().text()
                                                                                      : stored.error().detail);
    return {};
}

bool TaxMonthStore::hasReport(const QString& grade, int month)
{
    // The true stands in for a query that fails: confirm then asks the operator instead of passing
    // over a report that may exist.
    return answerOr(
        m_db.exists(u"SELECT cPsn_Num FROM WA_SDS WHERE iSD_month = ? AND cWjGradeNum = ?"_s, {month, grade}), true,
        lcTax(), u"withholding report of the month"_s);
}

QString TaxMonthStore::deleteReport(const QString& grade, int month)
{
    // A month without rows deletes nothing and is still a success, reported as an empty text.
    const db::ExecResult r =
        m_db.execute(u"DELETE FROM WA_SDS WHERE iSD_month = ? AND cWjGradeNum = ?"_s, {month, grade});
    return r ? QString() : r.error;
}

TaxMonthView TaxMonthLogic::open(TaxMonthStore& store, db::SuiteDatabase& db, const TaxMonthContext& c,
                                 TaxReportParams& params)
{
    TaxMonthView view;
    view.items = store.offeredItems(c.grade);
    TaxStore taxStore(db);
    const Result<std::optional<TaxParameters>> read = taxStore.parameters(c.grade);
    if (!read.ok())
        logged(lcTax(), read.error(), u"reading the tax parameters"_s);
    const std::optional<TaxParameters> p = read.valueOr();
    // Without a parameters row the deductions and the preparer stay as the caller passed them, and
    // the view stands on the first entry.
    if (p) {
        // A stored item that is no longer offered matches nothing and leaves current at 0.
        for (qsizetype i = 0; i < view.items.size(); ++i)
            if (view.items[i].id == p->itemId)
                view.current = static_cast<int>(i);
        view.article = p->article;
        params.myOutlay = p->outlay;
        params.myOutPluslay = p->outPluslay;
        // The stored number decides whether a preparer is shown; the name comes from the context.
        params.mcUserName = p->userNum.trimmed().isEmpty() ? QString() : c.operatorName;
    }
    return view;
}

TaxMonthLogic::Outcome TaxMonthLogic::confirm(TaxMonthStore& store, const TaxMonthContext& c,
                                              const QList<int>& ticked, const QString& article,
                                              const OfferedItem& item, const std::function<bool()>& askRecompute,
                                              TaxReportParams& params)
{
    using Kind = Outcome::Kind;
    // Stands before the first change to params or tables, so a refusal leaves both untouched. A
    // category that withholds needs the right to 代扣税 besides the one to the chosen item.
    if (c.hasItemRight && (!c.hasItemRight(item.name) || (c.withholds && !c.hasItemRight(u"代扣税"_s))))
        return {Kind::Refused, kNoItemRightText};
    // The params outlive the dialog: without clearing, ticking 0 and 2 twice would give "0202"
    // instead of "02".
    params.mcTitleStr.clear();
    for (int code : ticked)
        params.mcTitleStr += QString::number(code);
    params.mcSDarticle = article.trimmed();
    params.miItemId = item.id;
    const QString error = store.storeParameters(c.grade, params.mcSDarticle, params.miItemId);
    if (!error.isEmpty())
        return {Kind::Failed, error};
    // Month numbers compare only within one year: month 12 of an earlier year against a last month
    // of 3 would look nine months ahead.
    if (c.accYear < c.lastYear)
        return {};
    // With a last month of 4, month 5 is one ahead and may be recomputed, month 6 is refused, and
    // month 4 or earlier goes on with its stored report.
    const int ahead = c.month - c.lastMonth;
    if (ahead > 1)
        return {Kind::MonthAhead, kMonthAheadText};
    // The operator is asked only when there is a report to lose. Answering No keeps it and
    // proceeds all the same.
    if (ahead == 1 && store.hasReport(c.grade, c.month) && askRecompute && askRecompute()) {
        const QString failed = store.deleteReport(c.grade, c.month);
        if (!failed.isEmpty())
            return {Kind::Failed, failed};
    }
    return {};
}

} // namespace wj::tax
