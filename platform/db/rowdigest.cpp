/*
 * Counts and digests rows inside the database, so that the rows themselves are not fetched. On
 * SQLite the work is done by two functions registered on the connection, wj_digest summing row
 * hashes and wj_rowhash folding a group of columns into one value; on PostgreSQL the built-in
 * record hash is summed. countAndDigest writes the expressions for both entry points: tableDigest
 * reads them as two columns, rowsDigests as one text per source. The SQLite functions must be
 * registered before a statement that names them is prepared.
 */
#include "platform/db/rowdigest.h"

#include "platform/db/identifiers.h"
#include "platform/db/statement.h"

#include <sqlite3.h>

#include <algorithm>

#include <cstring>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite lets a function take a hundred values at most in some builds.
constexpr int kArgs = 100;

// One step of the running hash. The result depends on the order of the steps, so two columns that
// swap their values change the row's hash. The constant added at the end makes a zero value move a
// zero state as well.
quint64 mix(quint64 h, quint64 v)
{
    h ^= v * 0xff51afd7ed558ccdULL;
    h = (h << 27) | (h >> 37);
    return h * 0x9e3779b97f4a7c15ULL + 0x52dce729ULL;
}

// Spreads every bit of the row's hash over the whole word, so that the sum
// of many rows does not pile up in the low bits.
quint64 finish(quint64 h)
{
    // Each of these steps can be undone, so two different states never end up as the same result.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// The leading 1 marks a number, as 0 marks a null and 2 a large integer. The value goes in by its
// bit pattern, which is why -0, equal to 0 but with another sign bit, is changed first.
quint64 mixNumber(quint64 h, double d)
{
    if (d == 0)
        d = 0; // -0 is 0
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return mix(mix(h, 1), bits);
}

quint64 mixValue(quint64 h, sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    switch (type) {
    case SQLITE_NULL:
        return mix(h, 0);
    case SQLITE_INTEGER: {
        // An integer stored for a REAL column's whole value hashes as that value.
        const sqlite3_int64 i = sqlite3_value_int64(v);
        // Up to 2^53 a double holds whole numbers exactly. Beyond it 2^53 + 1 would round to 2^53
        // and hash the same, so larger integers go in by their own 64 bits.
        constexpr sqlite3_int64 exact = sqlite3_int64(1) << 53;
        if (i > -exact && i < exact)
            return mixNumber(h, double(i));
        return mix(mix(h, 2), quint64(i));
    }
    case SQLITE_FLOAT:
        return mixNumber(h, sqlite3_value_double(v));
    default: {
        const auto* bytes = static_cast<const unsigned char*>(type == SQLITE_TEXT ? sqlite3_value_text(v)
                                                                                  : sqlite3_value_blob(v));
        // Asked for after the text or blob: fetching the text may convert it to UTF-8, and the
        // length must be that of the converted bytes.
        const int n = sqlite3_value_bytes(v);
        // The type and length go in ahead of the bytes. Without the length, 'ab', 'c' and 'a',
        // 'bc' would be told apart less surely, and a short tail padded with zeros would look like
        // one that really ends in zero bytes. The type separates a text from a blob of the same
        // bytes.
        h = mix(h, (quint64(type) << 32) | quint64(n));
        int at = 0;
        for (; at + 8 <= n; at += 8) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, 8);
            h = mix(h, word);
        }
        // The last 1 to 7 bytes fill the start of a zeroed word: 11 bytes make one full word and a
        // tail of 3.
        if (at < n) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, size_t(n - at));
            h = mix(h, word);
        }
        return h;
    }
    }
}

quint64 rowHash(int argc, sqlite3_value** argv)
{
    quint64 h = 0x243f6a8885a308d3ULL;
    for (int i = 0; i < argc; ++i)
        h = mixValue(h, argv[i]);
    return finish(h);
}

// SQLite has no unsigned integers, so the hash is returned as the signed number with the same
// bits. wj_digest then hashes it like another integer argument.
void rowHashFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    sqlite3_result_int64(context, sqlite3_int64(rowHash(argc, argv)));
}

void digestStep(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // SQLite zeroes this memory at the first call for a group and returns the same memory
    // afterwards, so the sum starts at 0 with no separate setup. The unsigned addition wraps,
    // which keeps the result independent of row order.
    auto* sum = static_cast<quint64*>(sqlite3_aggregate_context(context, sizeof(quint64)));
    if (sum)
        *sum += rowHash(argc, argv);
}

void digestFinal(sqlite3_context* context)
{
    // A size of 0 asks for the memory without allocating it. It is null when no row was stepped,
    // so an empty table has the digest "0".
    const auto* sum = static_cast<quint64*>(sqlite3_aggregate_context(context, 0));
    const QByteArray text = QByteArray::number(sum ? *sum : 0, 16);
    // SQLITE_TRANSIENT has SQLite copy the text, since the byte array ends with this function.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The SQLite digest functions made on the connection. SQLite refuses while
// another statement of the connection is running; those an earlier digest
// made then stay, and serve the same.
Status sqliteFunctions(const QVariant& handle, const QString& what)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return Error::database(u"no SQLite connection"_s, what);
    // The variant holds the connection pointer itself, so its data is the address of that pointer
    // and is dereferenced once.
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // An argument count of -1 accepts differing numbers of columns, so one registration serves
    // tables of different widths.
    sqlite3_create_function_v2(connection, "wj_rowhash", -1, flags, nullptr, rowHashFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(connection, "wj_digest", -1, flags, nullptr, nullptr, digestStep, digestFinal,
                               nullptr);
    return {};
}

// Accepts name or table.name; a.b.c is refused for having three parts.
bool isColumn(const QString& column)
{
    const QStringList parts = column.split(u'.');
    return parts.size() <= 2
        && std::all_of(parts.cbegin(), parts.cend(), [](const QString& p) { return ident::isPlainIdentifier(p); });
}

// The row count and the digest of the columns, as two expressions over the rows of a FROM.
Result<QString> countAndDigest(SuiteDatabase& db, const QStringList& columns, const QString& what, bool asOneText)
{
    // Column names become part of the SQL text and cannot be bound, hence the check before either
    // backend's branch.
    if (columns.isEmpty() || !std::all_of(columns.cbegin(), columns.cend(), isColumn))
        return Error::invalid(u"digest of "_s + what);
    if (db.isSqlite()) {
        QStringList args;
        if (columns.size() <= kArgs) {
            args = columns;
        } else {
            // 250 columns become three wj_rowhash calls over 100, 100 and 50 columns, and
            // wj_digest gets those three hashes. Since the outer call has the same limit, 10,000
            // columns are the most that fit.
            for (qsizetype at = 0; at < columns.size(); at += kArgs)
                args << u"wj_rowhash("_s + columns.mid(at, kArgs).join(u", "_s) + u')';
            if (args.size() > kArgs)
                return Error::invalid(u"digest of "_s + what + u": too many columns"_s);
        }
        const QString digest = u"wj_digest("_s + args.join(u", "_s) + u')';
        return QString((asOneText ? u"count(*) || ':' || "_s : u"count(*), "_s) + digest);
    }
    // The sum over no rows is null; without COALESCE it would also turn the joined text, count
    // included, into null.
    const QString digest = u"COALESCE(sum(hash_record_extended(ROW("_s + columns.join(u", "_s) + u"), 0)), 0)::text"_s;
    return QString((asOneText ? u"count(*)::text || ':' || "_s : u"count(*), "_s) + digest);
}

} // namespace

Result<TableDigest> tableDigest(SuiteDatabase& db, const QString& table, const QStringList& columns)
{
    const QStringList parts = table.split(u'.');
    // Stricter than countAndDigest: with a single table in FROM, a column may not carry a
    // qualifier here.
    if (columns.isEmpty() || parts.size() > 2
        || !std::all_of(parts.cbegin(), parts.cend(), [](const QString& p) { return ident::isPlainIdentifier(p); })
        || !std::all_of(columns.cbegin(), columns.cend(), [](const QString& c) { return ident::isPlainIdentifier(c); }))
        return Error::invalid(u"digest of "_s + table);
    if (db.isSqlite())
        if (Status made = sqliteFunctions(PreparedStatement::driverHandle(db), table); !made.ok())
            return made.error();
    const Result<QString> select = countAndDigest(db, columns, table, false);
    if (!select.ok())
        return select.error();
    const Result<Rows> rows = db.rows(u"SELECT "_s + *select + u" FROM "_s + table);
    if (!rows.ok())
        return rows.error().withMessage(table);
    if (rows->isEmpty())
        return Error::noRow(table);
    return TableDigest{rows->first().value(0).toLongLong(), rows->first().value(1).toString()};
}

Result<QList<TableDigest>> rowsDigests(SuiteDatabase& db, const QList<DigestSource>& sources)
{
    // Without sources the statement would be a bare SELECT.
    if (sources.isEmpty())
        return QList<TableDigest>();
    if (db.isSqlite())
        if (Status made = sqliteFunctions(PreparedStatement::driverHandle(db), sources.first().from); !made.ok())
            return made.error();
    QStringList selects;
    QVariantList params;
    for (const DigestSource& s : sources) {
        const Result<QString> both = countAndDigest(db, s.columns, s.from, true);
        if (!both.ok())
            return both.error();
        selects << u"(SELECT "_s + *both + u" FROM "_s + s.from + (s.where.isEmpty() ? QString() : u" WHERE "_s + s.where)
                       + u')';
        // Appended in the same order as the subqueries, so that the placeholders, read from left
        // to right, meet their own source's values.
        params << s.params;
    }
    const Result<Rows> rows = db.rows(u"SELECT "_s + selects.join(u", "_s), params);
    if (!rows.ok())
        return rows.error().withMessage(u"digest"_s);
    if (rows->isEmpty())
        return Error::noRow(u"digest"_s);
    QList<TableDigest> out;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString text = rows->first().value(int(i)).toString();
        // "12:3fa" is 12 rows with the digest 3fa. The count holds no colon, so the first one is
        // the separator.
        const qsizetype colon = text.indexOf(u':');
        out.append({text.left(colon).toLongLong(), text.mid(colon + 1)});
    }
    return out;
}

} // namespace wj::db
