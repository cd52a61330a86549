/*
 * Loads rows into a temporary table shaped like the target and then compares or applies them with
 * single statements. The constructor checks the names, creates the stage and sets up the bulk
 * insert into it. unmatched and update both call finish first, so they work on a loaded and
 * indexed stage, and both match rows through sameKeys. Keys must not repeat among the staged rows,
 * because the index made in finish is unique.
 */
#include "platform/db/stagedrows.h"

#include "platform/db/identifiers.h"

#include <QHash>

#include <atomic>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

ExecResult succeeded()
{
    ExecResult r;
    r.ok = true;
    r.rowsAffected = 0;
    return r;
}

ExecResult failed(const QString& why)
{
    ExecResult r;
    r.error = why;
    r.errorClass = ErrorClass::Other;
    return r;
}

} // namespace

StagedRows::StagedRows(SuiteDatabase& db, const QString& table, const QStringList& keys, const QStringList& values)
    : m_db(db)
    , m_table(table)
    , m_keys(keys)
    , m_values(values)
{
    // Table and column names are joined into the SQL text below, so they are checked before the
    // first statement is built.
    const QStringList columns = keys + values;
    for (const QString& name : QStringList{table} + columns)
        if (!ident::isPlainIdentifier(name)) {
            m_error = u"staged rows: not an identifier: "_s + name;
            return;
        }
    // Keyed in lower case, so that the caller's spelling of a column may differ in case from the
    // database's.
    QHash<QString, BulkColumn::Kind> kinds;
    for (const ColumnInfo& c : db.columns(table))
        kinds.insert(c.name.toLower(), c.isNumeric || c.isInteger                ? BulkColumn::Kind::Number
                                        : c.declaredType.startsWith(u"date"_s) ? BulkColumn::Kind::Date
                                                                                : BulkColumn::Kind::Text);
    QList<BulkColumn> bulk;
    for (const QString& c : columns) {
        const auto kind = kinds.constFind(c.toLower());
        if (kind == kinds.cend()) {
            m_error = u"staged rows: %1 has no column %2"_s.arg(table, c);
            return;
        }
        bulk << BulkColumn{c, *kind};
    }
    // TEMP tables are the connection's own; the number only keeps this process's stages apart.
    static std::atomic<int> sequence{0};
    // Atomic because stages may be made on several threads at once. The SELECT that creates the
    // table returns no rows, so only the columns are taken over.
    m_stage = u"wj_stage_"_s + QString::number(++sequence);
    // The stage's columns are the table's, types and lengths alike.
    if (const ExecResult made = db.execute(db.dialect().createTemporaryTable() + u' ' + m_stage + u" AS SELECT "_s
                                           + columns.join(u", "_s) + u" FROM "_s + table + u" WHERE 1 = 0"_s);
        !made) {
        m_error = made.error;
        m_errorClass = made.errorClass;
        return;
    }
    // Set only once the table exists; the destructor drops the stage on this flag.
    m_made = true;
    m_insert = std::make_unique<BulkInsert>(db, m_stage, bulk);
}

// Once the bulk insert exists, the failure is the one it reports. Before that the constructor's
// own error is put into an ExecResult, so that it is converted to an Error in the same way as a
// statement's.
Error StagedRows::failure() const
{
    if (m_insert)
        return m_insert->failure();
    ExecResult r;
    r.error = m_error;
    r.errorClass = m_errorClass;
    return r.failure();
}

StagedRows::~StagedRows()
{
    // The insert writes to the stage, so it goes before the table does.
    m_insert.reset();
    // A rolled-back transaction may have taken the stage with it already.
    if (m_made)
        m_db.executeIgnoringErrors(u"DROP TABLE IF EXISTS "_s + m_stage);
}

ExecResult StagedRows::finish()
{
    if (!isValid())
        return failed(error());
    // unmatched and update each come through here, and creating the index a second time would fail
    // on its name.
    if (m_finished)
        return succeeded();
    if (const ExecResult r = m_insert->finish(); !r)
        return r;
    m_finished = true;
    // SQLite runs the UPDATE over the table's rows and looks each one up in the
    // stage: by its key, not by a scan of the stage per row. Unique, as promised.
    if (const ExecResult r = m_db.execute(u"CREATE UNIQUE INDEX "_s + m_stage + u"_k ON "_s + m_stage + u" ("_s
                                          + m_keys.join(u", "_s) + u')');
        !r)
        return r;
    // PostgreSQL plans a fresh table blind; its statistics make the join a hash join.
    if (m_db.backend() == Backend::Postgres)
        return m_db.execute(u"ANALYZE "_s + m_stage);
    return succeeded();
}

// For table t with keys a and b this gives t.a = s.a AND t.b = s.b; the statements using it must
// therefore name the stage s. For a key listed in m_nullAsEmpty a stored null counts as an empty
// text. Only the stored side is converted, so a staged null matches nothing.
QString StagedRows::sameKeys() const
{
    QStringList same;
    for (const QString& k : m_keys) {
        const QString column = m_table + u'.' + k;
        same << (m_nullAsEmpty.contains(k, Qt::CaseInsensitive) ? u"coalesce("_s + column + u", '')"_s : column)
                    + u" = s."_s + k;
    }
    return same.join(u" AND "_s);
}

// Returns the staged keys with no target row that both has the key and meets where; a key whose
// row exists but fails where is returned too. where cannot be empty, as it stands inside
// parentheses, which keep an OR in it from bypassing the key match.
Result<Rows> StagedRows::unmatched(const QString& where, const QVariantList& params)
{
    if (const ExecResult r = finish(); !r)
        return r.failure();
    QStringList keys;
    for (const QString& k : m_keys)
        keys << u"s."_s + k;
    return m_db.rows(u"SELECT "_s + keys.join(u", "_s) + u" FROM "_s + m_stage + u" s WHERE NOT EXISTS (SELECT 1 FROM "_s
                         + m_table + u" WHERE "_s + sameKeys() + u" AND ("_s + where + u"))"_s,
                     params);
}

// With keepStoredWhereNull a staged null leaves the stored value as it is; otherwise it overwrites
// it with null. At least one value column is needed for the SET list. Both tables are in scope
// here, so where has to qualify a column that the stage has as well.
ExecResult StagedRows::update(const QString& where, const QVariantList& params, bool keepStoredWhereNull)
{
    if (const ExecResult r = finish(); !r)
        return r;
    QStringList sets;
    for (const QString& v : m_values)
        sets << v + u" = "_s
                    + (keepStoredWhereNull ? QString(u"coalesce(s."_s + v + u", "_s + m_table + u'.' + v + u')')
                                           : QString(u"s."_s + v));
    return m_db.execute(u"UPDATE "_s + m_table + u" SET "_s + sets.join(u", "_s) + u" FROM "_s + m_stage + u" s WHERE "_s
                            + sameKeys() + u" AND ("_s + where + u')',
                        params);
}

} // namespace wj::db
