#pragma once

#include "platform/core/result.h"

#include <QDate>
#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::suite {

// A saved voucher of the ledger by what numbers it: period, sign and number.
struct VoucherNumber
{
    int period = 0;
    QString sign;
    int number = 0;
};

// What the general ledger has done to a saved voucher since it was saved.
struct LedgerVoucher
{
    VoucherNumber number;
    QString system;  // coutsysname
    QString link;    // coutno_id
    QDate date;
    int lines = 0;
    QString audited; // ccheck: who audited it, empty when not audited
    QString booked;  // cbook
    QString cashier; // ccashier
    bool voided = false;
};

// The marks the general ledger puts on a saved voucher, all its entries at once.
enum class LedgerMark
{
    Audit,   // ccheck
    Book,    // ibook 1 and cbook
    Cashier, // ccashier
};

// The ledger side of saved vouchers, standing in for the general ledger's
// audit, booking and cashier's signature. The caller holds the voucher's claim.
class LedgerMarks
{
public:
    explicit LedgerMarks(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Every voucher of the ledger in period, sign and number order.
    Result<QList<LedgerVoucher>> vouchers();
    // Puts the mark on with the operator's name, or takes it off; a voucher that
    // is not there (or voided) is ErrorKind::NoRow.
    Status mark(const VoucherNumber& voucher, LedgerMark mark, bool on, const QString& operatorName);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::suite
