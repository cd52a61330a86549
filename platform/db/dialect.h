#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlError;

namespace wj::db {

class SuiteDatabase;
struct ColumnInfo;
struct ColumnDef;
struct ExecResult;

using namespace Qt::Literals::StringLiterals;

enum class Backend { Sqlite, Postgres };

// What kind of failure a statement met, so that callers can retry or explain.
enum class ErrorClass {
    None,
    UniqueViolation,
    Busy,        // SQLite busy/locked, PostgreSQL lock timeout, deadlock or serialization failure
    RowConflict, // a row written back by key was changed or removed by someone else
    Other,
};

// How a SELECT holds the rows it reads until its transaction ends.
enum class RowHold { None, Share, Update };

// Says every difference between the two backends once. SQL written by the
// module uses the common subset plus these helpers; the kit asks the dialect
// for its catalog, its keys and its DDL, and runs nothing backend-specific itself.
class Dialect
{
public:
    virtual ~Dialect() = default;

    virtual Backend backend() const = 0;
    virtual QString name() const = 0;

    // Column types.
    QString textType(int length) const { return u"varchar(%1)"_s.arg(length); }
    QString amountType(int decimals, int precision = 18) const
    {
        return u"numeric(%1,%2)"_s.arg(precision).arg(decimals);
    }
    QString flagType() const { return u"SMALLINT"_s; }
    QString longTextType() const { return u"text"_s; }
    QString doubleType() const { return u"double precision"_s; }
    QString dateType() const { return u"date"_s; }
    QString dateTimeType() const { return u"timestamp"_s; }
    // A whole-number key the database fills on insert.
    virtual QString identityKeyType() const = 0;

    // Expressions. Arguments are SQL the caller built; each appears once in the
    // result, so that the values bound to its placeholders keep their places, and
    // nothing here adds a placeholder.
    // Rounds half away from zero to d decimals.
    virtual QString roundAmount(const QString& expr, int decimals) const = 0;
    // "SELECT ... LIMIT n": the query with at most n rows.
    QString limit(const QString& select, int n) const { return select + u" LIMIT %1"_s.arg(n); }
    // ASCII letters only: the database's own case mapping would follow its locale.
    virtual QString asciiLower(const QString& text) const = 0;
    // Put after the left side of an ordering comparison of texts: code point order.
    virtual QString codePointOrder() const = 0;
    // The number at the start of the text, as the formula language's val() reads
    // it; 0 when there is none.
    virtual QString leadingNumber(const QString& text) const = 0;

    // Statements.
    QString createTemporaryTable() const { return u"CREATE TEMPORARY TABLE"_s; }
    virtual QString beginStatement() const = 0;
    // How long a statement waits on a lock another connection holds before it
    // fails as Busy, in milliseconds.
    virtual QString lockWaitStatement(qint64 milliseconds) const = 0;
    virtual ErrorClass classify(const QSqlError& error) const = 0;
    // What follows a SELECT so that the rows it reads stay held until the
    // transaction ends: a writer elsewhere waits for this transaction, or this
    // one for the writer's. Empty on SQLite, whose write transaction runs alone.
    virtual QString holdRows(RowHold hold) const = 0;
    // Whether the driver's last-insert-id is safe to ask after every insert.
    virtual bool reportsLastInsertId() const = 0;

    // Catalog. Table names are plain identifiers (checked by the kit).
    virtual Result<QStringList> tables(SuiteDatabase& db) const = 0;
    virtual Result<bool> tableExists(SuiteDatabase& db, const QString& table) const = 0;
    virtual Result<QList<ColumnInfo>> columns(SuiteDatabase& db, const QString& table) const = 0;

    // Keys.
    virtual Result<QVariant> insertReturningKey(SuiteDatabase& db, const QString& insertSql,
                                                const QVariantList& params,
                                                const QString& keyColumn) const = 0;
    virtual Status resetIdentity(SuiteDatabase& db, const QString& table, const QString& keyColumn) const = 0;

    // DDL. The kit calls these around its own schema changes of a table.
    virtual ExecResult alterColumn(SuiteDatabase& db, const QString& table,
                                   const ColumnDef& column) const = 0;
    virtual void beforeTableChange(SuiteDatabase& db, const QString& table) const = 0;
    virtual void afterTableChange(SuiteDatabase& db, const QString& table) const = 0;
    virtual void afterColumnDropped(SuiteDatabase& db, const QString& table, const QString& column) const = 0;
    virtual void afterTableDropped(SuiteDatabase& db, const QString& table) const = 0;
    // Brings what the dialect keeps per table up to date with this version of the kit.
    virtual void afterOpen(SuiteDatabase& db) const = 0;
};

// SQLite keeps values by value, not by column: amounts are rounded by triggers
// that follow the declared decimals, and a changed column type is kept as
// metadata (wj_column_type) because SQLite has no ALTER COLUMN.
class SqliteDialect final : public Dialect
{
public:
    Backend backend() const override { return Backend::Sqlite; }
    QString name() const override { return u"sqlite"_s; }
    QString identityKeyType() const override { return u"INTEGER PRIMARY KEY AUTOINCREMENT"_s; }
    QString roundAmount(const QString& expr, int decimals) const override;
    QString asciiLower(const QString& text) const override;
    QString codePointOrder() const override;
    QString leadingNumber(const QString& text) const override;
    QString beginStatement() const override { return u"BEGIN IMMEDIATE"_s; }
    QString lockWaitStatement(qint64 milliseconds) const override
    {
        return u"PRAGMA busy_timeout = %1"_s.arg(milliseconds);
    }
    ErrorClass classify(const QSqlError& error) const override;
    QString holdRows(RowHold) const override { return {}; }
    bool reportsLastInsertId() const override { return true; }
    Result<QStringList> tables(SuiteDatabase& db) const override;
    Result<bool> tableExists(SuiteDatabase& db, const QString& table) const override;
    Result<QList<ColumnInfo>> columns(SuiteDatabase& db, const QString& table) const override;
    Result<QVariant> insertReturningKey(SuiteDatabase& db, const QString& insertSql,
                                        const QVariantList& params, const QString& keyColumn) const override;
    Status resetIdentity(SuiteDatabase& db, const QString& table, const QString& keyColumn) const override;
    ExecResult alterColumn(SuiteDatabase& db, const QString& table, const ColumnDef& column) const override;
    void beforeTableChange(SuiteDatabase& db, const QString& table) const override;
    void afterTableChange(SuiteDatabase& db, const QString& table) const override;
    void afterColumnDropped(SuiteDatabase& db, const QString& table, const QString& column) const override;
    void afterTableDropped(SuiteDatabase& db, const QString& table) const override;
    void afterOpen(SuiteDatabase& db) const override;

private:
    void dropAmountRounding(SuiteDatabase& db, const QString& table) const;
    bool hasTypeOverrides(SuiteDatabase& db) const;
};

class PostgresDialect final : public Dialect
{
public:
    Backend backend() const override { return Backend::Postgres; }
    QString name() const override { return u"postgres"_s; }
    QString identityKeyType() const override { return u"BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s; }
    QString roundAmount(const QString& expr, int decimals) const override;
    QString asciiLower(const QString& text) const override;
    QString codePointOrder() const override;
    QString leadingNumber(const QString& text) const override;
    QString beginStatement() const override { return u"BEGIN"_s; }
    QString lockWaitStatement(qint64 milliseconds) const override
    {
        return u"SET lock_timeout = %1"_s.arg(milliseconds);
    }
    ErrorClass classify(const QSqlError& error) const override;
    QString holdRows(RowHold hold) const override
    {
        switch (hold) {
        case RowHold::None:
            return {};
        case RowHold::Share:
            return u" FOR SHARE"_s;
        case RowHold::Update:
            return u" FOR UPDATE"_s;
        }
        return {};
    }
    // The driver answers it with "SELECT lastval()", whose failure would abort
    // an open transaction; inserts use RETURNING instead.
    bool reportsLastInsertId() const override { return false; }
    Result<QStringList> tables(SuiteDatabase& db) const override;
    Result<bool> tableExists(SuiteDatabase& db, const QString& table) const override;
    Result<QList<ColumnInfo>> columns(SuiteDatabase& db, const QString& table) const override;
    Result<QVariant> insertReturningKey(SuiteDatabase& db, const QString& insertSql,
                                        const QVariantList& params, const QString& keyColumn) const override;
    Status resetIdentity(SuiteDatabase& db, const QString& table, const QString& keyColumn) const override;
    ExecResult alterColumn(SuiteDatabase& db, const QString& table, const ColumnDef& column) const override;
    void beforeTableChange(SuiteDatabase&, const QString&) const override {}
    void afterTableChange(SuiteDatabase&, const QString&) const override {}
    void afterColumnDropped(SuiteDatabase&, const QString&, const QString&) const override {}
    void afterTableDropped(SuiteDatabase&, const QString&) const override {}
    void afterOpen(SuiteDatabase&) const override {}
};

} // namespace wj::db
