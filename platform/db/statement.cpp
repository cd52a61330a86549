#include "platform/db/statement.h"
#include "platform/db/statementwatch.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/skippedwrites.h"
#include "platform/db/writemarks.h"
#include "platform/money/decimal.h"

#include <sqlite3.h>

#include <cmath>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite's last failure on the connection as the driver reports one, the
// extended code its native code: the dialect classifies both alike.
QSqlError nativeError(sqlite3* connection, const QString& what)
{
    return QSqlError(what, QString::fromUtf8(sqlite3_errmsg(connection)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(connection)));
}

Error failureOf(const QString& text, ErrorClass cls)
{
    ExecResult r;
    r.error = text;
    r.errorClass = cls == ErrorClass::None ? ErrorClass::Other : cls;
    return r.failure();
}

} // namespace

PreparedStatement::PreparedStatement(SuiteDatabase& db, const QString& sql)
    : m_db(db)
{
    if (!db.isOpen()) {
        m_error = u"database is not open"_s;
        return;
    }
    if (db.isSqlite()) {
        const QVariant handle = driverHandle(db);
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_native, nullptr) != SQLITE_OK) {
                m_error = QString::fromUtf8(sqlite3_errmsg(connection));
                m_errorClass = db.dialect().classify(nativeError(connection, u"Unable to prepare"_s));
                sqlite3_finalize(m_native);
                m_native = nullptr;
                return;
            }
            m_valid = m_native != nullptr;
            if (!m_valid)
                m_error = u"no statement"_s;
            return;
        }
    }
    m_query = std::make_unique<QSqlQuery>(db.m_db);
    m_query->setForwardOnly(true);
    m_valid = m_query->prepare(sql);
    if (!m_valid) {
        m_error = m_query->lastError().text();
        m_errorClass = db.dialect().classify(m_query->lastError());
    }
}

Error PreparedStatement::failure() const
{
    return failureOf(m_error, m_errorClass);
}

PreparedStatement::~PreparedStatement()
{
    if (m_native)
        sqlite3_finalize(m_native);
}

void PreparedStatement::bind(int index, const QVariant& value)
{
    if (!m_valid)
        return;
    if (m_native)
        bindNative(index + 1, value);
    else
        m_query->bindValue(index, value);
}

void PreparedStatement::bindNull(int index)
{
    if (!m_valid)
        return;
    if (m_native)
        sqlite3_bind_null(m_native, index + 1);
    else
        m_query->bindValue(index, QVariant());
}

void PreparedStatement::bindDouble(int index, double value)
{
    if (!m_valid)
        return;
    if (m_native)
        sqlite3_bind_double(m_native, index + 1, value);
    else
        m_query->bindValue(index, value);
}

void PreparedStatement::bindInt64(int index, qint64 value)
{
    if (!m_valid)
        return;
    if (m_native)
        sqlite3_bind_int64(m_native, index + 1, value);
    else
        m_query->bindValue(index, value);
}

void PreparedStatement::bindText(int index, QStringView value)
{
    if (!m_valid)
        return;
    if (!m_native) {
        // A null view is the empty text here too: the driver binds a null QString as Null.
        m_query->bindValue(index, value.isNull() ? QString(u""_s) : value.toString());
        return;
    }
    // The database's own encoding, in a buffer kept for the parameter: SQLite neither
    // copies it nor converts it from UTF-16 on every row.
    if (index < 0 || index >= sqlite3_bind_parameter_count(m_native))
        return;
    if (m_texts.empty())
        m_texts.resize(static_cast<size_t>(sqlite3_bind_parameter_count(m_native)));
    QByteArray& buffer = m_texts[static_cast<size_t>(index)];
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    buffer.resize(toUtf8.requiredSpace(value.size()));
    char* end = toUtf8.appendToBuffer(buffer.data(), value);
    buffer.resize(end - buffer.constData());
    // data() of an empty buffer is "", never null: a null pointer would bind Null.
    sqlite3_bind_text(m_native, index + 1, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
}

// As Qt's SQLite driver binds: Null, whole numbers, doubles, bytes as a blob,
// anything else as its text.
void PreparedStatement::bindNative(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(m_native, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        sqlite3_bind_int64(m_native, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_native, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_native, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(m_native, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

ExecResult PreparedStatement::execNative()
{
    ExecResult r;
    int rc = sqlite3_step(m_native);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_native);
    sqlite3* connection = sqlite3_db_handle(m_native);
    if (rc != SQLITE_DONE) {
        const QSqlError e = nativeError(connection, u"Unable to fetch row"_s);
        sqlite3_reset(m_native);
        r.error = e.text();
        r.errorClass = m_db.dialect().classify(e);
        return r;
    }
    r.ok = true;
    r.rowsAffected = sqlite3_changes(connection);
    sqlite3_reset(m_native);
    return r;
}

ExecResult PreparedStatement::exec()
{
    ExecResult r;
    if (!m_valid) {
        r.error = m_error;
        r.errorClass = ErrorClass::Other;
        return r;
    }
    if (m_native) {
        ExecResult r = execNative();
        SkippedWrites::afterStatement(m_db);
        return r;
    }
    // PostgreSQL plans the statement with its values at each run, as a watch reads it.
    StatementWatch::show(m_db, m_query->lastQuery(), m_query->boundValues());
    if (!m_query->exec()) {
        const QSqlError e = m_query->lastError();
        r.error = e.text();
        r.errorClass = m_db.dialect().classify(e);
        return r;
    }
    r.ok = true;
    r.rowsAffected = m_query->numRowsAffected();
    return r;
}

ExecResult PreparedStatement::exec(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values[i]);
    return exec();
}

QVariant PreparedStatement::driverHandle(SuiteDatabase& db)
{
    return db.m_db.driver()->handle();
}

namespace {

// The guard that has each connection's triggers off. A connection serves one
// thread, but two threads may each have theirs.
QMutex guardsLock;
QHash<const SuiteDatabase*, RoundedWrites*> guards;

RoundedWrites* guardOf(const SuiteDatabase& db)
{
    const QMutexLocker locked(&guardsLock);
    return guards.value(&db);
}

} // namespace

void SkippedWrites::live(const SuiteDatabase& db, RoundedWrites* guard)
{
    const QMutexLocker locked(&guardsLock);
    if (guard)
        guards.insert(&db, guard);
    else
        guards.remove(&db);
}

Status SkippedWrites::beforeCommit(SuiteDatabase& db)
{
    RoundedWrites* guard = guardOf(db);
    return guard ? guard->markWritten(true) : Status();
}

void SkippedWrites::rolledBack(SuiteDatabase& db)
{
    if (RoundedWrites* guard = guardOf(db))
        guard->rolledBack();
}

void SkippedWrites::afterStatement(SuiteDatabase& db)
{
    if (db.transactionDepth() != 0)
        return;
    if (RoundedWrites* guard = guardOf(db))
        if (Status s = guard->markWritten(false); !s.ok())
            qCWarning(lcDb).noquote() << "write marks left unset:" << s.error().text();
}

// What a guard that turned the triggers off needs to mark what it let through.
struct RoundedWrites::Skipping
{
    SuiteDatabase& db;
    sqlite3* connection = nullptr;
    // By schema (lower case), the tables with write marks, of every file the
    // guard has read; a file attached since (or detached and attached again
    // under its alias) is not among them until it is read.
    QHash<QString, QSet<QString>> armed;
    // (schema, table) of the armed tables a statement was compiled to write.
    QSet<QPair<QString, QString>> written;
    // (schema, table) written in a file not read yet: marked when armed.
    QSet<QPair<QString, QString>> unread;
    // A write compiled since the marks were last set.
    bool unmarked = false;

    // SQLite asks while it compiles a statement, and compiles again every
    // statement prepared before the triggers went off: each write the
    // connection runs while they are off passes here first. Nothing may be
    // read here (the connection is compiling), so the files it has not read
    // are read when the marks are set.
    static int authorize(void* self, int action, const char* table, const char* detail, const char* schema,
                         const char* /*trigger*/)
    {
        auto* s = static_cast<Skipping*>(self);
        if (action == SQLITE_CREATE_TRIGGER && schema && detail
            && writemarks::isMarksTrigger(QString::fromUtf8(table))) {
            // Armed under the guard: its writes from here on are marked too.
            s->armed[QString::fromUtf8(schema).toLower()].insert(QString::fromUtf8(detail).toLower());
            return SQLITE_OK;
        }
        // The alias may come back naming another file, with tables armed there.
        if (action == SQLITE_DETACH && table) {
            s->armed.remove(QString::fromUtf8(table).toLower());
            return SQLITE_OK;
        }
        if ((action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE) || !table || !schema)
            return SQLITE_OK;
        const QString file = QString::fromUtf8(schema).toLower();
        const QString name = QString::fromUtf8(table).toLower();
        const auto tables = s->armed.constFind(file);
        if (tables == s->armed.cend()) {
            s->unread.insert({file, name});
            s->unmarked = true;
        } else if (tables->contains(name)) {
            s->written.insert({file, name});
            s->unmarked = true;
        }
        return SQLITE_OK;
    }

    // The files written but not read yet, read now: their armed tables
    // among those written join the marked ones.
    Status readFiles()
    {
        if (unread.isEmpty())
            return {};
        Result<QHash<QString, QSet<QString>>> now = writemarks::armedOnConnection(db);
        if (!now.ok())
            return now.error();
        for (const auto& [file, table] : std::as_const(unread)) {
            const auto tables = now->constFind(file);
            // Detached since: SQLite detaches no file within a transaction,
            // and a write outside one was marked right after it, so the
            // statement never ran there and cannot run there any more.
            if (tables == now->cend())
                continue;
            if (!armed.contains(file))
                armed.insert(file, tables.value());
            if (armed.value(file).contains(table))
                written.insert({file, table});
        }
        unread.clear();
        return {};
    }
};

RoundedWrites::RoundedWrites(SuiteDatabase& db, const QString& table, const QString& schema)
{
    if (!db.isOpen() || !db.isSqlite() || (!schema.isEmpty() && !ident::isPlainIdentifier(schema)))
        return;
    const QString catalog = schema.isEmpty() ? u"sqlite_master"_s : schema + u".sqlite_master"_s;
    // Any trigger but the kit's rounding and write marks keeps them all on.
    const Result<Rows> others = db.rows(
        u"SELECT name FROM "_s + catalog + u" WHERE type = 'trigger' AND lower(tbl_name) = lower(?) "
        "AND name NOT LIKE 'wjr\\_%' ESCAPE '\\' UNION ALL SELECT name FROM sqlite_temp_master WHERE "
        "type = 'trigger' AND lower(tbl_name) = lower(?) AND name NOT LIKE 'wjr\\_%' ESCAPE '\\'"_s,
        {table, table});
    if (!others.ok())
        return;
    for (const QList<QVariant>& other : others.value())
        if (!writemarks::isMarksTrigger(other[0].toString()))
            return;
    Result<QHash<QString, QSet<QString>>> armed = writemarks::armedOnConnection(db);
    if (!armed.ok())
        return;
    const QVariant handle = PreparedStatement::driverHandle(db);
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    int enabled = 0;
    // Off already: the guard that turned them off keeps the marks.
    if (!connection || sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &enabled) != SQLITE_OK
        || !enabled)
        return;
    auto skipping = std::make_unique<Skipping>(Skipping{db, connection, std::move(armed.value()), {}, {}, false});
    // Before the switch, which makes every statement compile again under it.
    sqlite3_set_authorizer(connection, &Skipping::authorize, skipping.get());
    if (sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &enabled) != SQLITE_OK || enabled) {
        sqlite3_set_authorizer(connection, nullptr, nullptr);
        return;
    }
    m_skipping = std::move(skipping);
    SkippedWrites::live(db, this);
}

Status RoundedWrites::markWritten(bool all)
{
    if (!m_skipping || (!all && !m_skipping->unmarked))
        return {};
    // Every table written so far: a statement compiled once and run again
    // in a later transaction is not seen again. Cleared first: the marks'
    // own statements pass here too.
    m_skipping->unmarked = false;
    if (Status s = m_skipping->readFiles(); !s.ok()) {
        m_skipping->unmarked = true;
        return s;
    }
    for (const auto& [schema, table] : std::as_const(m_skipping->written))
        if (Status s = writemarks::note(m_skipping->db, schema, table); !s.ok()) {
            m_skipping->unmarked = true;
            return s;
        }
    return {};
}

void RoundedWrites::rolledBack()
{
    if (m_skipping && !m_skipping->written.isEmpty())
        m_skipping->unmarked = true;
}

RoundedWrites::~RoundedWrites()
{
    if (!m_skipping)
        return;
    if (Status s = markWritten(true); !s.ok())
        qCWarning(lcDb).noquote() << "write marks left unset:" << s.error().text();
    SkippedWrites::live(m_skipping->db, nullptr);
    int enabled = 0;
    sqlite3_db_config(m_skipping->connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &enabled);
    sqlite3_set_authorizer(m_skipping->connection, nullptr, nullptr);
}

RowReader::RowReader(SuiteDatabase& db, const QString& sql, const QVariantList& params)
    : m_dialect(db.dialect())
{
    if (!db.isOpen()) {
        m_error = u"database is not open"_s;
        return;
    }
    StatementWatch::show(db, sql, params);
    if (db.isSqlite()) {
        m_native = std::make_unique<PreparedStatement>(db, sql);
        if (m_native->m_native) {
            for (int i = 0; i < params.size(); ++i)
                m_native->bind(i, params[i]);
            sqlite3_stmt* statement = m_native->m_native;
            // The first row is fetched here, so that a failing query fails here.
            const int rc = sqlite3_step(statement);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                failWithNative();
                return;
            }
            m_hasFirst = rc == SQLITE_ROW;
            m_first = true;
            m_valid = true;
            m_columns = sqlite3_column_count(statement);
            return;
        }
        if (!m_native->isValid()) {
            m_error = m_native->error();
            m_errorClass = m_native->m_errorClass;
            return;
        }
        m_native.reset();
    }
    m_query = std::make_unique<QSqlQuery>(db.m_db);
    m_query->setForwardOnly(true);
    // PostgreSQL hands numeric over as text this way, not through a double.
    if (!db.isSqlite())
        m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = m_query->prepare(sql);
    if (ok) {
        for (const QVariant& p : params)
            m_query->addBindValue(p);
        ok = m_query->exec();
    }
    if (!ok) {
        failWith(m_query->lastError());
        return;
    }
    m_valid = true;
    m_columns = m_query->record().count();
}

void RowReader::failWith(const QSqlError& error)
{
    m_error = error.text();
    m_errorClass = m_dialect.classify(error);
}

void RowReader::failWithNative()
{
    sqlite3* connection = sqlite3_db_handle(m_native->m_native);
    m_error = QString::fromUtf8(sqlite3_errmsg(connection));
    m_errorClass = m_dialect.classify(nativeError(connection, u"Unable to fetch row"_s));
}

Error RowReader::failure() const
{
    return failureOf(m_error, m_errorClass);
}

RowReader::~RowReader() = default;

bool RowReader::next()
{
    if (!m_valid)
        return false;
    if (!m_native) {
        if (m_query->next())
            return true;
        // PostgreSQL's driver ends a read when another statement runs on the
        // connection before it is done: that is a failure, not the last row.
        if (m_query->lastError().isValid())
            failWith(m_query->lastError());
        return false;
    }
    if (m_first) {
        m_first = false;
        return m_hasFirst;
    }
    if (!m_hasFirst)
        return false;
    const int rc = sqlite3_step(m_native->m_native);
    if (rc == SQLITE_ROW)
        return true;
    m_hasFirst = false;
    if (rc != SQLITE_DONE)
        failWithNative();
    return false;
}

QVariant RowReader::value(int column) const
{
    if (!m_native)
        return m_query->value(column);
    sqlite3_stmt* statement = m_native->m_native;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default: {
        // The database holds UTF-8: Qt's conversion spares SQLite's own into
        // a buffer of its allocation for every text cell.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

bool RowReader::isNull(int column) const
{
    if (!m_native)
        return m_query->isNull(column);
    return sqlite3_column_type(m_native->m_native, column) == SQLITE_NULL;
}

bool RowReader::textEquals(int column, const QString& text) const
{
    if (!m_native)
        return m_query->value(column).toString() == text;
    sqlite3_stmt* statement = m_native->m_native;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return text.isEmpty();
    case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QAnyStringView::compare(QUtf8StringView(bytes, sqlite3_column_bytes(statement, column)), text) == 0;
    }
    default:
        return value(column).toString() == text;
    }
}

void RowReader::appendUtf8(int column, std::string& out) const
{
    if (m_native && sqlite3_column_type(m_native->m_native, column) == SQLITE_TEXT) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_native->m_native, column));
        out.append(bytes, size_t(sqlite3_column_bytes(m_native->m_native, column)));
        return;
    }
    const QString text = value(column).toString();
    const size_t start = out.size();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            out.resize(start);
            out += text.toStdString();
            return;
        }
        out += char(c.unicode());
    }
}

namespace {

constexpr double kDoublePowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
constexpr qint64 kIntPowers[] = {1,
                                 10,
                                 100,
                                 1000,
                                 10000,
                                 100000,
                                 1000000,
                                 10000000,
                                 100000000,
                                 1000000000,
                                 10000000000,
                                 100000000000,
                                 1000000000000};
constexpr int kFastDecimals = 12;

using Amount = RowReader::Amount;

Amount amountOf(const std::optional<money::Decimal>& d, int decimals)
{
    if (!d)
        return {Amount::State::Unreadable, 0};
    try {
        if (const std::optional<qint64> units = d->round(decimals).unscaled(decimals))
            return {Amount::State::Value, *units};
    } catch (const money::DecimalError&) {
    }
    return {Amount::State::Unreadable, 0};
}

// A double plainly a whole number of units once scaled (well under 10^12 units
// and within a quarter unit of one): its 15-digit decimal form, which is what
// it means, rounds to that same number, so the text round trip is left out.
Amount amountOfDouble(double value, int decimals)
{
    if (decimals >= 0 && decimals <= kFastDecimals) {
        const double y = value * kDoublePowers[decimals];
        if (std::fabs(y) < 1e12) {
            const double whole = std::nearbyint(y);
            if (std::fabs(y - whole) < 0.25)
                return {Amount::State::Value, qint64(whole)};
        }
    }
    return amountOf(money::Decimal::fromDouble(value), decimals);
}

Amount amountOfInteger(qint64 value, int decimals)
{
    qint64 units = 0;
    if (decimals >= 0 && decimals <= kFastDecimals && !__builtin_mul_overflow(value, kIntPowers[decimals], &units))
        return {Amount::State::Value, units};
    return amountOf(money::Decimal::fromInt(value), decimals);
}

// Numeric text: plain digits with no more decimals than the column are read
// as they stand, anything else the exact way.
template <class Char>
Amount amountOfText(const Char* c, const Char* end, int decimals)
{
    const Char* const begin = c;
    const bool negative = c != end && *c == '-';
    if (negative)
        ++c;
    qint64 n = 0;
    int digits = 0, places = -1;
    for (; c != end && digits <= 17; ++c) {
        if (*c == '.' && places < 0) {
            places = 0;
            continue;
        }
        if (*c < '0' || *c > '9')
            break;
        n = n * 10 + (*c - '0');
        ++digits;
        if (places >= 0)
            ++places;
    }
    places = std::max(places, 0);
    if (c == end && digits > 0 && digits <= 17 && decimals >= 0 && decimals <= kFastDecimals && places <= decimals
        && digits - places + decimals <= 17) {
        n *= kIntPowers[decimals - places];
        return {Amount::State::Value, negative ? -n : n};
    }
    QString text;
    if constexpr (sizeof(Char) == 1)
        text = QString::fromUtf8(reinterpret_cast<const char*>(begin), end - begin);
    else
        text = QString(reinterpret_cast<const QChar*>(begin), end - begin);
    return amountOf(money::Decimal::fromText(text), decimals);
}

} // namespace

RowReader::Amount RowReader::amount(int column, int decimals) const
{
    if (!m_native) {
        const QVariant v = m_query->value(column);
        if (!v.isValid() || v.isNull())
            return {Amount::State::Null, 0};
        switch (v.typeId()) {
        case QMetaType::Double:
            return amountOfDouble(v.toDouble(), decimals);
        case QMetaType::Int:
        case QMetaType::LongLong:
            return amountOfInteger(v.toLongLong(), decimals);
        case QMetaType::QString: {
            const QString text = v.toString();
            return amountOfText(text.utf16(), text.utf16() + text.size(), decimals);
        }
        default:
            return amountOf(money::Decimal::fromVariant(v), decimals);
        }
    }
    sqlite3_stmt* statement = m_native->m_native;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {Amount::State::Null, 0};
    case SQLITE_INTEGER:
        return amountOfInteger(sqlite3_column_int64(statement, column), decimals);
    case SQLITE_FLOAT:
        return amountOfDouble(sqlite3_column_double(statement, column), decimals);
    case SQLITE_TEXT: {
        const auto* text = sqlite3_column_text(statement, column);
        return amountOfText(text, text + sqlite3_column_bytes(statement, column), decimals);
    }
    default:
        return {Amount::State::Unreadable, 0};
    }
}

} // namespace wj::db
