#pragma once

#include "platform/db/suitedatabase.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace wj::db {

class PreparedStatement;

// Appends an element of a PostgreSQL array literal: NULL, or the value's text
// (a date as yyyy-MM-dd) quoted with \ and " escaped, so that no text can end
// the element or the array.
void appendArrayElement(QString& out, const QVariant& value);
// The same for a text known not to be Null.
void appendArrayText(QString& out, QStringView text);

// A column of a bulk insert and how PostgreSQL reads its values.
struct BulkColumn
{
    enum class Kind
    {
        Text,
        Number, // integer or numeric: the value's decimal text
        Date    // a QDate, or ISO text
    };
    QString name;
    Kind kind = Kind::Text;
    // A value every row gets, bound once for the whole insert rather than row by row
    // (the rows leave the column out): a column default that must be written.
    std::optional<QVariant> same = std::nullopt;
};

// Many rows into one table, for a write of thousands of rows inside one
// transaction. SQLite takes up to 64 rows a statement, bound straight to the
// library (its Qt driver binds a many-valued statement in quadratic time): the
// statement's own start and end cost more than a row's insert.
// PostgreSQL gets a COPY … FROM STDIN per batch of rows: the server reads
// the rows as they come, with no statement to parse and plan, and stores
// them many to a call (a million rows: about a third less server time than
// an INSERT of arrays unnested in step). Values go in as data, never as SQL
// text; table and column names must be plain identifiers from the caller's
// fixed lists.
class BulkInsert
{
public:
    static constexpr int kDefaultBatch = 10000;

    BulkInsert(SuiteDatabase& db, const QString& table, const QList<BulkColumn>& columns,
               int batch = kDefaultBatch);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // False when the statement could not be made; error() says why, failure()
    // of what kind (a table held elsewhere is Busy).
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    Error failure() const;

    // One row, a value per column that has no same value, in the order given; may write
    // the rows gathered so far.
    ExecResult add(const QVariantList& values);

    // The same row value by value, without a QVariant, for writes of a hundred
    // thousand rows: set every column without a same value once, by its place in
    // the column list, then addRow(). Text is stored as given, the empty text included; a date
    // that is not valid, and setNull(), store Null.
    void setText(int column, QStringView value);
    void setInt(int column, qint64 value);
    void setDate(int column, const QDate& value);
    // The decimal units / 10^places (0 to 9), exactly: on SQLite as the double
    // nearest to it, as its text would be stored, without making the text.
    void setAmount(int column, qint64 units, int places);
    void setNull(int column);
    ExecResult addRow();
    // Writes the rows still gathered. Call it before the transaction commits,
    // and before a statement that must see them (an UPDATE of a row added
    // earlier); add() may go on after it.
    ExecResult finish();

private:
    // SQLite: rows a statement takes at most, within the parameters every build allows.
    static constexpr int kSqliteRows = 64;
    static constexpr int kSqliteParameters = 999;

    ExecResult failed(const QString& why) const;
    ExecResult flush();
    // Counts the row just set; writes the rows gathered when they fill a batch.
    ExecResult rowDone();
    // SQLite: the parameter of a column without a same value in a row of the
    // statement, and the row's flag after them; the same values come first, once.
    int sqliteParameter(int row, int column) const
    {
        return m_sqliteSame + row * (m_perRow + 1) + m_sqliteSlot[static_cast<size_t>(column)];
    }
    int sqliteFlag(int row) const { return m_sqliteSame + row * (m_perRow + 1) + m_perRow; }
    // Marks the column set for this row; false when it cannot be.
    bool take(int column);
    // PostgreSQL: the column's value of the row being built, emptied first.
    QByteArray& field(int column);

    SuiteDatabase& m_db;
    QList<BulkColumn> m_columns;
    int m_batch = kDefaultBatch;
    std::unique_ptr<PreparedStatement> m_statement;
    // PostgreSQL: the COPY statement, the rows gathered in its text format,
    // each column's value of the row being built (a same value's made once).
    QString m_copy;
    QByteArray m_rows;
    std::vector<QByteArray> m_fields;
    int m_pending = 0;
    int m_sqliteRows = 1; // rows of one SQLite statement
    int m_sqliteSame = 0; // SQLite: the parameters of the same values
    std::vector<int> m_sqliteSlot; // SQLite: a column's place in its row, or its same value's parameter
    std::vector<bool> m_rowSet; // the columns set for the row being built
    int m_set = 0;
    int m_perRow = 0; // the columns a row sets: those without a same value
    bool m_misplaced = false; // a column set twice or out of range
    bool m_valid = false;
    QString m_error;
};

} // namespace wj::db
