/*
 * Enters the module's folders and reports in the suite's tables Rpt_FldDEF and Rpt_GlbDEF.
 * seedReportTree first finds or makes the folders, because each report row stores its folder's id,
 * and then adds the reports in one run of ids. The first statement that fails ends the seeding
 * with its error; nothing is undone here, so the caller's transaction has to do it.
 */
#include "reports/manager/reporttree.h"

#include "platform/db/suitedatabase.h"
#include "reports/manager/tabledefinitions.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

// The position in this list is the analysis kind and fixes the node id, so reordering the names
// would make existing nodes open another analysis.
const QStringList& analysisNames()
{
    static const QStringList names{
        u"工资项目分析（按部门）"_s, u"员工工资汇总表（按部门）"_s, u"分部门各月工资构成分析"_s,
        u"工资增长情况"_s,           u"部门工资项目构成分析表"_s,   u"员工工资项目统计表"_s,
        u"分类统计表（按项目）"_s,   u"分类统计表（按部门）"_s,     u"分类统计表（按月）"_s,
    };
    return names;
}

namespace {

// Counts over the rows of all systems, not just "WA"; an empty table gives 1, and gaps left by
// deleted rows are not filled.
Result<qint64> nextId(db::SuiteDatabase& db, const QString& table)
{
    // table is one of the two fixed names below.
    const Result<QVariant> next = db.scalar(u"SELECT coalesce(max(ID), 0) + 1 FROM "_s + table);
    if (!next.ok())
        return next.error();
    return next->toLongLong();
}

// Where several folders share the name, the one with the lowest id is used.
Result<qint64> ensureFolder(db::SuiteDatabase& db, const QString& name)
{
    const Result<db::Rows> found =
        db.rows(u"SELECT ID FROM Rpt_FldDEF WHERE SystemID = ? AND Name = ? ORDER BY ID"_s, {kSystemId, name});
    if (!found.ok())
        return found.error();
    if (!found->isEmpty())
        return found->first().first().toLongLong();
    const Result<qint64> id = nextId(db, u"Rpt_FldDEF"_s);
    if (!id.ok())
        return id;
    if (const db::ExecResult r =
            db.execute(u"INSERT INTO Rpt_FldDEF (ID, SystemID, Name) VALUES (?, ?, ?)"_s, {*id, kSystemId, name});
        !r)
        return r.failure();
    return id;
}

} // namespace

Status seedReportTree(db::SuiteDatabase& db)
{
    const Result<qint64> tables = ensureFolder(db, kTablesFolder);
    if (!tables.ok())
        return tables.error();
    const Result<qint64> analyses = ensureFolder(db, kAnalysesFolder);
    if (!analyses.ok())
        return analyses.error();
    if (const Result<qint64> user = ensureFolder(db, kUserFolder); !user.ok())
        return user.error();

    // The first table's name stands for the whole set: once it is present no report is added, even
    // if others are gone.
    const QString first = fixedTables().first().name;
    const Result<bool> seeded =
        db.exists(u"SELECT 1 FROM Rpt_GlbDEF WHERE SystemID = ? AND Name = ?"_s, {kSystemId, first});
    if (!seeded.ok())
        return seeded.error();
    if (*seeded)
        return {};
    const Result<qint64> base = nextId(db, u"Rpt_GlbDEF"_s);
    if (!base.ok())
        return base.error();
    // With a highest id of 40 the tables get 41 to 50 and the analyses 51 to 59.
    qint64 id = *base;
    const auto add = [&](const QString& name, qint64 folder) {
        return db.execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name, FolderID) VALUES (?, ?, ?, ?)"_s,
                          {id++, kSystemId, name, folder});
    };
    for (const WjbTable& t : fixedTables())
        if (const db::ExecResult r = add(t.name, *tables); !r)
            return r;
    for (const QString& name : analysisNames())
        if (const db::ExecResult r = add(name, *analyses); !r)
            return r;
    return {};
}

} // namespace wj::reports
