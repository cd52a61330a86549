/*
 * Reads GL_accvouch as one record per period, sign and number, and sets or clears the audit,
 * booking and cashier columns on the lines of one voucher together. Since mark() writes the lines
 * alike, vouchers() can take one value per group for each mark. Nothing is cached, so a mark shows
 * at the next reading.
 */
#include "platform/suite/ledgermarks.h"

#include "platform/db/suitedatabase.h"

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

Result<QList<LedgerVoucher>> LedgerMarks::vouchers()
{
    // MIN passes over Null, so a name on any line shows for the voucher; COALESCE counts a live
    // line's Null iflag as 0.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iperiod, csign, ino_id, MIN(coutsysname), MIN(coutno_id), MIN(dbill_date), count(*), "
        "MIN(ccheck), MIN(cbook), MIN(ccashier), MAX(COALESCE(iflag, 0)) FROM GL_accvouch "
        "WHERE ino_id IS NOT NULL GROUP BY iperiod, csign, ino_id ORDER BY iperiod, csign, ino_id"_s);
    if (!rows.ok())
        return rows.error();
    QList<LedgerVoucher> out;
    for (const QList<QVariant>& r : rows.value()) {
        LedgerVoucher v;
        v.number = {r[0].toInt(), text(r[1]), r[2].toInt()};
        v.system = text(r[3]);
        v.link = text(r[4]);
        v.date = r[5].toDate();
        v.lines = r[6].toInt();
        v.audited = text(r[7]);
        v.booked = text(r[8]);
        v.cashier = text(r[9]);
        v.voided = r[10].toInt() == 1;
        out << v;
    }
    return out;
}

Status LedgerMarks::mark(const VoucherNumber& voucher, LedgerMark mark, bool on, const QString& operatorName)
{
    // Taking a mark off writes Null, not an empty name.
    const QVariant who = on ? QVariant(operatorName) : QVariant(QMetaType(QMetaType::QString));
    QString set;
    QVariantList params;
    switch (mark) {
    case LedgerMark::Audit:
        set = u"ccheck = ?"_s;
        params << who;
        break;
    case LedgerMark::Book:
        set = u"ibook = ?, cbook = ?"_s;
        params << (on ? 1 : 0) << who;
        break;
    case LedgerMark::Cashier:
        set = u"ccashier = ?"_s;
        params << who;
        break;
    }
    // The key is bound last because its placeholders follow those of the SET.
    params << voucher.period << voucher.sign << voucher.number;
    const db::ExecResult r =
        m_db.execute(u"UPDATE GL_accvouch SET "_s + set +
                         u" WHERE iperiod = ? AND csign = ? AND ino_id = ? AND (iflag IS NULL OR iflag <> 1)"_s,
                     params);
    if (!r.ok)
        return r.failure();
    // A missing voucher and a voided one both match no row.
    if (r.rowsAffected <= 0)
        return Error::noRow(u"凭证 %1-%2 (%3 期) 不存在或已作废。"_s.arg(voucher.sign).arg(voucher.number).arg(voucher.period));
    return {};
}

} // namespace wj::suite
