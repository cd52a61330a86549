#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wj::db {

class Dialect;

enum class ColumnType {
    Text,     // varchar(length)
    LongText, // unbounded text
    Flag,     // SMALLINT 0/1 (some rows store -1 for true: compare <> 0)
    Int,      // 32-bit whole number
    BigInt,
    Amount,   // numeric(18, decimals)
    Double,
    Date,
    DateTime,
    Identity, // whole-number key filled by the database
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    int length = 0;   // Text
    int decimals = 0; // Amount
    bool notNull = false;
    QVariant defaultValue; // a number or a text; invalid for none
    int precision = 18;    // Amount: total digits; more than 18 where stored values need them

    static ColumnDef text(const QString& name, int length) { return make(name, ColumnType::Text, length, 0); }
    static ColumnDef amount(const QString& name, int decimals, int precision = 18)
    {
        ColumnDef c = make(name, ColumnType::Amount, 0, decimals);
        c.precision = precision;
        return c;
    }
    static ColumnDef of(const QString& name, ColumnType type) { return make(name, type, 0, 0); }
    static ColumnDef make(const QString& name, ColumnType type, int length, int decimals)
    {
        ColumnDef c;
        c.name = name;
        c.type = type;
        c.length = length;
        c.decimals = decimals;
        return c;
    }
    ColumnDef& required() { notNull = true; return *this; }
    ColumnDef& withDefault(const QVariant& v) { defaultValue = v; return *this; }
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
};

struct TableDef
{
    TableDef() = default;
    explicit TableDef(QString tableName) : name(std::move(tableName)) {}

    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes;
    bool temporary = false;

    TableDef& col(ColumnDef c) { columns.append(std::move(c)); return *this; }
    TableDef& key(QStringList k) { primaryKey = std::move(k); return *this; }
    TableDef& index(QString n, QStringList cols, bool unique = false)
    {
        indexes.append({std::move(n), std::move(cols), unique});
        return *this;
    }
};

// "name type [NOT NULL] [DEFAULT v]" of one column in the dialect's words.
QString columnSql(const Dialect& dialect, const ColumnDef& column);
QString createTableSql(const Dialect& dialect, const TableDef& table, bool ifNotExists);
QStringList createIndexSql(const TableDef& table);

// What the database says about one column of a table.
struct ColumnInfo
{
    QString name;
    QString declaredType; // lower case, e.g. "numeric(18,2)", "varchar(20)", "smallint"
    bool isText = false;
    bool isNumeric = false;  // numeric(p,s) / decimal
    bool isInteger = false;
    int length = 0;          // varchar length, 0 when unbounded
    int precision = 0;       // numeric precision
    int scale = -1;          // numeric scale, -1 when none is declared
    bool notNull = false;
    bool primaryKey = false;
    bool identity = false;   // filled by the database on insert
};

// Reads "varchar(20)", "numeric(18, 2)", "integer" ... into a ColumnInfo's type fields.
void parseDeclaredType(const QString& declared, ColumnInfo& info);

} // namespace wj::db
