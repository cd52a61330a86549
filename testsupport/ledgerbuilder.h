#pragma once

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::test {

// Writes saved vouchers of system 'WA' into the suite's ledger:
//
//   LedgerBuilder(db).voucher(u"12"_s, 4).voucher(u"13"_s, 5, {.booked = true});
//
// Each voucher has two entries (660201 debit, 221101 credit, the same
// amount) in the period and under the sign given. The ledger and sign tables
// are made when missing, with the suite's four signs.
// What the ledger has done to a saved voucher.
struct VoucherMarks
{
    bool audited = false;
    bool booked = false;
    bool cashier = false;
    bool voided = false;
};

class LedgerBuilder
{
public:
    using Marks = VoucherMarks;

    explicit LedgerBuilder(db::SuiteDatabase& db);

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    LedgerBuilder& voucher(const QString& link, int number, Marks marks = {}, int period = 3,
                           const QString& sign = QStringLiteral("记"), const QString& amount = QStringLiteral("100.00"));

private:
    db::SuiteDatabase& m_db;
    bool m_ok = true;
    QString m_error;
};

} // namespace wj::test
