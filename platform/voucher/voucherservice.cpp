/*
 * Turns staged accounting lines into numbered vouchers in the ledger table GL_accvouch and reads
 * saved ones back for viewing. openMake or openView comes first: it sets the mode and source table
 * and fills m_heads, and the index other methods take is a position in that list. m_lines runs
 * parallel to m_heads and holds each voucher's page cache once it is asked for. Sign and digest
 * edits go straight to the staging table, because saving copies the rows in SQL from there. save
 * checks the balance and repeats saveOnce, one transaction per try, while a handler's refusal
 * travels back through m_refusal.
 */
#include "platform/voucher/voucherservice.h"

#include "platform/core/failpoint.h"
#include "platform/core/log.h"
#include "platform/db/checkpoint.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"

#include <utility>

// wj.voucher: the voucher stand-in.
Q_LOGGING_CATEGORY(lcVoucher, "wj.voucher", QtInfoMsg)

namespace wj::voucher {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// A clash with another run's voucher of the same number is tried again this often.
constexpr int kSaveAttempts = 5;
// setDigest cuts a longer digest to this length before storing it; QString counts UTF-16 units,
// not bytes.
constexpr int kDigestLength = 120;

// A database null becomes an empty string, so callers need no null check of their own for text
// columns.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Rounds to two decimals, so that a sum read as 100.004 compares as 100.00. No value stays
// distinct from zero: lines keep the empty optional, while heads replace it with a zero Decimal.
std::optional<Decimal> amount(const QVariant& v)
{
    const std::optional<Decimal> d = Decimal::fromVariant(v);
    return d ? std::optional<Decimal>(d->round(2)) : std::nullopt;
}

// The saved voucher's head, from its entries in the ledger.
Result<QList<VoucherHead>> savedHeads(db::SuiteDatabase& db, const QVariantList& params)
{
    // The parameters are bound in the order system, period, business, link. Grouping matters even
    // though one link is asked for: an aggregate without GROUP BY gives a row even when nothing
    // matches, whereas here the result is empty and openView can report a missing voucher.
    const Result<db::Rows> rows = db.rows(
        u"SELECT coutno_id, MIN(coutsign), MIN(coutaccset), MIN(iperiod), MIN(csign), MIN(ino_id), MIN(dbill_date), "
        "count(*), SUM(COALESCE(md, 0)), SUM(COALESCE(mc, 0)), MAX(CASE WHEN nfrat IS NULL THEN 0 ELSE 1 END) FROM "
        "GL_accvouch WHERE coutsysname = ? AND iperiod = ? AND coutsign = ? AND coutno_id = ? AND (iflag IS NULL OR "
        "iflag <> 1) GROUP BY coutno_id"_s,
        params);
    if (!rows.ok())
        return rows.error();
    QList<VoucherHead> out;
    for (const QList<QVariant>& r : rows.value()) {
        VoucherHead h;
        h.link = text(r[0]);
        h.business = text(r[1]);
        h.category = text(r[2]);
        h.period = r[3].toInt();
        h.sign = text(r[4]);
        if (!r[5].isNull())
            h.number = r[5].toInt();
        // Keeps only the date part, so "2024-03-15 00:00:00" is parsed as "2024-03-15".
        h.date = QDate::fromString(text(r[6]).left(10), Qt::ISODate);
        h.lines = r[7].toInt();
        h.debit = amount(r[8]).value_or(Decimal());
        h.credit = amount(r[9]).value_or(Decimal());
        h.foreign = r[10].toInt() != 0;
        h.saved = true;
        out << h;
    }
    return out;
}

} // namespace

// The first point lies inside the save's transaction, after the handler and before the commit; the
// second lies after the commit, before the head is marked saved. The names must match those given
// to WJ_FAILPOINT.
const QStringList& VoucherService::failpoints()
{
    static const QStringList names = {u"voucher.ledger"_s, u"voucher.saved"_s};
    return names;
}

QString VoucherService::SaveOutcome::message() const
{
    switch (result) {
    case Saved::Done:
        return {};
    case Saved::Unbalanced:
        return u"借贷不平衡，不能保存！"_s;
    case Saved::AlreadySaved:
        return u"凭证已保存。"_s;
    case Saved::Refused:
        return error.message;
    case Saved::Failed:
        break;
    }
    // Only Failed gets here. The detail is preferred as the reason, and the error's general text
    // stands in when there is none.
    return u"凭证保存失败："_s + (error.detail.isEmpty() ? error.text() : error.detail);
}

QDate parseBillDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'-');
    if (parts.size() != 3)
        return {};
    bool y = false, m = false, d = false;
    // toInt gives 0 for a part that is no number, and the flags catch that. Numeric parts that
    // form no real day, such as 2024-2-30, already make an invalid QDate.
    const QDate date(parts[0].toInt(&y), parts[1].toInt(&m), parts[2].toInt(&d));
    return y && m && d ? date : QDate();
}

VoucherService::VoucherService(db::SuiteDatabase& db)
    : m_db(db)
{
}

// Ordering by length and then by text puts link "9" before "10", which is numeric order for ids
// without leading zeros, and needs no cast.
Result<QList<VoucherHead>> VoucherService::stagedVouchers(db::SuiteDatabase& db, const QString& system)
{
    const QString table = suite::voucherStageName();
    // One pass over the lines for what needs them all. What a voucher's lines
    // share (its business, category, period, sign and date, all staged per
    // voucher) comes from its first line through the index: the smallest of
    // each text over a million lines would cost as much as the pass itself.
    const Result<db::Rows> rows =
        db.rows(u"SELECT coutno_id, MIN(inid), count(*), SUM(COALESCE(md, 0)), SUM(COALESCE(mc, 0)), "
                "MAX(CASE WHEN nfrat IS NULL THEN 0 ELSE 1 END), MIN(COALESCE(iFlag, 0)) FROM "_s +
                    table + u" WHERE coutsysname = ? GROUP BY coutno_id ORDER BY length(coutno_id), coutno_id"_s,
                {system});
    if (!rows.ok())
        return rows.error();
    const QString first = u"SELECT coutsign, coutaccset, ioutperiod, cSign, doutbilldate FROM "_s + table +
                          u" WHERE coutsysname = ? AND coutno_id = ? AND "_s;
    QList<VoucherHead> out;
    for (const QList<QVariant>& r : rows.value()) {
        VoucherHead h;
        h.link = text(r[0]);
        h.lines = r[2].toInt();
        h.debit = amount(r[3]).value_or(Decimal());
        h.credit = amount(r[4]).value_or(Decimal());
        h.foreign = r[5].toInt() != 0;
        // The smallest flag decides: a single line whose iFlag is null or 0 brings the minimum to
        // 0, and the voucher counts as unsaved.
        h.saved = r[6].toInt() == 1;
        // MIN(inid) is null only when no line of the voucher has an inid. "inid = NULL" matches
        // nothing in SQL, so that case needs its own IS NULL query. The link is bound as it was
        // read, not trimmed, so that it equals the stored value.
        const Result<db::Rows> line =
            r[1].isNull() ? db.rows(db.dialect().limit(first + u"inid IS NULL"_s, 1), {system, r[0]})
                          : db.rows(db.dialect().limit(first + u"inid = ?"_s, 1), {system, r[0], r[1]});
        if (!line.ok())
            return line.error();
        if (!line->isEmpty()) {
            const QList<QVariant>& l = line->first();
            h.business = text(l[0]);
            h.category = text(l[1]);
            h.period = l[2].toInt();
            h.sign = text(l[3]);
            h.date = parseBillDate(text(l[4]));
        }
        out << h;
    }
    return out;
}

// Staging is ensured and read before any member changes, so a failure here leaves the service on
// what it had open before.
Status VoucherService::openMake(const QString& system, SaveHandler onSave)
{
    if (Status staged = suite::ensureVoucherStaging(m_db); !staged.ok())
        return logged(lcVoucher(), staged.error(), u"voucher staging"_s);
    Result<QList<VoucherHead>> heads = stagedVouchers(m_db, system);
    if (!heads.ok())
        return logged(lcVoucher(), heads.error(), u"staged vouchers"_s);
    return openMake(system, std::move(heads).value(), std::move(onSave));
}

// Replaces all state of the previous make or view. m_lines gets one empty slot per head, to be
// filled by lines(), and references that lines() returned earlier are no longer valid. With
// nothing staged the current index is -1.
Status VoucherService::openMake(const QString& system, QList<VoucherHead> staged, SaveHandler onSave)
{
    m_mode = Mode::Make;
    m_system = system;
    m_table = suite::voucherStageName();
    m_onSave = std::move(onSave);
    m_heads = std::move(staged);
    m_lines.clear();
    m_lines.resize(m_heads.size());
    m_current = m_heads.isEmpty() ? -1 : 0;
    return {};
}

Status VoucherService::openView(bool mayView, const QString& system, int period, const QString& business,
                                const QString& link)
{
    // The old state is dropped before the right is checked, so a refused or failed view leaves an
    // empty list and no current voucher rather than the one shown before.
    m_mode = Mode::View;
    m_system = system;
    m_table = u"GL_accvouch"_s;
    m_onSave = {};
    m_heads.clear();
    m_lines.clear();
    m_current = -1;
    if (!mayView)
        return Error{ErrorKind::Refused, noRightMessage(), {}};
    Result<QList<VoucherHead>> heads = savedHeads(m_db, {system, period, business, link});
    if (!heads.ok())
        return logged(lcVoucher(), heads.error(), u"saved voucher"_s);
    if (heads->isEmpty())
        return Error::noRow(u"凭证不存在。"_s);
    m_heads = std::move(heads).value();
    m_lines.resize(m_heads.size());
    m_current = 0;
    return {};
}

// next() and previous() rely on this range check to stop at the ends: with three vouchers and the
// last one current, next() asks for 3, gets false and the position stays 2. An empty list refuses
// every index.
bool VoucherService::setCurrent(int index)
{
    if (index < 0 || index >= count())
        return false;
    m_current = index;
    return true;
}

QStringList VoucherService::links() const
{
    QStringList out;
    for (const VoucherHead& h : m_heads)
        out << h.link;
    return out;
}

// The caller keeps index within 0 to count() - 1, as it is not checked here. The reference points
// into m_lines and lasts until the next openMake or openView.
const PagedRows<VoucherLine>& VoucherService::lines(int index)
{
    std::optional<PagedRows<VoucherLine>>& slot = m_lines[index];
    if (slot)
        return *slot;
    const VoucherHead head = m_heads[index];
    const bool view = m_mode == Mode::View;
    QString where = u"s.coutsysname = ? AND s.coutno_id = ?"_s;
    QVariantList params{m_system, head.link};
    // Leaves out the rows with iflag 1, as savedHeads does when it counts the lines that set the
    // size of the paged list. A change to this condition belongs in both places.
    if (view) {
        where += u" AND s.iperiod = ? AND (s.iflag IS NULL OR s.iflag <> 1)"_s;
        params << head.period;
    }
    // The page's lines first, then their names: PostgreSQL has no statistics of
    // the temporary staging and would otherwise join every staged line to sort them.
    const QString sql = u"SELECT s.inid, s.cdigest, s.ccode, c.ccode_name, s.cdept_id, d.cDepName, s.cperson_id, "
                        "s.md, s.mc, s.md_f, s.mc_f, s.nfrat, c.bdept FROM (SELECT s.inid, s.cdigest, s.ccode, s.cdept_id, "
                        "s.cperson_id, s.md, s.mc, s.md_f, s.mc_f, s.nfrat FROM "_s +
                        m_table + u" s WHERE "_s + where +
                        u" ORDER BY s.inid LIMIT ? OFFSET ?) s LEFT JOIN Code c ON c.ccode = s.ccode LEFT JOIN "
                        "Department d ON d.cDepCode = s.cdept_id ORDER BY s.inid"_s;
    db::SuiteDatabase* database = &m_db;
    // The loader runs later, when a page is needed, so it owns copies of the SQL and parameters
    // instead of referring to locals of this call. It reaches the database by pointer, so the
    // database must outlive the cached pages.
    slot.emplace(qsizetype(head.lines), [database, sql, params](qsizetype first, qsizetype n) {
        QVariantList bound = params;
        // The count goes before the start because the SQL reads LIMIT ? OFFSET ?: rows 200 to 299
        // bind 100, then 200.
        bound << int(n) << int(first);
        const Result<db::Rows> rows = database->rows(sql, bound);
        QList<VoucherLine> out;
        // The loader can return only rows, so a failed read is logged and yields an empty page.
        if (!rows.ok()) {
            logged(lcVoucher(), rows.error(), u"voucher lines"_s);
            return out;
        }
        for (const QList<QVariant>& r : rows.value()) {
            VoucherLine l;
            l.inid = r[0].toInt();
            l.digest = text(r[1]);
            l.code = text(r[2]);
            l.codeName = text(r[3]);
            l.department = text(r[4]);
            l.departmentName = text(r[5]);
            l.person = text(r[6]);
            l.debit = amount(r[7]);
            l.credit = amount(r[8]);
            // A line shows one foreign amount: the debit side's when it has a value, otherwise the
            // credit side's.
            l.foreignAmount = amount(r[9]).has_value() ? amount(r[9]) : amount(r[10]);
            if (!r[11].isNull())
                l.rate = r[11].toDouble();
            // The flag comes through a left join, so it is null for a subject that has no row in
            // Code; such a line counts as not kept by department.
            l.byDepartment = !r[12].isNull() && r[12].toInt() != 0;
            out << l;
        }
        return out;
    });
    return *slot;
}

Result<QList<VoucherSign>> VoucherService::signs()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT csign, ctext FROM dsign ORDER BY isignseq, csign"_s);
    if (!rows.ok())
        return logged(lcVoucher(), rows.error(), u"voucher signs"_s);
    QList<VoucherSign> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({text(r[0]), text(r[1])});
    return out;
}

Status VoucherService::setSign(int index, const QString& sign)
{
    VoucherHead& head = m_heads[index];
    if (m_mode != Mode::Make || head.saved)
        return Error{ErrorKind::Refused, u"凭证已保存，不能修改。"_s, {}};
    const QString s = sign.trimmed();
    // The sign is written to both cSign and coutid of every staged line, and saving copies both
    // into the ledger. The head follows only after the update succeeds, since saveOnce numbers by
    // head.sign while the entries take cSign from the table.
    if (const db::ExecResult r =
            m_db.execute(u"UPDATE "_s + m_table + u" SET cSign = ?, coutid = ? WHERE coutsysname = ? AND coutno_id = ?"_s,
                         {s, s, m_system, head.link});
        !r.ok)
        return logged(lcVoucher(), r.failure(), u"voucher sign"_s);
    head.sign = s;
    return {};
}

Status VoucherService::setDigest(int index, int inid, const QString& digest)
{
    const VoucherHead& head = m_heads[index];
    if (m_mode != Mode::Make || head.saved)
        return Error{ErrorKind::Refused, u"凭证已保存，不能修改。"_s, {}};
    const QString d = digest.left(kDigestLength);
    const db::ExecResult r = m_db.execute(
        u"UPDATE "_s + m_table + u" SET cdigest = ? WHERE coutsysname = ? AND coutno_id = ? AND inid = ?"_s,
        {d, m_system, head.link, inid});
    if (!r.ok)
        return logged(lcVoucher(), r.failure(), u"voucher digest"_s);
    // The update ran but matched nothing, so this voucher has no line with that inid and the
    // cached rows are left alone.
    if (r.rowsAffected <= 0)
        return Error::noRow(u"no line "_s + QString::number(inid));
    // Requires that lines(index) has been called for this voucher. Only rows already read are
    // patched; a page read later gets the new digest from the table.
    PagedRows<VoucherLine>& rows = *m_lines[index];
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.isRead(i) && rows.at(i).inid == inid)
            rows.edit(i).digest = d;
    return {};
}

// One try at saving. The checkpoint guard is declared outside the transaction so that it is
// released only after the transaction has ended. number is filled before the commit and means
// something only when the result is ok.
Status VoucherService::saveOnce(int index, const QDate& billDate, int& number)
{
    const VoucherHead& head = m_heads[index];
    // The ledger rows of a large voucher are copied into the file after the save, not during it.
    const db::CheckpointAside aside(m_db);
    return db::withTransaction(m_db, [&]() -> Status {
        // Two workstations numbering one period and sign at once both read the same largest
        // number, and under load the loser can clash again on every retry. On PostgreSQL the
        // second waits here until the first has committed, then reads past its number.
        // SQLite's write lock already serialises the two.
        if (const Status claimed = m_db.holdName(u"GL_accvouch "_s + QString::number(head.period) + u' ' + head.sign);
            !claimed.ok())
            return claimed.error();
        const Result<QVariant> next = m_db.scalar(
            u"SELECT COALESCE(MAX(ino_id), 0) + 1 FROM GL_accvouch WHERE iperiod = ? AND csign = ?"_s,
            {head.period, head.sign});
        if (!next.ok())
            return next.error();
        // With 17 as the highest number the voucher gets 18; with none in that period and sign,
        // COALESCE makes it 1. The ledger is read afresh on each try, so a retry sees a number
        // committed meanwhile.
        number = next->toInt();
        const QString date = m_db.isSqlite() ? u"?"_s : u"CAST(? AS date)"_s;
        // The staged amounts are of the ledger's own decimals already (the staging
        // table keeps them so), so SQLite's rounding triggers would change nothing.
        std::optional<db::RoundedWrites> rounded(std::in_place, m_db, u"GL_accvouch"_s);
        // The entries as staged; who audits, books and signs comes later.
        if (const db::ExecResult r = m_db.execute(
                u"INSERT INTO GL_accvouch (iperiod, csign, ino_id, inid, dbill_date, cbill, ibook, coutaccset, "
                "ioutyear, coutsysname, coutsysver, coutsign, coutno_id, coutid, doutbilldate, doutdate, ioutperiod, "
                "ccode, cdigest, md, mc, md_f, mc_f, nfrat, cdept_id, cperson_id, citem_id, cname, ccus_id, csup_id) "
                "SELECT ioutperiod, cSign, CAST(? AS INTEGER), inid, "_s +
                    date +
                    u", cbill, 0, coutaccset, CAST(ioutyear AS INTEGER), coutsysname, coutsysver, coutsign, "
                    "coutno_id, coutid, doutbilldate, doutdate, ioutperiod, cCode, cdigest, COALESCE(md, 0), "
                    "COALESCE(mc, 0), md_f, mc_f, nfrat, cDept_ID, cPerson_ID, cItem_ID, cName, ccus_id, csup_id "
                    "FROM "_s +
                    m_table + u" WHERE coutsysname = ? AND coutno_id = ?"_s,
                {number, billDate, m_system, head.link});
            !r.ok)
            return r.failure().withMessage(u"GL_accvouch"_s);
        // The marks and the handler's writes keep every trigger.
        rounded.reset();
        // Sharing the transaction with the insert keeps the marks and the ledger entries in step:
        // a rollback undoes both, and the voucher can be saved again.
        if (const db::ExecResult r = m_db.execute(
                u"UPDATE "_s + m_table + u" SET iFlag = 1 WHERE coutsysname = ? AND coutno_id = ?"_s,
                {m_system, head.link});
            !r.ok)
            return r.failure();
        // Runs last, so the handler finds the entries and marks already written. A retried save
        // calls it again for the same link: its database writes were rolled back with the failed
        // try, but effects outside the database were not.
        if (m_onSave)
            if (Status handled = m_onSave(head.link); !handled.ok())
                return handled;
        WJ_FAILPOINT("voucher.ledger");
        return {};
    });
}

// Only records the refusal; the rollback happens because the handler returns this error from its
// call. save then finds m_refusal set and reports its text and title.
Error VoucherService::refuse(const QString& text, const QString& title)
{
    SaveOutcome refused;
    refused.result = Saved::Refused;
    refused.error = {ErrorKind::Refused, text, {}};
    refused.title = title;
    m_refusal = refused;
    return refused.error;
}

VoucherService::SaveOutcome VoucherService::save(int index)
{
    SaveOutcome out;
    VoucherHead& head = m_heads[index];
    if (m_mode != Mode::Make || head.saved) {
        out.result = Saved::AlreadySaved;
        return out;
    }
    // The staged amounts as they stand now, not as they were read.
    const Result<db::Rows> sums = m_db.rows(u"SELECT SUM(COALESCE(md, 0)), SUM(COALESCE(mc, 0)) FROM "_s + m_table +
                                                u" WHERE coutsysname = ? AND coutno_id = ?"_s,
                                            {m_system, head.link});
    if (!sums.ok() || sums->isEmpty()) {
        // out.result is still its initial Failed here, so setting the error is enough.
        out.error = sums.ok() ? Error::noRow(u"no staged line"_s) : sums.error();
        logged(lcVoucher(), out.error, u"saving voucher "_s + head.link);
        return out;
    }
    const Decimal debit = amount(sums->first()[0]).value_or(Decimal());
    const Decimal credit = amount(sums->first()[1]).value_or(Decimal());
    // Compared after rounding to two decimals and before a transaction starts: 100.00 against
    // 99.99 stops here without touching the ledger.
    if (debit != credit) {
        out.result = Saved::Unbalanced;
        return out;
    }
    const QDate billDate = head.date;
    // Clears a refusal left from an earlier save, which would otherwise be reported for a failure
    // of this one.
    m_refusal.reset();
    for (int attempt = 1;; ++attempt) {
        int number = 0;
        const Status saved = saveOnce(index, billDate, number);
        if (saved.ok()) {
            WJ_FAILPOINT("voucher.saved");
            head.saved = true;
            head.number = number;
            out.result = Saved::Done;
            out.number = number;
            return out;
        }
        // Checked before the clash test, so a refusal by the handler is never retried. The
        // exchange hands the outcome over and empties the member in one step.
        if (m_refusal)
            return *std::exchange(m_refusal, std::nullopt);
        // Only a duplicate key or a busy database can pass by itself, so other errors end the loop
        // at once. After a fifth clash the last error is logged and returned as Failed.
        const bool clash = saved.error().kind == ErrorKind::UniqueViolation || saved.error().kind == ErrorKind::Busy;
        if (!clash || attempt == kSaveAttempts) {
            out.error = logged(lcVoucher(), saved.error(), u"saving voucher "_s + head.link);
            return out;
        }
    }
}

} // namespace wj::voucher
