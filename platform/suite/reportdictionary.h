#pragma once

#include "platform/core/result.h"
#include "platform/db/columnfigures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

// The suite's report dictionary as the report tree and the user-report
// designer use it. Every statement on the dictionary's tables lives here.
namespace wj::suite {

struct ReportFolder
{
    qint64 id = 0;
    QString name;
};

struct ReportEntry
{
    qint64 id = 0;
    QString name;
    qint64 folderId = 0;
};

// A column of a user report's data source; a number column's sums mean something.
struct SourceColumn
{
    QString name;
    bool number = false;
};

// A data source of user reports (RPT_GrpDEF) with its columns in order (RPT_ItmDEF).
struct ReportSource
{
    QString table;  // TableName
    QString define; // TableDefine, what the operator sees
    QList<SourceColumn> columns;
};

// A user report: its name and folder in the report list, its source, the
// columns shown in order, the columns it groups by (each one of the columns,
// in grouping order; none lists every row) and the title lines above it.
struct UserReportDef
{
    qint64 id = 0; // 0 until first saved
    QString systemId;
    qint64 folderId = 0;
    QString name;
    QString source;
    QStringList columns;
    QStringList groupBy;
    QStringList titles;

    friend bool operator==(const UserReportDef&, const UserReportDef&) = default;
};

class ReportDictionary
{
public:
    explicit ReportDictionary(db::SuiteDatabase& db);

    // A system's folders and reports, each by id.
    Result<QList<ReportFolder>> folders(const QString& systemId);
    Result<QList<ReportEntry>> reports(const QString& systemId);

    // The report row and what defines a user report, in one transaction.
    Status deleteReport(qint64 id);

    // A user report's definition; none when the id names no report.
    Result<std::optional<UserReportDef>> userReport(qint64 id);
    // Writes a definition in one transaction and answers its id: a new one
    // (id 0) gets the id after the highest of the list and its report row; an
    // existing one is rewritten whole. A name another report of the folder has
    // already is refused (ErrorKind::UniqueViolation) and nothing is written.
    Result<qint64> saveUserReport(const UserReportDef& def);

    // The system's data sources with their columns, in order.
    Result<QList<ReportSource>> sources(const QString& systemId);

private:
    db::SuiteDatabase& m_db;
};

// The rows a user report shows, read from its source on the connection that
// made the source. Columns and source are checked against the dictionary
// before anything is read, then quoted: no name reaches SQL unchecked.
//
// Without grouping: every row of the source, ordered by the report's columns
// from left to right. With grouping: one row per group, ordered by the
// grouping columns, holding the group's values in its grouping columns, the
// sums in its number columns and nothing in the others. The totals row sums
// every number column over the whole source.
class UserReportRows
{
public:
    // Refused (ErrorKind::Invalid) when the source or a column is not in the
    // dictionary, or a grouping column is not among the columns.
    static Result<UserReportRows> prepare(db::SuiteDatabase& db, const QString& systemId, const UserReportDef& def);

    const QList<SourceColumn>& columns() const { return m_columns; }
    Result<qsizetype> count();
    Result<QList<QVariantList>> page(qsizetype first, qsizetype count);
    // The sums of the number columns over the whole source, and the least and
    // greatest value they show in a row (Null elsewhere).
    Result<db::ColumnFigures> figures();

private:
    explicit UserReportRows(db::SuiteDatabase& db)
        : m_db(&db)
    {
    }

    db::SuiteDatabase* m_db;
    QList<SourceColumn> m_columns;
    QString m_select; // the rows, ordered
    QString m_from;
    QString m_figures; // empty without a number column
    QList<bool> m_numbers;
};

} // namespace wj::suite
