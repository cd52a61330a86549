#pragma once

#include "payroll/gridquery.h"
#include "platform/core/result.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wj::payroll {

// The category's switches, read afresh for every run.
struct CalcSwitches
{
    bool withholdsTax = false;       // bMinus_tax
    bool carriesSmallChange = false; // bInteger
    int smallChangeUnit = 0;         // iInteger_DW: 1 ten yuan, 2 one yuan, 3 one jiao
    QString currency;                // cMoney
};

// One item of the category as the calculation sees it.
struct CalcItem
{
    int id = 0;
    QString name;
    bool number = true;
    int length = 0;
    int decimals = 0;
    int prop = 2; // 0 addition, 1 deduction, 2 other
};

struct CalcFormula
{
    int itemId = 0;
    QString text;
};

// The rows a run reads and writes back.
struct CalcRowSet
{
    enum class Kind
    {
        Month,   // every active row of the month
        Person,  // one person's active row
        Persons, // the active rows of the persons listed
    };
    Kind kind = Kind::Month;
    QStringList persons;
};

// Who one active row of the month is, as read for a run.
struct CalcRowKey
{
    QString person;
    QString name;
    std::optional<int> grade;
    QString department; // null: none
    bool taxed = false;
    bool foreign = false;
    qint64 rowId = 0; // SQLite's rowid, by which the write-back finds the row again
};

// One row's item cells as read for a run, by position in the columns asked for.
class CalcRowCells
{
public:
    CalcRowCells(const db::RowReader& reader, int first)
        : m_reader(reader)
        , m_first(first)
    {}
    bool isNull(int i) const { return m_reader.isNull(m_first + i); }
    // A number as a whole count of its column's unit (see RowReader::amount).
    db::RowReader::Amount amount(int i, int decimals) const { return m_reader.amount(m_first + i, decimals); }
    QString text(int i) const { return m_reader.value(m_first + i).toString(); }

private:
    const db::RowReader& m_reader;
    int m_first = 0;
};

// One cell of a write-back: Null, a number as a whole count of its column's
// smallest unit (the column's decimals), or a text.
struct CalcCell
{
    enum class Kind
    {
        Null,
        Number,
        Text
    };
    Kind kind = Kind::Null;
    qint64 units = 0;
    QString text;
};

// The SQL of the calculation: what a run reads, its write-back and its checks.
// Failures come back as an Error whose detail is the database's reason.
class CalcStore
{
public:
    CalcStore(db::SuiteDatabase& db, QString category, int month);

    db::SuiteDatabase& database() const { return m_db; }

    Result<CalcSwitches> switches() const;
    // The category's items in its item order (iOrder), fixed items included.
    Result<QList<CalcItem>> items() const;
    // In calculation order; an empty value is an empty text.
    Result<QList<CalcFormula>> formulas() const;
    Result<QList<std::pair<int, QString>>> personCategories() const;
    // The category's leaf departments (code, name) in ascending code.
    Result<QList<std::pair<QString, QString>>> leafDepartments() const;
    // iWjItem_id of the category's tax parameters; nothing without a row.
    Result<std::optional<int>> taxBaseItem() const;
    // Adds the formula rows (item, text) numbered from 0.
    Status addFormulas(const QList<CalcFormula>& formulas) const;

    // The month's marks as a run leaves them, inside the run's transaction:
    // rows computed anew are no longer what the month's summary holds, and a
    // run over the month vouches for its calculation with the record of what
    // it calculated with (calculatedWith). Taken before the run reads its
    // rows: a write elsewhere, which clears the marks, waits for the run and
    // is never vouched for by it.
    Status markRun(const std::optional<QString>& calculatedWith) const;
    // A run found to have reached every active row of the month vouches for
    // its calculation after all.
    Status markCalculated(const QString& record) const;

    // How many rows the set has, to make room before reading them; nothing
    // when unknown.
    std::optional<qsizetype> rowCount(const CalcRowSet& set) const;
    // Reads the rows of the set with the given item columns; for each row the
    // key and its cells, by position in the columns asked for.
    using RowSink = std::function<void(CalcRowKey&&, const CalcRowCells&)>;
    Status readRows(const CalcRowSet& set, const QList<int>& itemIds, bool withTaxFlags, const RowSink& sink) const;

    // The write-back of a run: the given item columns of each person's active
    // row, prepared once and fed the rows block by block inside the run's
    // transaction, then finished. SQLite writes each row as it is fed;
    // PostgreSQL stages them and writes them all in one statement when
    // finished. Drop it before anything else writes on the connection.
    using CellValue = std::function<CalcCell(qsizetype row, int column)>;
    class RowWriter
    {
    public:
        RowWriter(const CalcStore& store, const QList<CalcItem>& columns);
        ~RowWriter();
        bool isValid() const { return m_error.detail.isEmpty(); }
        // Why it cannot write; a lock the database waited for in vain stays Busy.
        const Error& error() const { return m_error; }
        // value(r, c) is column c of the row of key(r).
        using RowKeyOf = std::function<const CalcRowKey&(qsizetype row)>;
        Status write(qsizetype rows, const RowKeyOf& key, const CellValue& value);
        // Writes what is fed and not yet written; the rows may be fed again after.
        Status finish();

    private:
        const CalcStore& m_store;
        QList<CalcItem> m_columns;
        std::unique_ptr<db::RoundedWrites> m_rounded;
        std::unique_ptr<db::PreparedStatement> m_update;
        // PostgreSQL: the stage of the rows fed, and the statement that writes it.
        QString m_stage;
        std::unique_ptr<db::BulkInsert> m_staged;
        QString m_stagedUpdate;
        qsizetype m_stagedRows = 0;
        QStringList m_stagedPersons; // while they are few
        std::vector<double> m_scales;
        Error m_error;
    };

    // The largest and smallest value of a number item over the month's active
    // rows (0 for none), for the overflow check of a category computed elsewhere.
    Result<std::pair<money::Decimal, money::Decimal>> extremes(int itemId) const;
    // The same for several items in one pass over the rows, in the order given.
    Result<QList<std::pair<money::Decimal, money::Decimal>>> extremes(const QList<int>& itemIds) const;

    // Whether the month has a rate above 0 in WA_currency (cHLDate ends in the month).
    bool hasMonthRate() const;
    // The person numbers of a grid query's rows, in its order.
    Result<QStringList> gridPersons(const GridQuery& query) const;
    // The person's active row: the values of the given item columns, in order;
    // NoRow without one.
    Result<QVariantList> personValues(const QString& person, const QList<int>& itemIds) const;

private:
    db::SuiteDatabase& m_db;
    QString m_category;
    int m_month = 0;
};

} // namespace wj::payroll
