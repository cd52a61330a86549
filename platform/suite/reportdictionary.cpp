/*
 * Keeps the report list and the user-report definitions in the dictionary tables, and turns a
 * definition into the SQL that reads its rows. ReportDictionary spreads a definition over a list
 * row, a definition row and one row per column, and userReport() puts together again what
 * saveUserReport() wrote. UserReportRows::prepare() checks a definition against sources() and
 * builds its statements once; count(), page() and figures() then only run them. A change in the
 * dictionary after prepare() does not reach the rows object already made, which also needs its
 * database to outlive it.
 */
#include "platform/suite/reportdictionary.h"

#include "platform/db/columnfigures.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QHash>

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;

ReportDictionary::ReportDictionary(db::SuiteDatabase& db)
    : m_db(db)
{
}

Result<QList<ReportFolder>> ReportDictionary::folders(const QString& systemId)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT ID, Name FROM Rpt_FldDEF WHERE SystemID = ? ORDER BY ID"_s, {systemId});
    if (!rows.ok())
        return rows.error();
    QList<ReportFolder> out;
    for (const QList<QVariant>& r : *rows)
        out << ReportFolder{r[0].toLongLong(), r[1].toString()};
    return out;
}

Result<QList<ReportEntry>> ReportDictionary::reports(const QString& systemId)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT ID, Name, FolderID FROM Rpt_GlbDEF WHERE SystemID = ? ORDER BY ID"_s, {systemId});
    if (!rows.ok())
        return rows.error();
    QList<ReportEntry> out;
    // A report with a Null FolderID comes out with folderId 0.
    for (const QList<QVariant>& r : *rows)
        out << ReportEntry{r[0].toLongLong(), r[1].toString(), r[2].toLongLong()};
    return out;
}

Status ReportDictionary::deleteReport(qint64 id)
{
    // An id that names no report deletes nothing and still succeeds.
    return db::withTransaction(m_db, [&]() -> Status {
        for (const QString& sql : {u"DELETE FROM Rpt_UsrItm WHERE ID = ?"_s, u"DELETE FROM Rpt_UsrDEF WHERE ID = ?"_s,
                                   u"DELETE FROM Rpt_GlbDEF WHERE ID = ?"_s})
            if (const db::ExecResult r = m_db.execute(sql, {id}); !r)
                return r;
        return {};
    });
}

Result<std::optional<UserReportDef>> ReportDictionary::userReport(qint64 id)
{
    // The LEFT JOIN keeps a listed report that has no Rpt_UsrDEF row: it is answered with an empty
    // source and no titles, not as missing.
    const Result<db::Rows> head = m_db.rows(u"SELECT g.SystemID, g.FolderID, g.Name, u.TableName, u.Titles "
                                            "FROM Rpt_GlbDEF g LEFT JOIN Rpt_UsrDEF u ON u.ID = g.ID "
                                            "WHERE g.ID = ?"_s,
                                            {id});
    if (!head.ok())
        return head.error();
    if (head->isEmpty())
        return std::optional<UserReportDef>();
    const QList<QVariant>& h = head->first();
    UserReportDef def;
    def.id = id;
    def.systemId = h[0].toString();
    def.folderId = h[1].toLongLong();
    def.name = h[2].toString();
    def.source = h[3].toString();
    const QString titles = h[4].toString();
    // Splitting an empty text would give one empty title line, and the definition would no longer
    // equal the one that was saved.
    if (!titles.isEmpty())
        def.titles = titles.split(u'\n');
    const Result<db::Rows> items =
        m_db.rows(u"SELECT FieldName, iGroup FROM Rpt_UsrItm WHERE ID = ? ORDER BY iOrder"_s, {id});
    if (!items.ok())
        return items.error();
    // iGroup is the place in the grouping, not in the report, so the grouping columns are
    // collected with it and sorted afterwards. Columns A, B, C with iGroup 2, 0, 1 give groupBy C,
    // A.
    QList<std::pair<int, QString>> groups;
    for (const QList<QVariant>& r : *items) {
        def.columns << r[0].toString();
        if (const int g = r[1].toInt(); g > 0)
            groups << std::pair{g, r[0].toString()};
    }
    std::sort(groups.begin(), groups.end());
    for (const auto& g : groups)
        def.groupBy << g.second;
    return std::optional<UserReportDef>(def);
}

Result<qint64> ReportDictionary::saveUserReport(const UserReportDef& def)
{
    return db::withTransaction(m_db, [&]() -> Result<qint64> {
        // The report's own id is left out so that saving under an unchanged name is allowed. A new
        // report asks with id 0, which the numbering below never gives, so it is compared with the
        // whole folder.
        const Result<bool> taken =
            m_db.exists(u"SELECT 1 FROM Rpt_GlbDEF WHERE SystemID = ? AND FolderID = ? AND Name = ? AND ID <> ?"_s,
                        {def.systemId, def.folderId, def.name, def.id});
        if (!taken.ok())
            return taken.error();
        if (*taken)
            return Error{ErrorKind::UniqueViolation, {}, def.name};
        qint64 id = def.id;
        if (id == 0) {
            // An empty list starts at 1; with 7 as the highest id the next is 8.
            const Result<QVariant> next = m_db.scalar(u"SELECT coalesce(max(ID), 0) + 1 FROM Rpt_GlbDEF"_s);
            if (!next.ok())
                return next.error();
            id = next->toLongLong();
            if (const db::ExecResult r = m_db.execute(
                    u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name, FolderID) VALUES (?, ?, ?, ?)"_s,
                    {id, def.systemId, def.name, def.folderId});
                !r)
                return r.failure();
        } else if (const db::ExecResult r = m_db.execute(u"UPDATE Rpt_GlbDEF SET Name = ?, FolderID = ? WHERE ID = ?"_s,
                                                         {def.name, def.folderId, id});
                   !r) {
            return r.failure();
        } else if (r.rowsAffected == 0) {
            // The report was deleted since it was loaded. Going on would write a definition that
            // no list row belongs to.
            return Error::noRow(def.name);
        }
        // Clearing the old definition first frees the (ID, iOrder) keys and leaves no row behind
        // when the new one has fewer columns.
        for (const QString& sql : {u"DELETE FROM Rpt_UsrItm WHERE ID = ?"_s, u"DELETE FROM Rpt_UsrDEF WHERE ID = ?"_s})
            if (const db::ExecResult r = m_db.execute(sql, {id}); !r)
                return r.failure();
        if (const db::ExecResult r = m_db.execute(u"INSERT INTO Rpt_UsrDEF (ID, TableName, Titles) VALUES (?, ?, ?)"_s,
                                                  {id, def.source, def.titles.join(u'\n')});
            !r)
            return r.failure();
        for (qsizetype i = 0; i < def.columns.size(); ++i) {
            // indexOf() answers -1 for a column not grouped by, which becomes 0. Columns A, B, C
            // grouped by C, A are stored with 2, 0, 1, the form userReport() sorts back.
            const int group = int(def.groupBy.indexOf(def.columns[i])) + 1;
            if (const db::ExecResult r =
                    m_db.execute(u"INSERT INTO Rpt_UsrItm (ID, iOrder, FieldName, iGroup) VALUES (?, ?, ?, ?)"_s,
                                 {id, int(i + 1), def.columns[i], group});
                !r)
                return r.failure();
        }
        return id;
    });
}

Result<QList<ReportSource>> ReportDictionary::sources(const QString& systemId)
{
    const Result<db::Rows> groups = m_db.rows(
        u"SELECT TableName, TableDefine FROM RPT_GrpDEF WHERE SystemID = ? ORDER BY TableName"_s, {systemId});
    if (!groups.ok())
        return groups.error();
    // Every source's columns in one reading, each source's in their order.
    const Result<db::Rows> items = m_db.rows(
        u"SELECT TableName, FieldName, iFieldType FROM RPT_ItmDEF WHERE TableName IN "
        "(SELECT TableName FROM RPT_GrpDEF WHERE SystemID = ?) ORDER BY TableName, iSeq"_s,
        {systemId});
    if (!items.ok())
        return items.error();
    QHash<QString, QList<SourceColumn>> columns;
    // Only iFieldType 0 makes a number column; a Null reads as 0 here too.
    for (const QList<QVariant>& r : *items)
        columns[r[0].toString()] << SourceColumn{r[1].toString(), r[2].toInt() == 0};
    QList<ReportSource> out;
    // A source without items gets an empty column list, so prepare() refuses whatever column a
    // report asks of it.
    for (const QList<QVariant>& g : *groups)
        out << ReportSource{g[0].toString(), g[1].toString(), columns.value(g[0].toString())};
    return out;
}

Result<UserReportRows> UserReportRows::prepare(db::SuiteDatabase& db, const QString& systemId,
                                               const UserReportDef& def)
{
    const Result<QList<ReportSource>> sources = ReportDictionary(db).sources(systemId);
    if (!sources.ok())
        return sources.error();
    // The source's name goes into FROM as it stands, so it must be a plain identifier besides
    // being listed for the system.
    const auto source = std::find_if(sources->cbegin(), sources->cend(),
                                     [&](const ReportSource& s) { return s.table == def.source; });
    if (source == sources->cend() || !db::ident::isPlainIdentifier(def.source))
        return Error::invalid(u"no such data source"_s, def.source);
    QHash<QString, SourceColumn> known;
    for (const SourceColumn& c : source->columns)
        known.insert(c.name, c);
    if (def.columns.isEmpty())
        return Error::invalid(u"no column"_s, def.name);

    UserReportRows rows(db);
    QStringList select;
    QStringList order;
    QStringList perRow; // the number columns' figures and sums, per shown row
    QStringList figures;
    QStringList sums;
    QList<bool> numbers;
    QStringList groups;
    // Here a grouping column is only checked to be shown; the loop over the columns then checks it
    // against the dictionary with the others.
    for (const QString& g : def.groupBy) {
        if (!def.columns.contains(g))
            return Error::invalid(u"grouping column not shown"_s, g);
        groups << db::ident::escapeIdentifier(g);
    }
    for (const QString& name : def.columns) {
        const auto it = known.constFind(name);
        const QString quoted = db::ident::escapeIdentifier(name);
        if (it == known.cend() || quoted.isEmpty())
            return Error::invalid(u"no such column"_s, name);
        rows.m_columns << *it;
        numbers << it->number;
        // Columns Dept, Name and Pay, of which Pay is a number, give Dept, Name, Pay without
        // grouping and Dept, NULL, sum(Pay) when grouped by Dept. The NULL keeps every value at
        // its column's place in the row.
        if (groups.isEmpty()) {
            select << quoted;
            order << quoted;
        } else if (def.groupBy.contains(name)) {
            select << quoted;
        } else {
            select << (it->number ? u"sum("_s + quoted + u')' : u"NULL"_s);
        }
        if (it->number) {
            // A shown row's figure, and what the row adds to the total of the whole source.
            const QString n = QString::number(figures.size());
            // The aliases count the number columns only: the first gets f0 and s0, the second f1
            // and s1. A number column that is grouped by needs both, since three rows of 5 show 5
            // once but add 15 to the total.
            figures << u"f"_s + n;
            sums << u"s"_s + n;
            perRow << select.last() + u" AS "_s + figures.last()
                   << (groups.isEmpty() ? quoted : u"sum("_s + quoted + u')') + u" AS "_s + sums.last();
        }
    }
    rows.m_from = u" FROM "_s + def.source;
    rows.m_select = u"SELECT "_s + select.join(u", "_s) + rows.m_from;
    if (!groups.isEmpty()) {
        rows.m_select += u" GROUP BY "_s + groups.join(u", "_s);
        // In a grouped report order is still empty at this point, and the rows follow groupBy
        // rather than the order of the columns.
        order = groups;
    }
    rows.m_numbers = numbers;
    if (!figures.isEmpty()) {
        // Over the shown rows, so that a grouped report's extremes are those of its groups.
        QString shown = u"SELECT "_s + perRow.join(u", "_s) + rows.m_from;
        if (!groups.isEmpty())
            shown += u" GROUP BY "_s + groups.join(u", "_s);
        rows.m_figures =
            u"SELECT "_s + db::figuresSelect(figures, sums) + u" FROM ("_s + shown + u") AS shown"_s;
    }
    // ORDER BY has to come after any GROUP BY; the statement for the figures does without it.
    rows.m_select += u" ORDER BY "_s + order.join(u", "_s);
    return rows;
}

Result<qsizetype> UserReportRows::count()
{
    // Counts shown rows, which in a grouped report are the groups.
    const Result<QVariant> n = m_db->scalar(u"SELECT count(*) FROM ("_s + m_select + u") AS shown"_s);
    if (!n.ok())
        return n.error();
    return qsizetype(n->toLongLong());
}

Result<QList<QVariantList>> UserReportRows::page(qsizetype first, qsizetype count)
{
    // Successive pages fit together because m_select is ordered. A first of 200 with a count of
    // 100 gives rows 201 to 300, and a first past the end gives an empty list.
    const Result<db::Rows> rows =
        m_db->rows(m_select + u" LIMIT ? OFFSET ?"_s, {qlonglong(count), qlonglong(first)});
    if (!rows.ok())
        return rows.error();
    return *rows;
}

Result<db::ColumnFigures> UserReportRows::figures()
{
    // Without a number column there is no statement to run, so the figures are made from an empty
    // row.
    if (m_figures.isEmpty())
        return db::figuresOf({}, 0, m_numbers);
    const Result<db::Rows> rows = m_db->rows(m_figures);
    if (!rows.ok())
        return rows.error();
    // value(0) gives an empty row instead of failing when the reading brought none.
    return db::figuresOf(rows->value(0), 0, m_numbers);
}

} // namespace wj::suite
