#include "platform/db/suitedatabase.h"

#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

QAtomicInt connectionSeq;

bool isPostgresUrl(const QString& c)
{
    return c.startsWith(u"postgresql://"_s) || c.startsWith(u"postgres://"_s);
}

// A bare table name opens the whole table; anything else is a statement.
bool isTableName(const QString& s)
{
    return ident::isPlainIdentifier(s.trimmed());
}

} // namespace

SuiteDatabase::SuiteDatabase()
    : m_dialect(std::make_unique<SqliteDialect>())
{
}

SuiteDatabase::~SuiteDatabase()
{
    close();
}

bool SuiteDatabase::open(const QString& connection)
{
    close();
    m_connection = connection;
    m_name = u"wjdb_%1"_s.arg(connectionSeq.fetchAndAddRelaxed(1));
    if (isPostgresUrl(connection))
        return openPostgres(connection);
    return openSqlite(connection);
}

bool SuiteDatabase::openSqlite(const QString& path)
{
    m_dialect = std::make_unique<SqliteDialect>();
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        fail(m_db.lastError().text(), ErrorClass::Other);
        return false;
    }
    if (path != u":memory:"_s)
        execute(u"PRAGMA journal_mode=WAL"_s);
    execute(u"PRAGMA synchronous=NORMAL"_s);
    succeed();
    return true;
}

bool SuiteDatabase::openPostgres(const QString& text)
{
    m_dialect = std::make_unique<PostgresDialect>();
    const QUrl url(text);
    if (!url.isValid()) {
        fail(u"invalid connection URL"_s, ErrorClass::Other);
        return false;
    }
    const QUrlQuery query(url);
    m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    QString host = url.host();
    if (query.hasQueryItem(u"host"_s))
        host = query.queryItemValue(u"host"_s, QUrl::FullyDecoded);
    if (!host.isEmpty())
        m_db.setHostName(host);
    if (url.port() > 0)
        m_db.setPort(url.port());
    m_db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
    if (query.hasQueryItem(u"port"_s))
        m_db.setPort(query.queryItemValue(u"port"_s).toInt());
    if (!url.userName().isEmpty())
        m_db.setUserName(url.userName(QUrl::FullyDecoded));
    else if (query.hasQueryItem(u"user"_s))
        m_db.setUserName(query.queryItemValue(u"user"_s, QUrl::FullyDecoded));
    if (!url.password().isEmpty())
        m_db.setPassword(url.password(QUrl::FullyDecoded));
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        fail(m_db.lastError().text(), ErrorClass::Other);
        return false;
    }
    execute(u"SET client_min_messages TO warning"_s);
    m_schema = query.queryItemValue(u"schema"_s, QUrl::FullyDecoded);
    if (!m_schema.isEmpty()) {
        if (!ident::isPlainIdentifier(m_schema)) {
            fail(u"invalid schema name"_s, ErrorClass::Other);
            close();
            return false;
        }
        m_schema = m_schema.toLower();
        if (!execute(u"CREATE SCHEMA IF NOT EXISTS "_s + m_schema)
            && !scalar(u"SELECT 1 FROM pg_namespace WHERE nspname = ?"_s, {m_schema}).isValid()) {
            const QString err = m_lastError;
            close();
            fail(err, ErrorClass::Other);
            return false;
        }
        if (!execute(u"SET search_path TO "_s + m_schema)) {
            const QString err = m_lastError;
            close();
            fail(err, ErrorClass::Other);
            return false;
        }
    }
    succeed();
    return true;
}

void SuiteDatabase::close()
{
    if (m_name.isEmpty())
        return;
    m_depth = 0;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool SuiteDatabase::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void SuiteDatabase::fail(const QString& text, ErrorClass cls)
{
    m_lastError = text;
    m_lastErrorClass = cls;
}

void SuiteDatabase::succeed()
{
    m_lastError.clear();
    m_lastErrorClass = ErrorClass::None;
}

ExecResult SuiteDatabase::run(const QString& sql, const QVariantList& params, QList<QList<QVariant>>* rows,
                              QStringList* names)
{
    ExecResult r;
    if (!isOpen()) {
        r.error = u"database is not open"_s;
        r.errorClass = ErrorClass::Other;
        fail(r.error, r.errorClass);
        return r;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params)
                q.addBindValue(p);
            ok = q.exec();
        }
    }
    if (!ok) {
        const QSqlError e = q.lastError();
        r.error = e.text();
        r.errorClass = m_dialect->classify(e);
        fail(r.error, r.errorClass);
        return r;
    }
    r.ok = true;
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        if (names) {
            names->clear();
            for (int i = 0; i < n; ++i)
                names->append(rec.fieldName(i));
        }
        if (rows) {
            while (q.next()) {
                QList<QVariant> row;
                row.reserve(n);
                for (int i = 0; i < n; ++i)
                    row.append(q.value(i));
                rows->append(std::move(row));
            }
        }
    }
    r.rowsAffected = q.isSelect() ? -1 : q.numRowsAffected();
    // The PostgreSQL driver answers lastInsertId with "SELECT lastval()", whose
    // failure would abort an open transaction; inserts there use RETURNING.
    if (isSqlite() && !q.isSelect())
        r.lastInsertId = q.lastInsertId();
    succeed();
    return r;
}

ExecResult SuiteDatabase::execute(const QString& sql, const QVariantList& params)
{
    const bool sqlite = isSqlite();
    if (sqlite)
        touchedByDdl(sql, true);
    ExecResult r = run(sql, params, nullptr, nullptr);
    if (sqlite) {
        const QString err = m_lastError;
        const ErrorClass cls = m_lastErrorClass;
        touchedByDdl(sql, false);
        if (!r.ok)
            fail(err, cls);
    }
    return r;
}

ExecResult SuiteDatabase::executeIgnoringErrors(const QString& sql, const QVariantList& params)
{
    if (m_depth == 0)
        return execute(sql, params);
    const QString sp = u"wj_ign_%1"_s.arg(++m_savepointSeq);
    if (!run(u"SAVEPOINT "_s + sp, {}, nullptr, nullptr))
        return execute(sql, params);
    ExecResult r = execute(sql, params);
    const QString err = m_lastError;
    const ErrorClass cls = m_lastErrorClass;
    if (!r.ok)
        run(u"ROLLBACK TO SAVEPOINT "_s + sp, {}, nullptr, nullptr);
    run(u"RELEASE SAVEPOINT "_s + sp, {}, nullptr, nullptr);
    if (!r.ok)
        fail(err, cls);
    return r;
}

QVariant SuiteDatabase::scalar(const QString& sql, const QVariantList& params)
{
    QList<QList<QVariant>> rows;
    if (!run(sql, params, &rows, nullptr) || rows.isEmpty() || rows.first().isEmpty())
        return {};
    return rows.first().first();
}

bool SuiteDatabase::exists(const QString& sql, const QVariantList& params)
{
    QList<QList<QVariant>> rows;
    return run(sql, params, &rows, nullptr).ok && !rows.isEmpty();
}

SuiteRecordset SuiteDatabase::openRecordset(const QString& sqlOrTable, const QVariantList& params)
{
    if (isTableName(sqlOrTable))
        return openRecordset(u"SELECT * FROM "_s + sqlOrTable.trimmed(), params, sqlOrTable.trimmed());
    return openRecordset(sqlOrTable, params, QString());
}

SuiteRecordset SuiteDatabase::openRecordset(const QString& select, const QVariantList& params,
                                            const QString& table)
{
    SuiteRecordset rs;
    rs.m_db = this;
    rs.m_sql = select;
    rs.m_params = params;
    if (!table.isEmpty() && !ident::isPlainIdentifier(table)) {
        rs.m_error = u"invalid table name"_s;
        return rs;
    }
    rs.m_table = table;
    const ExecResult r = run(select, params, &rs.m_rows, &rs.m_names);
    if (!r.ok) {
        rs.m_error = r.error;
        return rs;
    }
    rs.m_open = true;
    rs.m_pos = 0;
    return rs;
}

bool SuiteDatabase::begin()
{
    if (m_depth == 0) {
        if (!run(m_dialect->beginStatement(), {}, nullptr, nullptr))
            return false;
    } else if (!run(u"SAVEPOINT wj_sp_%1"_s.arg(m_depth), {}, nullptr, nullptr)) {
        return false;
    }
    ++m_depth;
    return true;
}

bool SuiteDatabase::commit()
{
    if (m_depth == 0) {
        fail(u"no transaction is open"_s, ErrorClass::Other);
        return false;
    }
    if (m_depth > 1) {
        const bool ok = run(u"RELEASE SAVEPOINT wj_sp_%1"_s.arg(m_depth - 1), {}, nullptr, nullptr).ok;
        if (ok)
            --m_depth;
        return ok;
    }
    if (run(u"COMMIT"_s, {}, nullptr, nullptr)) {
        m_depth = 0;
        return true;
    }
    // A commit that cannot go through must not leave the connection inside the transaction.
    const QString err = m_lastError;
    const ErrorClass cls = m_lastErrorClass;
    run(u"ROLLBACK"_s, {}, nullptr, nullptr);
    m_depth = 0;
    fail(err, cls);
    return false;
}

bool SuiteDatabase::rollback()
{
    if (m_depth == 0)
        return false;
    bool ok;
    if (m_depth > 1) {
        const QString sp = u"wj_sp_%1"_s.arg(m_depth - 1);
        ok = run(u"ROLLBACK TO SAVEPOINT "_s + sp, {}, nullptr, nullptr).ok;
        run(u"RELEASE SAVEPOINT "_s + sp, {}, nullptr, nullptr);
    } else {
        ok = run(u"ROLLBACK"_s, {}, nullptr, nullptr).ok;
    }
    --m_depth;
    return ok;
}

QStringList SuiteDatabase::tables()
{
    QList<QList<QVariant>> rows;
    if (isSqlite())
        run(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "UNION SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY 1"_s,
            {}, &rows, nullptr);
    else
        run(u"SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
            "ORDER BY table_name"_s,
            {}, &rows, nullptr);
    QStringList out;
    for (const auto& r : rows)
        out << r.first().toString();
    return out;
}

bool SuiteDatabase::tableExists(const QString& table)
{
    if (!ident::isPlainIdentifier(table))
        return false;
    if (isSqlite())
        return exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?) "
                      "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND lower(name) = lower(?)"_s,
                      {table, table});
    return scalar(u"SELECT CAST(to_regclass(?) AS text)"_s, {table.toLower()}).toString().size() > 0;
}

QString SuiteDatabase::declaredTypeOverride(const QString& table, const QString& column)
{
    if (!exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'wj_column_type'"_s))
        return {};
    return scalar(u"SELECT decl_type FROM wj_column_type WHERE lower(table_name) = lower(?) "
                  "AND lower(column_name) = lower(?)"_s,
                  {table, column})
        .toString();
}

QList<ColumnInfo> SuiteDatabase::columns(const QString& table)
{
    QList<ColumnInfo> out;
    if (!ident::isPlainIdentifier(table))
        return out;
    QList<QList<QVariant>> rows;
    if (isSqlite()) {
        run(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"_s, {table}, &rows, nullptr);
        if (rows.isEmpty())
            run(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?, 'temp')"_s, {table}, &rows, nullptr);
        QHash<QString, QString> overrides;
        if (!rows.isEmpty()
            && exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'wj_column_type'"_s)) {
            QList<QList<QVariant>> o;
            run(u"SELECT lower(column_name), decl_type FROM wj_column_type WHERE lower(table_name) = lower(?)"_s,
                {table}, &o, nullptr);
            for (const auto& r : o)
                overrides.insert(r[0].toString(), r[1].toString());
        }
        int pkCount = 0;
        for (const auto& r : rows)
            pkCount += r[3].toInt() > 0 ? 1 : 0;
        for (const auto& r : rows) {
            ColumnInfo c;
            c.name = r[0].toString();
            parseDeclaredType(overrides.value(c.name.toLower(), r[1].toString()), c);
            c.notNull = r[2].toInt() != 0;
            c.primaryKey = r[3].toInt() > 0;
            c.identity = c.primaryKey && pkCount == 1 && c.declaredType == u"integer"_s;
            out << c;
        }
        return out;
    }
    run(u"SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "  EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
        "          AND a.attnum = ANY(i.indkey)), "
        "  a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval%', false) "
        "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"_s,
        {table.toLower()}, &rows, nullptr);
    for (const auto& r : rows) {
        ColumnInfo c;
        c.name = r[0].toString();
        parseDeclaredType(r[1].toString(), c);
        c.notNull = r[2].toBool();
        c.primaryKey = r[3].toBool();
        c.identity = r[4].toBool();
        out << c;
    }
    return out;
}

bool SuiteDatabase::columnExists(const QString& table, const QString& column)
{
    const auto cols = columns(table);
    return std::any_of(cols.begin(), cols.end(),
                       [&](const ColumnInfo& c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
}

QStringList SuiteDatabase::primaryKey(const QString& table)
{
    QStringList out;
    for (const ColumnInfo& c : columns(table))
        if (c.primaryKey)
            out << c.name;
    return out;
}

ExecResult SuiteDatabase::createTable(const TableDef& table, bool ifNotExists)
{
    if (!ident::isPlainIdentifier(table.name)) {
        ExecResult r;
        r.error = u"invalid table name"_s;
        fail(r.error, ErrorClass::Other);
        return r;
    }
    ExecResult r = execute(createTableSql(*m_dialect, table, ifNotExists));
    if (!r.ok)
        return r;
    for (const QString& sql : createIndexSql(table)) {
        r = execute(sql);
        if (!r.ok)
            return r;
    }
    return r;
}

ExecResult SuiteDatabase::dropTable(const QString& table)
{
    if (!ident::isPlainIdentifier(table)) {
        ExecResult r;
        r.error = u"invalid table name"_s;
        fail(r.error, ErrorClass::Other);
        return r;
    }
    ExecResult r = execute(u"DROP TABLE "_s + table);
    if (r.ok && isSqlite()
        && exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'wj_column_type'"_s))
        run(u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?)"_s, {table}, nullptr, nullptr);
    return r;
}

ExecResult SuiteDatabase::addColumn(const QString& table, const ColumnDef& column)
{
    if (!ident::isPlainIdentifier(table) || !ident::isPlainIdentifier(column.name)) {
        ExecResult r;
        r.error = u"invalid table or column name"_s;
        fail(r.error, ErrorClass::Other);
        return r;
    }
    return execute(u"ALTER TABLE "_s + table + u" ADD "_s + columnSql(*m_dialect, column));
}

ExecResult SuiteDatabase::dropColumn(const QString& table, const QString& column)
{
    if (!ident::isPlainIdentifier(table) || !ident::isPlainIdentifier(column)) {
        ExecResult r;
        r.error = u"invalid table or column name"_s;
        fail(r.error, ErrorClass::Other);
        return r;
    }
    ExecResult r = execute(u"ALTER TABLE "_s + table + u" DROP COLUMN "_s + column);
    if (r.ok && isSqlite()
        && exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'wj_column_type'"_s))
        run(u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?) AND lower(column_name) = lower(?)"_s,
            {table, column}, nullptr, nullptr);
    return r;
}

ExecResult SuiteDatabase::alterColumn(const QString& table, const ColumnDef& column)
{
    if (!ident::isPlainIdentifier(table) || !ident::isPlainIdentifier(column.name)) {
        ExecResult r;
        r.error = u"invalid table or column name"_s;
        fail(r.error, ErrorClass::Other);
        return r;
    }
    ColumnDef bare = column;
    bare.notNull = false;
    bare.defaultValue = QVariant();
    const QString type = columnSql(*m_dialect, bare).mid(column.name.size() + 1);
    if (!isSqlite())
        return execute(u"ALTER TABLE "_s + table + u" ALTER COLUMN "_s + column.name + u" TYPE "_s + type
                       + u" USING CAST("_s + column.name + u" AS "_s + type + u')');

    // SQLite types are per value: convert the stored values, record the declared type.
    if (!columnExists(table, column.name)) {
        ExecResult r;
        r.error = u"no such column: "_s + column.name;
        fail(r.error, ErrorClass::Other);
        return r;
    }
    const bool number = column.type == ColumnType::Amount || column.type == ColumnType::Double
                        || column.type == ColumnType::Int || column.type == ColumnType::BigInt
                        || column.type == ColumnType::Flag;
    const bool text = column.type == ColumnType::Text || column.type == ColumnType::LongText;
    ExecResult r = run(u"CREATE TABLE IF NOT EXISTS wj_column_type (table_name varchar(64) NOT NULL, "
                       "column_name varchar(64) NOT NULL, decl_type varchar(64) NOT NULL, "
                       "PRIMARY KEY (table_name, column_name))"_s,
                       {}, nullptr, nullptr);
    if (!r.ok)
        return r;
    if (number || text) {
        r = run(u"UPDATE "_s + table + u" SET "_s + column.name + u" = CAST("_s + column.name
                    + (number ? u" AS REAL)"_s : u" AS TEXT)"_s) + u" WHERE "_s + column.name + u" IS NOT NULL"_s,
                {}, nullptr, nullptr);
        if (!r.ok)
            return r;
    }
    run(u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?) AND lower(column_name) = lower(?)"_s,
        {table, column.name}, nullptr, nullptr);
    r = run(u"INSERT INTO wj_column_type (table_name, column_name, decl_type) VALUES (?, ?, ?)"_s,
            {table, column.name, type}, nullptr, nullptr);
    if (r.ok) {
        refreshAmountRounding(table);
        if (column.type == ColumnType::Amount)
            run(u"UPDATE "_s + table + u" SET "_s + column.name + u" = round("_s + column.name + u", "_s
                    + QString::number(column.decimals) + u')',
                {}, nullptr, nullptr);
    }
    return r;
}

// On SQLite an amount column holds a double; two triggers per table round every
// inserted or updated amount to its declared decimals, half away from zero, the
// way a numeric column of a server database stores it.
void SuiteDatabase::dropAmountRounding(const QString& table)
{
    QList<QList<QVariant>> rows;
    run(u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = lower(?) "
        "AND name LIKE 'wjr\\_%' ESCAPE '\\' UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'trigger' "
        "AND lower(tbl_name) = lower(?) AND name LIKE 'wjr\\_%' ESCAPE '\\'"_s,
        {table, table}, &rows, nullptr);
    for (const auto& r : rows) {
        const QString name = r.first().toString();
        if (ident::isPlainIdentifier(name))
            run(u"DROP TRIGGER IF EXISTS "_s + name, {}, nullptr, nullptr);
    }
}

// One trigger for inserts, and one per amount column for updates: an UPDATE
// fires only the triggers of the columns it sets, which keeps the month's
// one-item-at-a-time calculation cheap on wide payroll tables.
void SuiteDatabase::refreshAmountRounding(const QString& table)
{
    if (!ident::isPlainIdentifier(table) || table.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
        return;
    dropAmountRounding(table);
    QStringList conditions, sets;
    int n = 0;
    for (const ColumnInfo& c : columns(table)) {
        if (!c.isNumeric || c.scale < 0)
            continue;
        const QString d = QString::number(c.scale);
        const QString condition = u"NEW.%1 <> round(NEW.%1, %2)"_s.arg(c.name, d);
        const QString set = u"%1 = round(%1, %2)"_s.arg(c.name, d);
        conditions << condition;
        sets << set;
        run(u"CREATE TRIGGER wjr_%1_u%2 AFTER UPDATE OF %3 ON %1 FOR EACH ROW WHEN %4 "
            "BEGIN UPDATE %1 SET %5 WHERE rowid = NEW.rowid; END"_s.arg(table)
                .arg(++n)
                .arg(c.name, condition, set),
            {}, nullptr, nullptr);
    }
    if (sets.isEmpty())
        return;
    run(u"CREATE TRIGGER wjr_%1_i AFTER INSERT ON %1 FOR EACH ROW WHEN %2 BEGIN UPDATE %1 SET %3 "
        "WHERE rowid = NEW.rowid; END"_s.arg(table, conditions.join(u" OR "_s), sets.join(u", "_s)),
        {}, nullptr, nullptr);
}

void SuiteDatabase::touchedByDdl(const QString& sql, bool before)
{
    static const QRegularExpression alter(u"^\\s*ALTER\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_]*)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression create(
        u"^\\s*CREATE\\s+(?:TEMP(?:ORARY)?\\s+)?TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-z0-9_]*)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (auto m = alter.match(sql); m.hasMatch()) {
        // A trigger that names a column stops SQLite from dropping or renaming it.
        if (before)
            dropAmountRounding(m.captured(1));
        else
            refreshAmountRounding(m.captured(1));
    } else if (!before) {
        if (auto c = create.match(sql); c.hasMatch())
            refreshAmountRounding(c.captured(1));
    }
}

} // namespace wj::db
