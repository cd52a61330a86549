#pragma once

#include "allocation/allocationgrid.h"
#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "platform/money/decimal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::allocation {

// The run that wrote pending links: the portal's run id (what decides whether
// it still lives), its workstation, process and start.
struct VoucherRunId
{
    QString id;
    QString host;
    qint64 pid = 0;
    QDateTime started;
};

// SaveFTRows: one type's rows of a grid under a link id.
struct FtRowsWrite
{
    QString grade;
    int typeId = 0;
    QString link;
    int year = 0;  // giAccYear
    int month = 0; // the accounting period of the business date
    money::Decimal ratio; // percent
    bool detail = true;   // with item ids, and to persons with person numbers
};

// How the entries of a run become staging lines.
struct StagingSpec
{
    enum class Digest
    {
        Single,       // to persons: department-person-type
        SingleMerged, // to persons with the merge box: department-type
        Batch,        // to persons: department-type without a person, else department-person-type
    };
    QString grade;
    QString year;     // ioutyear
    QString billDate; // doutbilldate and doutdate
    int period = 0;   // ioutperiod
    QString sign;     // coutid and cSign
    QString operatorName;
    bool toPersons = false;
    Digest digest = Digest::Single;
    // Per type id: the name the digest ends with, and coutsign.
    QHash<int, QString> typeNames;
    QHash<int, QString> business;
    // A foreign-currency category: the month's rate on every line, and whether
    // the foreign amount is the local one divided by it (else multiplied).
    std::optional<money::Decimal> rate;
    bool divide = false;
};

// The SQL of voucher making: link ids, the allocation rows of a voucher, the
// staging lines, the pending links of voucher runs and the lookups by id.
class VoucherStore
{
public:
    explicit VoucherStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    db::SuiteDatabase& database() { return m_db; }

    // n new link ids from the counter, in order; within the caller's
    // transaction, so that a rollback gives them back.
    Result<QStringList> takeLinks(int n);

    // SaveFTRows: every group of the grid that counts (an amount that is not
    // zero) becomes a row, in one bulk insert, except in departments that have
    // live rows of the type and month under another link; how they were made
    // is recorded with the link. Only a grid read at the generation the month
    // was vouched for in this transaction is written; another is refused
    // (changedText()) and writes nothing. So is a grid whose type's
    // composition changed since it was read (recomposedText()); the
    // composition recorded is the one the grid was read at. The rows
    // written; their debit and credit codes join codes when given.
    Result<int> saveFTRows(const payroll::VouchedMonth& month, const FtRowsWrite& write, const AllocationGrid& grid,
                           QSet<QString>* codes = nullptr);
    // The refusal of a grid read before the month last changed.
    static QString changedText();
    // The refusal of a grid read before its type's composition last changed.
    static QString recomposedText();
    // DeptFTMadeElsewhere, for every department at once.
    Result<QSet<QString>> madeElsewhere(const QString& grade, int typeId, int year, int month, const QString& link);

    // The first of the codes (in code-point order) that Code lacks; empty when none.
    Result<QString> unknownSubject(const QSet<QString>& codes);
    // Removes the allocation rows of the links (cRedFlag Null).
    Status deleteLinkRows(const QStringList& links);

    // The 'WA' lines of the connection's staging table.
    Status clearStaging();
    // The entries' staging lines; how many were staged. Each voucher's lines
    // are numbered in entry order: by type, then the selects in turn, each by
    // department code, subject (the debit's, else the credit's) and row key,
    // texts in code-point order; an entry's debit line before its credit line.
    Result<int> stage(const db::BoundSql& entries, const StagingSpec& spec);
    // The voucher sign: csign of the first dsign row by isignseq; empty when none.
    Result<QString> firstSign();

    // Pending links: written by a run whose vouchers are not yet saved or removed.
    Status addPending(const QStringList& links, const QString& grade, const VoucherRunId& run,
                      const QString& kind = QStringLiteral("M"), const QString& reversedLink = {});
    // The save's claim on its voucher: removes the link's pending row of that
    // run; false when there was none to remove (another run's clean-up took
    // it), which the pending row, taken by whichever deletes it first, decides
    // for both.
    Result<bool> removePending(const QString& link, const QString& runId);
    // Whether the link has allocation rows that count (cRedFlag Null).
    Result<bool> hasLinkRows(const QString& link);
    // The runs that have pending links.
    Result<QStringList> pendingRuns();
    // Every link of the runs loses its pending row, and a link whose pending
    // row this removed (not a save meanwhile) loses its rows unless the ledger
    // holds it. Runs in the caller's transaction.
    Status dropRuns(const QStringList& runIds);

private:
    // SQLite: the entries read once, numbered and named here, the lines
    // written in bulk.
    Result<int> stageHere(const db::BoundSql& entries, const StagingSpec& spec);
    // PostgreSQL: one INSERT … SELECT numbering the entries with a window.
    Result<int> stageOnServer(const db::BoundSql& entries, const StagingSpec& spec);

    db::SuiteDatabase& m_db;
};

} // namespace wj::allocation
