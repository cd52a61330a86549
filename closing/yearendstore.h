#pragma once

#include "closing/clearzero.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::closing {

// What next year's carry marker (WA_YearCarry) says: the year carried from,
// whether this year still has its part to do, and the clear-to-zero choice
// that part remembers under '000' (none when the operator chose nothing).
struct CarryMarker
{
    int fromYear = 0;
    bool pending = false;
    std::optional<ClearChoice> choice;
};

// The SQL of the year-end. Next year is written through the current year's
// connection under a qualifier (next year's schema, or the alias of its
// attached file); its own connection only brings its tables up to this
// year's columns beforehand. Table names come from fixed lists, the
// catalog (checked) or interface ids; column names from the catalog, checked.
class YearEndStore
{
public:
    // The tables copied whole, in their order: the account, the settings and
    // personnel files, then the tax, cash and interface settings and the states.
    static const QStringList& carriedTables();
    static QString markerTable() { return QStringLiteral("WA_YearCarry"); }
    // Beside the marker: per table the carry wrote, the columns it wrote and
    // the rows' number and digest as it left them (on PostgreSQL also the
    // versions of its rows).
    static QString printTable() { return QStringLiteral("WA_YearCarryPrint"); }
    static QString sqliteAlias() { return QStringLiteral("wjnext"); }

    // On next year's own connection, before anything is written: every table
    // the carry fills, WA_WjHZB and the marker present, with every column this
    // year has (the item columns F_/FG_ among them, of this year's type).
    static Status prepareNextYear(db::SuiteDatabase& current, db::SuiteDatabase& next,
                                  const QStringList& interfaceTables);
    // Next year's marker, read on its own connection; none without one.
    static Result<std::optional<CarryMarker>> readMarker(db::SuiteDatabase& next);
    // Whether next year holds payroll rows.
    static Result<bool> hasPayrollRows(db::SuiteDatabase& next);

    // SQLite: next year's file attached to the current connection under the
    // fixed alias, outside any transaction, and detached again.
    static Status attach(db::SuiteDatabase& current, const QString& file);
    static void detach(db::SuiteDatabase& current);
    // SQLite: the attached file's journal, outside any transaction. inPlace
    // (a rollback journal) is refused while another connection has the file
    // open; false then, and the file keeps its write-ahead log.
    static bool journalInPlace(db::SuiteDatabase& current);
    static void journalAhead(db::SuiteDatabase& current);

    // nextQualifier empty: the connection is next year's own.
    YearEndStore(db::SuiteDatabase& current, QString nextQualifier);

    // This year's interface data tables ("WA_JKData" + id) of every interface,
    // or of one category's.
    Result<QStringList> interfaceTables(const QString& category = {});
    // Categories but '000' and '998' that have not closed month 11, in number
    // order; only '001' counts when single.
    Result<QStringList> lagging(bool single);

    // The categories the year-end closes (as lagging() counts them), each
    // with its open month.
    Result<QList<std::pair<QString, int>>> openMonths(bool single);

    // Next year's table emptied and filled with this year's rows; on a rerun
    // the account row keeps next year's display switch.
    Status copyTable(const QString& table);
    // The open month of every category but '000' into next year as month 1 of
    // year, the accounting month accMonth, the small change carried (上月扣零
    // takes 本月扣零, which becomes 0 with 代扣税) and the chosen items cleared
    // (0, Null for text). nextColumns: next year's WA_WjData as its own
    // connection reads it; where it keeps every amount as this year holds it,
    // SQLite's rounding triggers are left out.
    Status carryOpenMonths(int year, int accMonth, const QList<ClearItem>& cleared,
                           const QList<db::ColumnInfo>& nextColumns);
    // The transferred persons out of next year: their person rows (category,
    // number and name), then their payroll rows.
    Status dropTransferred();
    Status resetNextYearStates(int year);
    // PostgreSQL keeps identity counters apart from the rows: set them past
    // the copied keys (SQLite's AUTOINCREMENT follows by itself).
    Status advanceIdentities(const QStringList& tables);
    Status writeMarker(const CarryMarker& marker);
    Status markerDone(int fromYear);
    // At the end of a carry, in its transaction: the print of each of these
    // tables (this year's columns, as next year now holds them), and their
    // write marks armed, which spare a rerun reading a table nobody wrote since.
    Status writePrint(const QStringList& tables);
    // A rerun's own writes need no marks: off until its print arms them again.
    Status disarm(const QStringList& tables);
    // The first of next year's tables that does not hold what the last carry
    // left there (the print table itself when it recorded nothing), or that
    // holds rows a carry never writes: the summaries, tax, allocation, the
    // ledger's payroll vouchers, an interface's data the carry did not bring.
    // Empty when next year is as the last carry left it. Inside a transaction
    // on PostgreSQL, next year's payroll tables are held against other writers
    // until it ends (SQLite's transaction holds every attached file already).
    Result<QString> changedSinceCarry();
    // Whether this year has the summary category '998'.
    Result<bool> hasSummaryCategory();
    // A rerun after this year lost '998': next year's '998' rows, which the
    // first carry brought, stay as they are instead of being emptied.
    void keepSummaryCategory(bool keep) { m_keepSummary = keep; }
    // A rerun: next year's display switches stay as next year left them.
    void carryAgain(bool again) { m_rerun = again; }

    // This year: '998' removed (its interface data tables dropped, its rows of
    // every module table deleted).
    Status removeSummaryCategory();

private:
    QString next(const QString& table) const { return m_next.isEmpty() ? table : m_next + u'.' + table; }
    Result<QStringList> columnNames(const QString& table);
    // Next year's tables, as its catalog names them.
    Result<QStringList> nextTables();
    // PostgreSQL: the row versions of next year's table, when few; empty otherwise.
    Result<QString> rowVersions(const QString& table);
    // Whether the table holds exactly rows rows, each of one of these versions.
    Result<bool> sameVersions(const QString& table, qint64 rows, const QString& versions);
    // The next year's rows a carry empties before it writes (all, or all but '998').
    Status emptyNext(const QString& table, const QStringList& columns);
    QString notSummary(const QStringList& columns) const;

    db::SuiteDatabase& m_db;
    QString m_next;
    bool m_keepSummary = false;
    bool m_rerun = false;
};

} // namespace wj::closing
