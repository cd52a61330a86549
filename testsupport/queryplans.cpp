#include "testsupport/queryplans.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite: the plan's lines by their parent; a line's loops after its first
// run inside it, and so does everything under a correlated subquery.
struct SqliteLine
{
    int id;
    QString detail;
};

void innerSqliteLoops(const QHash<int, QList<SqliteLine>>& children, int parent, bool inner, QStringList& out)
{
    bool outerTaken = false;
    for (const SqliteLine& line : children.value(parent)) {
        const QString d = line.detail.toLower();
        const bool loop = d.startsWith(u"scan "_s) || d.startsWith(u"search "_s);
        if (loop && d != u"scan constant row"_s) {
            const bool perRow = inner || outerTaken;
            outerTaken = true;
            if (perRow) {
                const QString table = d.section(u' ', 1, 1);
                out << (d.startsWith(u"scan "_s) ? QString(u"scan "_s + table)
                                                 : QString(u"search "_s + table + u' ' + d.mid(d.indexOf(u'('))));
            }
            innerSqliteLoops(children, line.id, inner || outerTaken, out);
            continue;
        }
        innerSqliteLoops(children, line.id, inner || d.startsWith(u"correlated "_s), out);
    }
}

// PostgreSQL: a nested loop's inner side and a subplan run once for every
// row; every scan under them is an inner loop. A set that is no table (a
// subquery's, a function's rows) on a join's inner side is made again for
// every row of the outer side, and nothing looks a row of it up.
void innerPostgresLoops(const QJsonObject& node, bool inner, bool joinInner, QStringList& out)
{
    const QString type = node.value(u"Node Type"_s).toString();
    const QString relation = node.value(u"Relation Name"_s).toString().toLower();
    static const QStringList sets{u"Subquery Scan"_s, u"Function Scan"_s, u"CTE Scan"_s, u"Values Scan"_s};
    if (joinInner && relation.isEmpty() && sets.contains(type))
        out << u"scan ("_s + node.value(u"Alias"_s).toString().toLower() + u')';
    if (inner && !relation.isEmpty()) {
        if (type == u"Seq Scan"_s) {
            out << u"scan "_s + relation;
        } else {
            QString cond = node.value(u"Index Cond"_s).toString();
            // A bitmap heap scan's lookup is its index scan's.
            for (const QJsonValue& child : node.value(u"Plans"_s).toArray())
                if (cond.isEmpty())
                    cond = child.toObject().value(u"Index Cond"_s).toString();
            out << u"search "_s + relation + u" ("_s + cond.toLower() + u')';
        }
    }
    for (const QJsonValue& c : node.value(u"Plans"_s).toArray()) {
        const QJsonObject child = c.toObject();
        const QString role = child.value(u"Parent Relationship"_s).toString();
        const bool joined = joinInner || (type == u"Nested Loop"_s && role == u"Inner"_s);
        const bool perRow = inner || joined || role == u"SubPlan"_s;
        // A bitmap heap scan's index scan was counted with it.
        if (!relation.isEmpty() && child.value(u"Node Type"_s).toString() == u"Bitmap Index Scan"_s)
            continue;
        // Only the outermost set of an inner side is made again: what it is made of is counted as itself.
        innerPostgresLoops(child, perRow, joined && !(relation.isEmpty() && sets.contains(type)), out);
    }
}

} // namespace

StatementPlan planOf(db::SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    StatementPlan plan;
    plan.sql = sql;
    if (db.isSqlite()) {
        const Result<db::Rows> rows = db.rows(u"EXPLAIN QUERY PLAN "_s + sql, params);
        if (!rows.ok()) {
            plan.text = u"no plan: "_s + rows.error().text();
            return plan;
        }
        QHash<int, QList<SqliteLine>> children;
        for (const QList<QVariant>& r : rows.value()) {
            children[r[1].toInt()] << SqliteLine{r[0].toInt(), r[3].toString()};
            plan.text += r[1].toString() + u'/' + r[0].toString() + u' ' + r[3].toString() + u'\n';
        }
        innerSqliteLoops(children, 0, false, plan.innerLoops);
        return plan;
    }
    // PostgreSQL explains no statement with parameters: the statement is
    // prepared with them and its execution with the values explained (the
    // plan the server makes for those values, as for the step's own first runs).
    QString numbered;
    int n = 0;
    for (const QChar c : sql)
        numbered += c == u'?' ? u'$' + QString::number(++n) : QString(c);
    QStringList literals;
    for (const QVariant& v : params) {
        if (v.isNull())
            literals << u"NULL"_s;
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            literals << v.toString();
        else
            literals << u'\'' + v.toString().replace(u'\'', u"''"_s) + u'\'';
    }
    const bool inside = db.transactionDepth() > 0;
    if (inside)
        db.execute(u"SAVEPOINT wj_plan"_s);
    Result<QVariant> json = Error::noRow();
    if (const db::ExecResult prepared = db.execute(u"PREPARE wj_plan AS "_s + numbered); prepared) {
        json = db.scalar(u"EXPLAIN (FORMAT JSON) EXECUTE wj_plan"_s
                         + (literals.isEmpty() ? QString() : u'(' + literals.join(u", "_s) + u')'));
        db.execute(u"DEALLOCATE wj_plan"_s);
    } else {
        json = prepared.failure();
    }
    if (inside) {
        db.execute(u"ROLLBACK TO SAVEPOINT wj_plan"_s);
        db.execute(u"RELEASE SAVEPOINT wj_plan"_s);
    }
    if (!json.ok()) {
        plan.text = u"no plan: "_s + json.error().text();
        return plan;
    }
    plan.text = json->toString();
    const QJsonArray top = QJsonDocument::fromJson(plan.text.toUtf8()).array();
    if (!top.isEmpty())
        innerPostgresLoops(top.first().toObject().value(u"Plan"_s).toObject(), false, false, plan.innerLoops);
    return plan;
}

PlanRecorder::PlanRecorder(db::SuiteDatabase& db, QStringList prefixes)
    : m_db(db)
    , m_prefixes(std::move(prefixes))
    , m_watch(db, [this](const QString& sql, const QVariantList& params) {
        for (const QString& p : m_prefixes)
            if (sql.startsWith(p, Qt::CaseInsensitive)) {
                StatementPlan plan = planOf(m_db, sql, params);
                if (plan.text.startsWith(u"no plan: "_s) && m_error.isEmpty())
                    m_error = plan.text + u" of "_s + sql;
                m_plans << std::move(plan);
                return;
            }
    })
{
}

bool namesTable(const QString& name, const QString& table)
{
    return name.endsWith(u'*') ? table.startsWith(name.chopped(1)) : table == name;
}

QString rowByRowScans(const StatementPlan& plan, const QStringList& keys, const QStringList& tables)
{
    QStringList out;
    for (const QString& loop : plan.innerLoops) {
        const QString table = loop.section(u' ', 1, 1);
        // A set made again for every row is one whatever tables are named.
        if (!tables.isEmpty() && !table.startsWith(u'(')
            && std::none_of(tables.cbegin(), tables.cend(), [&](const QString& t) { return namesTable(t, table); }))
            continue;
        if (loop.startsWith(u"scan "_s)) {
            out << loop;
            continue;
        }
        const QString by = loop.mid(loop.indexOf(u'('));
        if (std::none_of(keys.cbegin(), keys.cend(), [&](const QString& k) { return by.contains(k.toLower()); }))
            out << loop;
    }
    return out.join(u'\n');
}

} // namespace wj::test
