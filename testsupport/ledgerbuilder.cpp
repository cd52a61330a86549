/*
 * Prepares the ledger's tables and then inserts vouchers as pairs of GL_accvouch rows. The
 * constructor's upgrade has to succeed first: a failure there or in an insert clears m_ok, and
 * later voucher() calls return without writing, so a chain can be checked once at its end.
 */
#include "testsupport/ledgerbuilder.h"

#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"

#include <QDate>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

LedgerBuilder::LedgerBuilder(db::SuiteDatabase& db)
    : m_db(db)
{
    if (const Status made = suite::upgradeLedger(db); !made.ok()) {
        m_ok = false;
        m_error = made.error().text();
    }
}

LedgerBuilder& LedgerBuilder::voucher(const QString& link, int number, Marks marks, int period, const QString& sign,
                                      const QString& amount)
{
    if (!m_ok)
        return *this;
    // A typed null binds as SQL NULL, so a mark that is not set leaves its column Null, not an
    // empty string.
    const QVariant none(QMetaType(QMetaType::QString));
    const QVariant by = u"会计"_s;
    // Entry 1 has the amount in md and 0 in mc, entry 2 the reverse, so the voucher balances.
    for (int line = 1; line <= 2; ++line) {
        const db::ExecResult r = m_db.execute(
            u"INSERT INTO GL_accvouch (iperiod, csign, ino_id, inid, dbill_date, cbill, ccheck, cbook, ccashier, "
            "ibook, iflag, coutaccset, ioutyear, coutsysname, coutsysver, coutsign, coutno_id, coutid, doutbilldate, "
            "doutdate, ioutperiod, ccode, cdigest, md, mc) VALUES (?, ?, ?, ?, ?, '制单人', ?, ?, ?, ?, ?, '001', 2024, "
            "'WA', '8.20(SQL)', '工资分摊', ?, ?, ?, ?, ?, ?, '工资分摊', ?, ?)"_s,
            {period, sign, number, line, QDate(2024, period, 15), marks.audited ? by : none,
             marks.booked ? by : none, marks.cashier ? by : none, marks.booked ? 1 : 0,
             marks.voided ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)), link, sign,
             u"2024-%1-15"_s.arg(period), u"2024-%1-15"_s.arg(period), period,
             line == 1 ? u"660201"_s : u"221101"_s, line == 1 ? amount : u"0"_s, line == 1 ? u"0"_s : amount});
        if (!r.ok) {
            m_ok = false;
            m_error = r.error;
            break;
        }
    }
    return *this;
}

} // namespace wj::test
