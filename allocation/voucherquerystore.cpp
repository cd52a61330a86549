/*
 * Lists, inspects, voids and reverses the ledger vouchers made from allocation rows. A voucher's
 * GL_accvouch lines and its WA_WjFT rows meet where coutno_id equals cPZid, and that link is the
 * key most methods take. Rights become one SQL condition that picks the rows outside them, shared
 * by the list and the single check so that both judge alike. Ledger queries pass over lines whose
 * iflag is 1, which is how voiding marks them. A reversal has two halves, the negated staging
 * lines and the copied allocation rows, which belong together through the same new link. No method
 * opens a transaction, so a caller that needs several writes to stand or fall together must hold
 * one.
 */
#include "allocation/voucherquerystore.h"

#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "platform/voucher/voucherservice.h"

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;

namespace {

// Null and blank both come out empty, so callers can test a column such as ccheck with isEmpty
// alone, even when it is padded with spaces.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

QDate date(const QVariant& v)
{
    // The first ten characters are tried as an ISO date, so "2024-03-05T00:00:00" is read from
    // "2024-03-05". A form such as "2024-3-5 0:00:00" fails that test and goes to parseBillDate
    // cut at the first blank or T, as "2024-3-5".
    const QString t = text(v);
    const QDate iso = QDate::fromString(t.left(10), Qt::ISODate);
    return iso.isValid() ? iso : voucher::parseBillDate(t.section(u' ', 0, 0).section(u'T', 0, 0));
}

// year(dbill_date) = year, as a range the ledger's index can serve.
QString inYear(db::SuiteDatabase& db, const QString& column, int year, QVariantList& params)
{
    // The range is half open: 2024 gives >= 2024-01-01 and < 2025-01-01, so a value with a time on
    // 31 December still falls inside. The two dates are appended to params here, so the caller
    // must place the returned text exactly where those values stand in its parameter order.
    const QString mark = db.isSqlite() ? u"?"_s : u"CAST(? AS date)"_s;
    params << QDate(year, 1, 1) << QDate(year + 1, 1, 1);
    return u" AND "_s + column + u" >= "_s + mark + u" AND "_s + column + u" < "_s + mark;
}

// A condition that a WA_WjFT row lies outside the rights, with its values;
// nothing when the rights hold everything. A row without department is outside
// a list of departments. A row without item stands for the items its voucher
// recorded when it was made (WA_WjFTItem); a voucher made before they were
// recorded, for every item of its type's composition as it stands. Such a row
// is inside a list of items only when the list holds each of them, and outside
// when there is none to judge it by.
shell::BoundCondition outsideRights(const VoucherRights& rights)
{
    // An empty condition means no limit, and callers test for it before they add any SQL.
    if (rights.departments.isAll() && rights.items.isAll())
        return {};
    shell::BoundCondition out;
    QStringList inside;
    const shell::BoundCondition departments = rights.departments.condition(shell::AuthColumn::AllocationDept);
    if (!departments.isEmpty()) {
        inside << u'(' + departments.sql + u')';
        out.values += departments.values;
    }
    // A condition that is false for every row makes every row outside, whatever its department.
    if (rights.items.isNone()) {
        inside << u"1 = 0"_s;
    } else if (!rights.items.isAll()) {
        // The same list of items is phrased for three columns, because a row may name its item
        // itself, or stand for recorded items or for those of the composition. Each phrase brings
        // its own values.
        const shell::BoundCondition items = rights.items.condition(shell::AuthColumn::AllocationItem);
        const shell::BoundCondition recorded = rights.items.condition(shell::AuthColumn::RecordedItem);
        const shell::BoundCondition composed = rights.items.condition(shell::AuthColumn::CompositionItem);
        const QString ofVoucher = u"WA_WjFTItem.cPZid = WA_WjFT.cPZid"_s;
        const QString ofType =
            u"WA_WjSUMCOMCFG.cWjGradeNum = WA_WjFT.cWjGradeNum AND "
            "WA_WjSUMCOMCFG.iJT_id = WA_WjFT.iJT_id AND WA_WjSUMCOMCFG.iWjItem_id IS NOT NULL"_s;
        // Each of the table's items that the where picks lies within the list.
        const auto eachWithin = [](const QString& table, const QString& where, const QString& within) -> QString {
            // The first EXISTS is needed because NOT EXISTS alone would also pass an empty set.
            // The inner CASE counts an unknown comparison as not within. With rights to items 1
            // and 2, a voucher that recorded 1 and 3 yields 0, since 3 is found outside.
            return u"CASE WHEN EXISTS (SELECT 1 FROM "_s + table + u" WHERE "_s + where +
                   u") AND NOT EXISTS (SELECT 1 FROM "_s + table + u" WHERE "_s + where + u" AND CASE WHEN "_s +
                   within + u" THEN 1 ELSE 0 END = 0) THEN 1 ELSE 0 END"_s;
        };
        inside << u"(CASE WHEN WA_WjFT.cWjItem_id IS NULL THEN CASE WHEN EXISTS (SELECT 1 FROM WA_WjFTItem WHERE "_s +
                      ofVoucher + u") THEN "_s + eachWithin(u"WA_WjFTItem"_s, ofVoucher, recorded.sql) +
                      u" ELSE "_s + eachWithin(u"WA_WjSUMCOMCFG"_s, ofType, composed.sql) +
                      u" END WHEN "_s + items.sql + u" THEN 1 ELSE 0 END = 1)"_s;
        // Values follow the order of the placeholders in the text above: recorded, composed, then
        // the row's own item. Each within text occurs once in eachWithin, and the repeated where
        // texts hold no placeholders, so each list is appended once.
        out.values += recorded.values;
        out.values += composed.values;
        out.values += items.values;
    }
    // CASE, not NOT: a Null department reads as outside, not as unknown.
    out.sql = u"CASE WHEN "_s + inside.join(u" AND "_s) + u" THEN 1 ELSE 0 END = 0"_s;
    return out;
}

} // namespace

Result<QList<QueryVoucher>> VoucherQueryStore::vouchers(const QString& grade, int year, int firstMonth,
                                                         int lastMonth, const VoucherRights& rights)
{
    QVariantList params;
    // Parameters are bound by position: the two year dates, both months, the grade, then the
    // values of the rights. The statement below must keep its conditions in that order.
    const QString range = inYear(m_db, u"g.dbill_date"_s, year, params);
    params << firstMonth << lastMonth << grade;
    // One voucher is listed whole or not at all: none of its rows may lie outside.
    QString within;
    if (const shell::BoundCondition outside = outsideRights(rights); !outside.isEmpty()) {
        within = u" AND NOT EXISTS (SELECT 1 FROM WA_WjFT WHERE WA_WjFT.cPZid = g.coutno_id AND "_s + outside.sql +
                 u')';
        params += outside.values;
    }
    // This list serves as both the select and the GROUP BY, folding a voucher's many lines and
    // rows into one. Its order fixes the indexes read below, 0 for iMonth to 12 for iperiod, with
    // MIN(iJT_id) after it at 13.
    const QString grouped =
        u"w.iMonth, g.doutdate, g.cbill, g.dbill_date, g.coutno_id, g.ino_id, g.ibook, g.ccheck, g.iflag, "
        "w.cRedFlag, g.csign, g.coutsign, g.iperiod"_s;
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT "_s + grouped +
            u", MIN(w.iJT_id) FROM GL_accvouch g INNER JOIN WA_WjFT w ON g.coutno_id = w.cPZid WHERE 1 = 1"_s + range +
            u" AND (g.iflag <> 1 OR g.iflag IS NULL) AND g.coutsysname = 'WA' AND w.iMonth >= ? AND w.iMonth <= ? "
            "AND w.cWjGradeNum = ?"_s + within + u" GROUP BY "_s +
            grouped + u" ORDER BY w.iMonth, g.coutno_id"_s + m_db.dialect().codePointOrder(),
        params);
    if (!rows.ok())
        return rows.error();
    QList<QueryVoucher> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& r : rows.value()) {
        QueryVoucher v;
        v.month = r[0].toInt();
        v.businessDate = date(r[1]);
        v.maker = text(r[2]);
        v.billDate = date(r[3]);
        v.link = text(r[4]);
        v.number = {r[12].toInt(), text(r[10]), r[5].toInt()};
        v.booked = !r[6].isNull() && r[6].toInt() == 1;
        v.audited = !text(r[7]).isEmpty();
        // Only the reversing voucher carries '11'; the one it reversed is marked '1' by
        // writeRedRows and is not red here.
        v.red = text(r[9]) == u"11"_s;
        v.business = text(r[11]);
        v.typeId = r[13].toInt();
        out << v;
    }
    return out;
}

Result<bool> VoucherQueryStore::withinRights(const QString& link, const VoucherRights& rights)
{
    const shell::BoundCondition outside = outsideRights(rights);
    if (outside.isEmpty())
        return true;
    // Looks for one row outside the rights, so a link without any allocation rows counts as within
    // them.
    const Result<bool> found =
        m_db.exists(u"SELECT 1 FROM WA_WjFT WHERE WA_WjFT.cPZid = ? AND "_s + outside.sql, QVariantList{link} + outside.values);
    if (!found.ok())
        return found.error();
    return !found.value();
}

Result<std::optional<LedgerState>> VoucherQueryStore::state(const QString& link, const LedgerFilter& filter)
{
    QVariantList params{link};
    QString sql = u"SELECT iperiod, csign, ino_id, ccheck, cbook, ibook, ccashier FROM GL_accvouch WHERE "
                  "coutsysname = 'WA' AND coutno_id = ?"_s;
    // The Null test is spelled out because iflag <> 1 is unknown for a Null and would drop the
    // line. With liveOnly, any iflag value at all excludes it.
    sql += filter.liveOnly ? u" AND iflag IS NULL"_s : u" AND (iflag IS NULL OR iflag <> 1)"_s;
    if (filter.skipClosing)
        sql += u" AND iperiod <> 21"_s;
    if (filter.year)
        sql += inYear(m_db, u"dbill_date"_s, *filter.year, params);
    // The line with the lowest i_id speaks for the whole voucher; no matching line gives an empty
    // optional rather than an error.
    const Result<db::Rows> rows = m_db.rows(m_db.dialect().limit(sql + u" ORDER BY i_id"_s, 1), params);
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<LedgerState>();
    const QList<QVariant>& r = rows->first();
    LedgerState s;
    s.number = {r[0].toInt(), text(r[1]), r[2].toInt()};
    s.audited = !text(r[3]).isEmpty();
    s.bookedBy = !text(r[4]).isEmpty();
    // A Null ibook sets neither booked nor unbooked, so the two flags are not opposites: 1 sets
    // the first, 0 the second.
    s.booked = !r[5].isNull() && r[5].toInt() == 1;
    s.unbooked = !r[5].isNull() && r[5].toInt() == 0;
    s.cashier = !text(r[6]).isEmpty();
    return std::optional<LedgerState>(s);
}

Result<QString> VoucherQueryStore::redFlag(const QString& link)
{
    const Result<db::Rows> rows =
        m_db.rows(m_db.dialect().limit(u"SELECT cRedFlag FROM WA_WjFT WHERE cPZid = ? ORDER BY iId"_s, 1), {link});
    if (!rows.ok())
        return rows.error();
    // Empty stands both for a voucher without rows and for one whose first row has no flag;
    // hasRows tells them apart.
    return rows->isEmpty() ? QString() : text(rows->first().first());
}

Result<bool> VoucherQueryStore::hasRows(const QString& link)
{
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjFT WHERE cPZid = ?"_s, 1), {link});
}

Status VoucherQueryStore::voidVoucher(const QString& link, int year)
{
    QVariantList params{link};
    const QString range = inYear(m_db, u"dbill_date"_s, year, params);
    // The ledger lines stay but lose their link, so later lookups by this link no longer find
    // them. The allocation rows and the records kept beside them are then deleted.
    if (const db::ExecResult r = m_db.execute(
            u"UPDATE GL_accvouch SET iflag = 1, coutno_id = NULL WHERE coutsysname = 'WA' AND coutno_id = ? AND "
            "(iflag IS NULL OR iflag <> 1)"_s + range,
            params);
        !r.ok)
        return r.failure().withMessage(u"GL_accvouch"_s);
    if (const db::ExecResult r = m_db.execute(u"DELETE FROM WA_WjFT WHERE cPZid = ?"_s, {link}); !r.ok)
        return r.failure().withMessage(u"WA_WjFT"_s);
    for (const QString& table : {u"WA_WjFTItem"_s, u"WA_WjFTMade"_s})
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM "_s + table + u" WHERE cPZid = ?"_s, {link}); !r.ok)
            return r.failure().withMessage(table);
    return {};
}

Result<int> VoucherQueryStore::stageReversal(const ReversalStaging& s)
{
    if (Status made = suite::ensureVoucherStaging(m_db); !made.ok())
        return made.error();
    const db::Dialect& d = m_db.dialect();
    // 0 - x, not -x: a zero stays a zero, not a negative one, on SQLite.
    const QString negated = u"%1, %2, "_s.arg(d.roundAmount(u"0 - md"_s, 2), d.roundAmount(u"0 - mc"_s, 2));
    // Both forms supply exactly three columns, for nfrat, md_f and mc_f, so the select below keeps
    // matching the insert list. The rate is copied unchanged; only the amounts turn negative.
    const QString foreign = s.foreign ? u"nfrat, "_s + d.roundAmount(u"0 - md_f"_s, 2) + u", "_s +
                                            d.roundAmount(u"0 - mc_f"_s, 2) + u", "_s
                                      : u"CAST(NULL AS double precision), CAST(NULL AS numeric), "
                                        "CAST(NULL AS numeric), "_s;
    const QString table = suite::voucherStageName();
    db::RoundedWrites rounded(m_db, table);
    // Amounts keep their side: a line with md 100 and mc 0 is staged as md -100 and mc 0, not
    // moved to the credit. The bill date is bound twice, for doutbilldate and doutdate.
    const db::ExecResult r = m_db.execute(
        u"INSERT INTO "_s + table +
            u" (coutaccset, ioutyear, coutsysname, coutsysver, coutsign, cItem_ID, inid, coutid, cSign, cdigest, "
            "cCode, cName, ccus_id, csup_id, cPerson_ID, cDept_ID, md, mc, nfrat, md_f, mc_f, coutno_id, "
            "doutbilldate, doutdate, ioutperiod, cbill, bvouchedit, bvouchAddordele, bvouchmoneyhold, bvalueedit, "
            "bcodeedit, bPCSedit, bDeptedit, bItemedit, bCusSupInput, ccodecontrol) "
            "SELECT coutaccset, CAST(ioutyear AS varchar(4)), coutsysname, coutsysver, coutsign, citem_id, inid, "
            "coutid, csign, cdigest, ccode, cname, ccus_id, csup_id, cperson_id, cdept_id, "_s +
            negated + foreign +
            u"CAST(? AS varchar(40)), CAST(? AS varchar(20)), CAST(? AS varchar(20)), CAST(? AS integer), "
            "CAST(? AS varchar(20)), 1, 0, 0, 0, 0, 0, 0, 0, 0, '#' FROM GL_accvouch WHERE coutsysname = 'WA' AND "
            "iperiod <> 21 AND coutno_id = ? AND (iflag IS NULL OR iflag <> 1)"_s,
        {s.newLink, s.billDate, s.billDate, s.period, s.operatorName, s.link});
    if (!r.ok)
        return r.failure().withMessage(table);
    // The number of lines staged; 0 means that no ledger line of the link qualified.
    return int(r.rowsAffected);
}

Result<int> VoucherQueryStore::writeRedRows(const QString& link, const QString& newLink, int month)
{
    // Amounts are copied with their sign unchanged, so the flag '11' is what tells these rows from
    // the originals. Reversing a March voucher with month 4 writes iMonth 4, while iYear and
    // iAccMonth stay as stored.
    db::RoundedWrites rounded(m_db, u"WA_WjFT"_s);
    const db::Dialect& d = m_db.dialect();
    // In stored order, so that the reversing rows read as the reversed ones;
    // person and item go along, for the red voucher is judged by the same rights.
    if (const db::ExecResult r = m_db.execute(
            u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, cPsn_Num, cWjItem_id, iPsnGrd_id, iJT_id, iYear, "
            "iMonth, iAccMonth, yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cRedFlag) "
            "SELECT cWjGradeNum, CAST(? AS varchar(10)), cDept_Num, cPsn_Num, cWjItem_id, iPsnGrd_id, iJT_id, iYear, "
            "CAST(? AS integer), iAccMonth, "_s +
                d.roundAmount(u"yWj_sum"_s, 2) + u", "_s + d.roundAmount(u"iRate"_s, 6) + u", "_s +
                d.roundAmount(u"yJT_money"_s, 2) +
                u", cD_codeName, cC_codeName, '11' FROM WA_WjFT WHERE cPZid = ? AND cRedFlag IS NULL ORDER BY iId"_s,
            {newLink, month, link});
        !r.ok)
        return r.failure().withMessage(u"WA_WjFT"_s);
    // The red voucher's rows without item stand for what the reversed one's did.
    if (const db::ExecResult r = m_db.execute(
            u"INSERT INTO WA_WjFTItem (cWjGradeNum, cPZid, iWjItem_id) SELECT cWjGradeNum, CAST(? AS varchar(10)), "
            "iWjItem_id FROM WA_WjFTItem WHERE cPZid = ?"_s,
            {newLink, link});
        !r.ok)
        return r.failure().withMessage(u"WA_WjFTItem"_s);
    // Marking the originals must come last, because the copy above picks its rows by cRedFlag IS
    // NULL and would find none afterwards. The count returned is of the rows marked here, 0 when
    // the link has no unflagged rows left.
    const db::ExecResult r =
        m_db.execute(u"UPDATE WA_WjFT SET cRedFlag = '1' WHERE cPZid = ? AND cRedFlag IS NULL"_s, {link});
    if (!r.ok)
        return r.failure().withMessage(u"WA_WjFT"_s);
    return int(r.rowsAffected);
}

} // namespace wj::allocation
