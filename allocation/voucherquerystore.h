#pragma once

#include "platform/core/result.h"
#include "platform/suite/ledgermarks.h"
#include "shell/authlist.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::allocation {

// One line of the voucher query: a payroll voucher of the ledger joined with
// its allocation rows.
struct QueryVoucher
{
    QDate businessDate; // doutdate
    QString business;   // coutsign: the type it was made under
    QString link;       // coutno_id = cPZid
    QString maker;      // cbill
    QDate billDate;     // dbill_date
    int month = 0;      // WA_WjFT.iMonth
    suite::VoucherNumber number;
    bool booked = false;  // ibook 1
    bool audited = false; // ccheck
    bool red = false;     // its rows carry cRedFlag '11'
    int typeId = 0;       // iJT_id of its rows
};

// What decides whether a voucher may be deleted or reversed: its first entry.
struct LedgerState
{
    suite::VoucherNumber number;
    bool audited = false;  // ccheck
    bool booked = false;   // ibook = 1
    bool bookedBy = false; // cbook
    bool unbooked = false; // ibook = 0
    bool cashier = false;  // ccashier
};

// The operator's rights a voucher must lie within, every allocation row of it:
// its department and its item, or for a row without item every item of its
// type's composition. Nothing for None.
struct VoucherRights
{
    shell::AuthList departments;
    shell::AuthList items;

    static VoucherRights all() { return {shell::AuthList::all(), shell::AuthList::all()}; }
};

// Which entries of a voucher count.
struct LedgerFilter
{
    bool liveOnly = true;      // iflag Null; else Null or not 1
    bool skipClosing = false;  // iperiod <> 21
    std::optional<int> year;   // of dbill_date
};

// The SQL of the voucher query, deletion and red reversal.
class VoucherQueryStore
{
public:
    explicit VoucherQueryStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    db::SuiteDatabase& database() { return m_db; }

    // LoadPZ: the category's vouchers of the year whose rows lie in the months
    // and all within the rights, voided ones left out, one line per distinct
    // voucher state, in month and link order.
    Result<QList<QueryVoucher>> vouchers(const QString& grade, int year, int firstMonth, int lastMonth,
                                         const VoucherRights& rights);
    // Whether every allocation row of the link lies within the rights.
    Result<bool> withinRights(const QString& link, const VoucherRights& rights);

    // The voucher's first 'WA' entry the filter lets through; nothing when none.
    Result<std::optional<LedgerState>> state(const QString& link, const LedgerFilter& filter);
    // cRedFlag of the link's first allocation row; empty without rows or flag.
    Result<QString> redFlag(const QString& link);
    // Whether the link still has allocation rows: none once a deletion went through.
    Result<bool> hasRows(const QString& link);

    // Deletion: the entries of the year voided and unlinked, the link's rows gone.
    Status voidVoucher(const QString& link, int year);

    // Red reversal: the voucher's entries staged negated under the new link,
    // the amounts in foreign currency (rate and foreign amounts) only when
    // foreign; how many lines were staged.
    struct ReversalStaging
    {
        QString link;
        QString newLink;
        QString billDate; // YYYY-MM-DD
        int period = 0;
        QString operatorName;
        bool foreign = false;
    };
    Result<int> stageReversal(const ReversalStaging& staging);
    // The reversed voucher's rows not yet flagged copied under the new link
    // ('11', month given, person and item kept) and flagged '1' themselves;
    // how many were flagged: none when another reversal came first.
    Result<int> writeRedRows(const QString& link, const QString& newLink, int month);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::allocation
