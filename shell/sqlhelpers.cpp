/*
 * Builds SQL text and moves whole tables between the account database and the run's temporary
 * database. Values are bound as parameters. Names cannot be bound, so local table names, column
 * names and condition fields are checked as plain identifiers before they are joined into a
 * statement, and a server source that fails that check is taken as a SELECT. Both directions of
 * the transfer read the columns first, make the target table and then insert row by row in one
 * transaction. Failures come back in the result: as an error text from a condition, as an
 * ExecResult from a transfer.
 */
#include "shell/sqlhelpers.h"

#include "platform/db/formulanumbers.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/money/currency.h"

#include <QRandomGenerator>

#include <algorithm>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using db::ExecResult;

QString RandomText()
{
    // bounded() excludes its upper limit, hence the extra one: the largest number drawn is
    // 1,000,000,000.
    return QString::number(QRandomGenerator::global()->bounded(1, 1'000'000'001));
}

static bool isFieldName(const QString& field)
{
    // A field may carry one qualifier: "a.b" is split into two parts and each is checked by
    // itself, while "a.b.c" is refused.
    const QStringList parts = field.split(u'.');
    if (parts.size() > 2)
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& p) { return db::ident::isPlainIdentifier(p); });
}

CondSql BuildCondSql(const db::Dialect& dialect, const QString& field, int textFlag, const QString& op,
                     const QString& value)
{
    static const QStringList operators = {u"="_s, u"<>"_s, u">"_s, u"<"_s, u">="_s, u"<="_s};
    CondSql out;
    // The field and the operator go into the SQL as text, so both must pass here before anything
    // is joined; only the value is bound.
    if (!isFieldName(field) || !operators.contains(op)) {
        out.error = u" 条件值非法 ! "_s;
        return out;
    }
    bool nullsMatch;
    QVariant bound;
    QString comparison = field + op + u'?';
    if (textFlag != 0) {
        nullsMatch = (!value.isEmpty() && op == u"<>"_s) || (value.isEmpty() && op == u"="_s);
        // A null QString would bind as NULL; the condition compares with the empty text.
        bound = value.isNull() ? QStringLiteral("") : value;
    } else {
        bool ok = false;
        const money::Currency number = money::Currency::fromText(value.trimmed(), &ok);
        if (!ok) {
            out.error = u" 条件值非法 ! "_s;
            return out;
        }
        const int sign = number.raw() > 0 ? 1 : (number.raw() < 0 ? -1 : 0);
        // A Null counts as 0, so Null rows belong to the result when "0 op value" holds. With "<"
        // and 5, 0 < 5 is true and Null rows match; with ">" and 5 they do not; with ">" and -5
        // they do again.
        nullsMatch = (sign == 0 && (op == u"="_s || op == u">="_s || op == u"<="_s))
                     || (sign > 0 && (op == u"<"_s || op == u"<>"_s || op == u"<="_s))
                     || (sign < 0 && (op == u">"_s || op == u"<>"_s || op == u">="_s));
        bound = number.toDouble();
        comparison = db::FormulaNumbers(dialect).compare(field, op, u"?"_s);
    }
    // A comparison with Null is neither true nor false in SQL, so the Null rows have to be named.
    // Field a with "<>" and the text x gives "a<>? OR a is Null ". The OR stands without brackets,
    // so whoever joins this with AND must bracket it.
    out.sql = comparison +
              (nullsMatch ? u" OR "_s + field + u" is Null "_s : u" AND "_s + field + u" is not Null "_s);
    out.params = {bound};
    return out;
}

// Gives a plain text the shape of a failed statement, so that TransferTable can return either kind
// through one type. The class is Other whatever the cause.
static ExecResult failed(const QString& text)
{
    ExecResult r;
    r.error = text;
    r.errorClass = db::ErrorClass::Other;
    return r;
}

ExecResult TransferTable(db::SuiteDatabase& accountDb, db::SuiteDatabase& tempDb, const QString& serverName,
                         const QString& localName, Transfer direction, bool keepLocal)
{
    // One argument serves for two things: a plain identifier is a table name, anything else is
    // taken as a SELECT. Only the server-to-local direction accepts the latter.
    const bool serverIsTable = db::ident::isPlainIdentifier(serverName.trimmed());
    if (!db::ident::isPlainIdentifier(localName))
        return failed(u"invalid local table name"_s);

    if (direction == Transfer::LocalToServer) {
        if (!serverIsTable)
            return failed(u"invalid server table name"_s);
        const QList<db::ColumnInfo> cols = tempDb.columns(localName);
        if (cols.isEmpty())
            return failed(u"no such table: "_s + localName);
        QStringList defs, names, marks;
        for (const db::ColumnInfo& c : cols) {
            if (!db::ident::isPlainIdentifier(c.name))
                return failed(u"invalid column name: "_s + c.name);
            // A text column of length 20 becomes "varchar (20)"; one without a known length gets
            // 255.
            defs << c.name + (c.isText ? u" varchar ("_s + QString::number(c.length > 0 ? c.length : 255) + u')'
                                       : u" numeric(18, 6)"_s);
            names << c.name;
            marks << u"?"_s;
        }
        // Through the kit's DDL, so that SQLite rounds the new amounts like a server column.
        ExecResult r = accountDb.executeDdl(serverName, u"create table "_s + serverName + u" ("_s +
                                                            defs.join(u',') + u')');
        if (!r.ok)
            return r;
        // Naming the columns keeps each row in the order of cols, which the loop below relies on
        // when it looks up cols[i] for row[i].
        db::SuiteRecordset rows = tempDb.openRecordset(u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + localName);
        if (!rows.isOpen())
            return failed(rows.error());
        const QString insert =
            u"INSERT INTO "_s + serverName + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')';
        // The transaction covers the inserts alone. The table was created before it, so a copy
        // that fails later does not take the table away with it.
        db::Transaction tx(accountDb);
        if (!tx.active())
            return failed(tx.beginError().detail);
        for (const auto& row : rows.rows()) {
            QVariantList params;
            for (int i = 0; i < row.size(); ++i) {
                const QVariant& v = row[i];
                // A Null stays Null and a text goes over unchanged. Anything else is turned into a
                // number by way of its text: " 12.5 " binds 12.5, and a text that is no number
                // binds 0.
                if (v.isNull() || cols[i].isText)
                    params << v;
                else
                    params << v.toString().trimmed().toDouble();
            }
            r = accountDb.execute(insert, params);
            if (!r.ok)
                return r;
        }
        if (const Status committed = tx.commit(); !committed.ok())
            return failed(committed.error().detail);
        // This is the result of the last insert, or of the create statement when the local table
        // had no rows.
        return r;
    }

    // Server to local: the columns of a SELECT are read through a view of it.
    QList<db::ColumnInfo> cols;
    QString source = serverName.trimmed();
    if (serverIsTable) {
        cols = accountDb.columns(source);
        if (cols.isEmpty())
            return failed(u"no such table: "_s + source);
    } else {
        // The view lives only until columns() has read it. The random part of its name keeps it
        // from meeting another view of the same kind.
        const QString view = u"wjv_transfer_"_s + RandomText();
        ExecResult r = accountDb.execute(u"CREATE TEMPORARY VIEW "_s + view + u" AS "_s + source);
        if (!r.ok)
            return r;
        cols = accountDb.columns(view);
        accountDb.executeIgnoringErrors(u"DROP VIEW "_s + view);
        // The SELECT now stands as a subquery in FROM, where some database engines demand an
        // alias; wjt is that alias.
        source = u'(' + source + u") wjt"_s;
    }
    QStringList names, marks;
    for (const db::ColumnInfo& c : cols) {
        if (!db::ident::isPlainIdentifier(c.name))
            return failed(u"invalid column name: "_s + c.name);
        names << c.name;
        marks << u"?"_s;
    }
    if (!keepLocal) {
        // The source's columns are known and checked by now, so a bad source leaves the old local
        // table in place. The error is ignored because on a first transfer there is no table to
        // drop.
        tempDb.executeIgnoringErrors(u"DROP TABLE "_s + localName);
        QStringList defs;
        for (const db::ColumnInfo& c : cols) {
            // A length of 30 gives "TEXT (30)"; an unknown length gives plain "TEXT".
            if (c.isText)
                defs << c.name + (c.length > 0 ? u" TEXT ("_s + QString::number(c.length) + u')' : u" TEXT"_s);
            else
                defs << c.name + u" double"_s;
        }
        ExecResult r = tempDb.execute(u"create table "_s + localName + u" ("_s + defs.join(u", "_s) + u')');
        if (!r.ok)
            return r;
    }
    // The insert pairs values with names by position, so the source must give its columns in the
    // order in which columns() listed them.
    db::SuiteRecordset rows = accountDb.openRecordset(u"SELECT * FROM "_s + source);
    if (!rows.isOpen())
        return failed(rows.error());
    const QString insert =
        u"INSERT INTO "_s + localName + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')';
    db::Transaction tx(tempDb);
    if (!tx.active())
        return failed(tx.beginError().detail);
    // An empty source runs no insert, and copying nothing still has to count as a success.
    ExecResult r;
    r.ok = true;
    for (const auto& row : rows.rows()) {
        r = tempDb.execute(insert, QVariantList(row.begin(), row.end()));
        if (!r.ok)
            return r;
    }
    if (const Status committed = tx.commit(); !committed.ok())
        return failed(committed.error().detail);
    return r;
}

// There is no "if not exists" here, so a second call on the same database fails.
// RunTempDatabase::create calls it once on each new file.
ExecResult CreateDynTemplet(db::SuiteDatabase& tempDb)
{
    return tempDb.execute(u"CREATE TABLE DynTemplet (iType integer, iX integer, iY integer, iW integer, iH integer, "
                          "cFontName varchar(50), iFontSize integer, cText varchar(50), iSection smallint, "
                          "iAlignment integer, cFontAttr varchar(4))"_s);
}

} // namespace wj::shell
