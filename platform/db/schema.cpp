/*
 * Turns table definitions into CREATE TABLE and CREATE INDEX text, and reads a declared type back
 * into flags and sizes. createTableSql joins the columns written by columnSql, with the dialect
 * supplying the types that differ between backends. Nothing here runs a statement. Names are
 * inserted without quotes, so they must be usable as they stand.
 */
#include "platform/db/schema.h"

#include "platform/db/dialect.h"

#include <QRegularExpression>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

static QString typeSql(const Dialect& d, const ColumnDef& c)
{
    switch (c.type) {
    case ColumnType::Text: return d.textType(c.length > 0 ? c.length : 255);
    case ColumnType::LongText: return d.longTextType();
    case ColumnType::Flag: return d.flagType();
    case ColumnType::Int: return u"integer"_s;
    case ColumnType::BigInt: return u"bigint"_s;
    // A precision of 0 declares no precision or scale: values are stored as they come.
    case ColumnType::Amount: return c.precision > 0 ? d.amountType(c.decimals, c.precision) : u"numeric"_s;
    case ColumnType::Double: return d.doubleType();
    case ColumnType::Date: return d.dateType();
    case ColumnType::DateTime: return d.dateTimeType();
    case ColumnType::Identity: return d.identityKeyType();
    }
    return {};
}

// Writes a default into the SQL text, where it cannot be bound. Quotes in a text are doubled:
// O'Brien becomes 'O''Brien'. A bool becomes 1 or 0 to suit number flags, where its own text would
// be true or false.
static QString literal(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        s.replace(u'\'', u"''"_s);
        return u'\'' + s + u'\'';
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? u"1"_s : u"0"_s;
    return v.toString();
}

QString columnSql(const Dialect& dialect, const ColumnDef& c)
{
    QString s = c.name + u' ' + typeSql(dialect, c);
    if (c.notNull && c.type != ColumnType::Identity)
        s += u" NOT NULL"_s;
    // Only an invalid variant means no default; an empty text still gives DEFAULT ''.
    if (c.defaultValue.isValid())
        s += u" DEFAULT "_s + literal(c.defaultValue);
    return s;
}

QString createTableSql(const Dialect& dialect, const TableDef& t, bool ifNotExists)
{
    QStringList parts;
    for (const ColumnDef& c : t.columns)
        parts << columnSql(dialect, c);
    // Declared for the table rather than on a column, so that a key can span several columns.
    if (!t.primaryKey.isEmpty())
        parts << u"PRIMARY KEY ("_s + t.primaryKey.join(u", "_s) + u')';
    return (t.temporary ? dialect.createTemporaryTable() : u"CREATE TABLE"_s)
           + (ifNotExists ? u" IF NOT EXISTS "_s : u" "_s) + t.name + u" (\n  "_s + parts.join(u",\n  "_s)
           + u"\n)"_s;
}

QStringList createIndexSql(const TableDef& t)
{
    QStringList out;
    for (const IndexDef& i : t.indexes)
        out << (i.unique ? u"CREATE UNIQUE INDEX IF NOT EXISTS "_s : u"CREATE INDEX IF NOT EXISTS "_s) + i.name
                   + u" ON "_s + t.name + u" ("_s + i.columns.join(u", "_s) + u')';
    return out;
}

// Sets only the fields of the type family it recognises and resets none of the others, so info
// should come in fresh.
void parseDeclaredType(const QString& declared, ColumnInfo& info)
{
    // "numeric(18, 2)" gives the base numeric with 18 and 2. Only lower-case letters match, hence
    // the lowering first. A text of another shape, such as "timestamp(6) with time zone", is
    // compared whole below and sets no flag.
    static const QRegularExpression re(u"^\\s*([a-z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"_s);
    info.declaredType = declared.trimmed().toLower();
    const auto m = re.match(info.declaredType);
    const QString base = m.hasMatch() ? m.captured(1) : info.declaredType;
    const int a = m.hasMatch() && m.hasCaptured(2) ? m.captured(2).toInt() : 0;
    const bool hasB = m.hasMatch() && m.hasCaptured(3);
    const int b = hasB ? m.captured(3).toInt() : 0;

    if (base == u"varchar"_s || base == u"character varying"_s || base == u"char"_s || base == u"character"_s
        || base == u"nvarchar"_s || base == u"nchar"_s || base == u"text"_s || base == u"bpchar"_s) {
        info.isText = true;
        info.length = a;
    } else if (base == u"numeric"_s || base == u"decimal"_s) {
        info.isNumeric = true;
        info.precision = a;
        // numeric(18,2) has scale 2 and numeric(10) scale 0; plain numeric gets -1, for no
        // declared scale.
        info.scale = a > 0 ? (hasB ? b : 0) : -1;
    } else if (base == u"integer"_s || base == u"int"_s || base == u"smallint"_s || base == u"bigint"_s
               || base == u"tinyint"_s) {
        info.isInteger = true;
    }
}

} // namespace wj::db
