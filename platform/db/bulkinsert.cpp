/*
 * Gathers rows and writes them in batches, by a route that depends on the backend: SQLite gets
 * values bound to one prepared statement with several rows of VALUES, PostgreSQL gets COPY text. A
 * row comes in whole through add(), or column by column through the setters and then addRow();
 * both ways end in rowDone(), which counts the row in m_pending and calls flush() when the batch
 * is full. A short last batch is written only by finish(), so the caller must end with it.
 */
#include "platform/db/bulkinsert.h"

#include "platform/db/copyin.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"

#include <QDate>

#include <algorithm>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// A value as PostgreSQL reads it for its kind: a truth value of a number column is 1 or 0.
QVariant scalarValue(const QVariant& value, BulkColumn::Kind kind)
{
    // QVariant gives a bool the text "true", which a PostgreSQL number column refuses; a Null bool
    // must stay Null and not become 0.
    if (kind == BulkColumn::Kind::Number && value.typeId() == QMetaType::Bool && !value.isNull())
        return value.toBool() ? 1 : 0;
    return value;
}

// A value in COPY's text format: Null, or its text (a date as yyyy-MM-dd).
void appendCopyValue(QByteArray& out, const QVariant& value, BulkColumn::Kind kind)
{
    const QVariant v = scalarValue(value, kind);
    if (!v.isValid() || v.isNull())
        copyin::appendNull(out);
    else
        copyin::appendText(out, v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
}

} // namespace

// NULL goes out without quotes, since PostgreSQL reads a quoted "NULL" as a text of four letters.
void appendArrayElement(QString& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out += u"NULL"_s;
        return;
    }
    appendArrayText(out, value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString());
}

void appendArrayText(QString& out, QStringView text)
{
    out += u'"';
    // A text without a quote or backslash is copied in one piece; otherwise each of the two gets a
    // backslash before it, so a"b becomes "a\"b".
    if (!text.contains(u'"') && !text.contains(u'\\')) {
        out += text;
    } else {
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\')
                out += u'\\';
            out += c;
        }
    }
    out += u'"';
}

// Each early return leaves m_valid false, so that add(), addRow() and finish() answer with
// m_error. On SQLite, columns a, b (with a same value) and c get the slots 0, 0 and 1, and the SQL
// reads INSERT INTO t (a, b, c) SELECT column1, ?, column2 FROM (VALUES (?, ?, ?), …) WHERE
// column3 = 1.
BulkInsert::BulkInsert(SuiteDatabase& db, const QString& table, const QList<BulkColumn>& columns, int batch)
    : m_db(db)
    , m_columns(columns)
    , m_batch(std::max(1, batch))
{
    if (columns.isEmpty() || !ident::isPlainIdentifier(table)) {
        m_error = u"invalid table name"_s;
        return;
    }
    QStringList names;
    QStringList values; // PostgreSQL: every column; SQLite: a row's columns without a same value
    QStringList picked; // SQLite: the select list over the rows of VALUES
    m_sqliteSlot.assign(static_cast<size_t>(columns.size()), 0);
    for (int c = 0; c < columns.size(); ++c) {
        const BulkColumn& column = columns[c];
        if (!ident::isPlainIdentifier(column.name)) {
            m_error = u"invalid column name"_s;
            return;
        }
        names << column.name;
        if (!db.isSqlite()) {
            values << u"?"_s;
        } else if (column.same) {
            // A same value is bound once in the select list, not repeated in every row.
            picked << u"?"_s;
            m_sqliteSlot[static_cast<size_t>(c)] = m_sqliteSame++;
        } else {
            values << u"?"_s;
            // SQLite names the columns of VALUES column1, column2 and so on; values has just
            // grown, so its size is already the number counted from 1.
            picked << u"column"_s + QString::number(values.size());
            m_sqliteSlot[static_cast<size_t>(c)] = int(values.size()) - 1;
        }
        if (!column.same)
            ++m_perRow;
    }
    if (m_perRow == 0) {
        m_error = u"bulk insert: no column is set by row"_s;
        return;
    }
    m_rowSet.assign(static_cast<size_t>(columns.size()), false);
    if (!db.isSqlite()) {
        // Prepared, never run: a table or column that is not there is known now, not at the first batch.
        m_statement = std::make_unique<PreparedStatement>(
            db, u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + values.join(u", "_s) +
                    u')');
        m_valid = m_statement->isValid();
        m_error = m_statement->error();
        m_copy = u"COPY "_s + table + u" ("_s + names.join(u", "_s) + u") FROM STDIN"_s;
        // A same value's field is filled here once and stays, because add() skips these columns
        // and take() refuses them.
        m_fields.assign(static_cast<size_t>(columns.size()), QByteArray());
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].same)
                appendCopyValue(m_fields[static_cast<size_t>(c)], *columns[c].same, columns[c].kind);
        return;
    }
    // Rows of VALUES, each with a last value that says whether it is taken: a short
    // last batch runs the same statement with the rows it lacks switched off.
    m_sqliteRows =
        std::clamp((kSqliteParameters - m_sqliteSame) / (m_perRow + 1), 1, std::min(m_batch, kSqliteRows));
    // With one same value and two columns per row, (999 - 1) / 3 leaves room for 332 rows and the
    // cap of 64 decides; with 30 columns per row and no same value, 999 / 31 gives 32 rows. The
    // last ? of a row is its flag.
    const QString row = u"("_s + values.join(u", "_s) + u", ?)"_s;
    const QString sql = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") SELECT "_s +
                        picked.join(u", "_s) + u" FROM (VALUES "_s + QStringList(m_sqliteRows, row).join(u", "_s) +
                        u") WHERE column"_s + QString::number(m_perRow + 1) + u" = 1"_s;
    m_statement = std::make_unique<PreparedStatement>(db, sql);
    m_valid = m_statement->isValid();
    m_error = m_statement->error();
    // The driver keeps a value bound until it is bound again.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].same)
            m_statement->bind(m_sqliteSlot[static_cast<size_t>(c)], *columns[c].same);
}

Error BulkInsert::failure() const
{
    if (m_statement && !m_statement->isValid())
        return m_statement->failure();
    return Error::database(m_error);
}

// Defined here because the header only declares PreparedStatement, which unique_ptr must see whole
// to delete. Rows still gathered are not written.
BulkInsert::~BulkInsert() = default;

ExecResult BulkInsert::failed(const QString& why) const
{
    ExecResult r;
    r.error = why;
    r.errorClass = ErrorClass::Other;
    return r;
}

ExecResult BulkInsert::add(const QVariantList& values)
{
    if (!m_valid)
        return failed(m_error);
    // Checked before a value is bound or appended, so a row of the wrong length leaves the batch
    // as it was.
    if (values.size() != m_perRow)
        return failed(u"bulk insert: %1 values for %2 columns"_s.arg(values.size()).arg(m_perRow));
    qsizetype v = 0;
    if (m_db.isSqlite()) {
        for (int c = 0; c < m_columns.size(); ++c)
            if (!m_columns[c].same)
                m_statement->bind(sqliteParameter(m_pending, c), values[v++]);
        return rowDone();
    }
    for (int c = 0; c < m_columns.size(); ++c)
        if (!m_columns[c].same)
            appendCopyValue(field(c), values[v++], m_columns[c].kind);
    return rowDone();
}

// The setters come through here before they write, so a column set twice keeps its first value.
// They return nothing, so the mistake is held in m_misplaced until addRow() reports it.
bool BulkInsert::take(int column)
{
    if (!m_valid || column < 0 || column >= m_columns.size() || m_rowSet[static_cast<size_t>(column)]
        || m_columns[column].same) {
        m_misplaced = true;
        return false;
    }
    m_rowSet[static_cast<size_t>(column)] = true;
    ++m_set;
    return true;
}

QByteArray& BulkInsert::field(int column)
{
    QByteArray& f = m_fields[static_cast<size_t>(column)];
    f.resize(0);
    return f;
}

void BulkInsert::setText(int column, QStringView value)
{
    if (!take(column))
        return;
    if (m_db.isSqlite()) {
        m_statement->bindText(sqliteParameter(m_pending, column), value);
        return;
    }
    copyin::appendText(field(column), value);
}

void BulkInsert::setInt(int column, qint64 value)
{
    if (!take(column))
        return;
    if (m_db.isSqlite())
        m_statement->bindInt64(sqliteParameter(m_pending, column), value);
    else
        field(column).setNum(value);
}

void BulkInsert::setDate(int column, const QDate& value)
{
    if (!value.isValid()) {
        setNull(column);
        return;
    }
    // As a QDate binds through a QVariant: its ISO text, written here for the years of
    // four digits, where Qt's own formatting costs more than the row's insert.
    const int year = value.year();
    if (year < 1 || year > 9999) {
        setText(column, value.toString(Qt::ISODate));
        return;
    }
    // put() fills its digits from the right and pads with zeros: 7 March 2024 becomes 2024, 03 and
    // 07 at places 0, 5 and 8.
    char16_t text[10];
    const auto put = [&](int at, int number, int digits) {
        for (int i = at + digits - 1; i >= at; --i, number /= 10)
            text[i] = char16_t(u'0' + number % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, value.month(), 2);
    text[7] = u'-';
    put(8, value.day(), 2);
    setText(column, QStringView(text, 10));
}

void BulkInsert::setAmount(int column, qint64 units, int places)
{
    places = std::clamp(places, 0, 9);
    // A whole number below 2^53 divided by a power of ten is rounded once, correctly.
    constexpr qint64 exact = qint64(1) << 53;
    if (m_db.isSqlite() && units < exact && units > -exact) {
        if (!take(column))
            return;
        static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        m_statement->bindDouble(sqliteParameter(m_pending, column), double(units) / powers[places]);
        return;
    }
    // Filled from the end towards the front; 19 digits, a point and a sign need 21 of the 32
    // places.
    char16_t text[32];
    int at = 32;
    // Negated as unsigned, since the smallest qint64 has no positive counterpart.
    quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    // Running on to digit == places puts a zero before the point: 5 with 2 places writes 5, 0, the
    // point and 0 from the right, which reads 0.05.
    for (int digit = 0; magnitude > 0 || digit <= places; ++digit) {
        if (digit == places && places > 0)
            text[--at] = u'.';
        text[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    if (units < 0)
        text[--at] = u'-';
    const QStringView decimal(text + at, 32 - at);
    // setText() calls take() itself; taking the column here as well would count as setting it
    // twice.
    if (m_db.isSqlite()) {
        setText(column, decimal);
        return;
    }
    if (take(column)) {
        QByteArray& f = field(column);
        for (const QChar c : decimal)
            f.append(char(c.unicode()));
    }
}

void BulkInsert::setNull(int column)
{
    if (!take(column))
        return;
    if (m_db.isSqlite())
        m_statement->bindNull(sqliteParameter(m_pending, column));
    else
        copyin::appendNull(field(column));
}

ExecResult BulkInsert::addRow()
{
    if (!m_valid)
        return failed(m_error);
    const int set = m_set;
    const bool misplaced = m_misplaced;
    m_set = 0;
    m_misplaced = false;
    std::fill(m_rowSet.begin(), m_rowSet.end(), false);
    // A column left out would shift PostgreSQL's arrays against each other, or on
    // SQLite keep the row before's value: the rows gathered can no longer be trusted.
    if (misplaced || set != m_perRow) {
        // From here on add(), addRow() and finish() refuse, so the rows gathered are not written;
        // batches sent earlier are for the caller to roll back.
        m_valid = false;
        m_error = misplaced ? u"bulk insert: a column set twice, out of range or of the same value"_s
                            : u"bulk insert: %1 values set for %2 columns"_s.arg(set).arg(m_perRow);
        return failed(m_error);
    }
    return rowDone();
}

ExecResult BulkInsert::rowDone()
{
    if (m_db.isSqlite()) {
        // Set again for each row, since a short batch before may have left this flag at 0.
        m_statement->bindInt64(sqliteFlag(m_pending), 1);
    } else {
        for (size_t c = 0; c < m_fields.size(); ++c) {
            if (c > 0)
                m_rows.append('\t');
            m_rows.append(m_fields[c]);
        }
        m_rows.append('\n');
    }
    ++m_pending;
    if (m_pending >= (m_db.isSqlite() ? m_sqliteRows : m_batch))
        return flush();
    ExecResult r;
    r.ok = true;
    return r;
}

ExecResult BulkInsert::finish()
{
    if (!m_valid)
        return failed(m_error);
    if (m_pending == 0) {
        ExecResult r;
        r.ok = true;
        return r;
    }
    return flush();
}

// Sends the gathered rows and compares the number written with the number gathered, unless the
// count is negative. With 64 rows a statement, 130 rows go out as 64, 64 and, from finish(), 2
// with 62 flags at 0.
ExecResult BulkInsert::flush()
{
    if (m_db.isSqlite()) {
        // The unfilled rows may still hold values bound for an earlier batch; the flag keeps them
        // out of the table.
        for (int r = m_pending; r < m_sqliteRows; ++r)
            m_statement->bindInt64(sqliteFlag(r), 0);
        const int rows = m_pending;
        // Reset whatever exec() returns, so that a failed batch is not counted again with later
        // rows.
        m_pending = 0;
        ExecResult result = m_statement->exec();
        if (result && result.rowsAffected != rows && result.rowsAffected >= 0)
            return failed(u"bulk insert: %1 rows written of %2"_s.arg(result.rowsAffected).arg(rows));
        return result;
    }
    const int rows = m_pending;
    ExecResult r = copyin::run(m_db, m_copy, m_rows);
    m_rows.resize(0);
    m_pending = 0;
    if (r && r.rowsAffected != rows && r.rowsAffected >= 0)
        return failed(u"bulk insert: %1 rows written of %2"_s.arg(r.rowsAffected).arg(rows));
    return r;
}

} // namespace wj::db
