/*
 * Loads rows in bulk through libpq's COPY protocol, on the connection that Qt's driver already
 * holds. The append functions build a byte buffer of escaped values, to which the caller adds the
 * tabs and line ends; run sends that buffer whole and turns the server's answer into an
 * ExecResult. The order in run is fixed: check the handle, end a pending query, start the COPY,
 * send, end, then read results until none is left. Errors go through the dialect's classify, so a
 * duplicate key here is reported as for an ordinary statement.
 */
#include "platform/db/copyin.h"

#include "platform/core/log.h"
#include "platform/db/statement.h"

#include <QSqlError>

#include <libpq-fe.h>

#include <memory>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace copyin {

void appendText(QByteArray& out, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    // The four bytes that need a backslash are ASCII: never part of a longer UTF-8 sequence.
    qsizetype from = 0;
    // Plain stretches are copied in one piece: from marks the first byte not yet written. For "a",
    // tab, "b" the loop appends "a", a backslash and "t", and the "b" follows after the loop.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        char escaped = 0;
        switch (utf8[i]) {
        case '\\':
            escaped = '\\';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        default:
            // Continues the for loop, not the switch, so an ordinary byte skips the flush below.
            continue;
        }
        out.append(utf8.constData() + from, i - from);
        out.append('\\');
        out.append(escaped);
        from = i + 1;
    }
    out.append(utf8.constData() + from, utf8.size() - from);
}

void appendNull(QByteArray& out)
{
    // A text that itself reads \N leaves appendText with its backslash doubled, so it cannot be
    // taken for Null.
    out.append("\\N", 2);
}

namespace {

struct ResultFree
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultFree>;

// Without an SQLSTATE there is nothing to classify. With one, the state travels as the QSqlError's
// native code, which PostgresDialect::classify reads: 23505 becomes UniqueViolation.
ExecResult failed(SuiteDatabase& db, const QString& text, const QString& state = {})
{
    ExecResult r;
    r.error = text;
    r.errorClass = state.isEmpty()
                       ? ErrorClass::Other
                       : db.dialect().classify(QSqlError(u"COPY"_s, text, QSqlError::StatementError, state));
    return r;
}

ExecResult failed(SuiteDatabase& db, const PGresult* result, PGconn* connection)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString text =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)).trimmed();
    return failed(db, text, state ? QString::fromLatin1(state) : QString());
}

} // namespace

ExecResult run(SuiteDatabase& db, const QString& copySql, const QByteArray& rows)
{
    const QVariant handle = PreparedStatement::driverHandle(db);
    // Qt's driver names the handle by the struct behind libpq's PGconn.
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return failed(db, u"COPY needs a PostgreSQL connection"_s);
    // The QVariant stores the pointer itself, so constData is the address of a PGconn*. The type
    // name test above is what makes this cast valid.
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    if (!connection)
        return failed(db, u"database is not open"_s);
    // A query of the driver's not read to its end holds the connection: a
    // statement through the driver ends it, as the driver's next statement
    // of its own would.
    if (PQtransactionStatus(connection) == PQTRANS_ACTIVE)
        db.execute(u"SELECT 1"_s);
    if (PQtransactionStatus(connection) == PQTRANS_ACTIVE || PQisBusy(connection))
        return failed(db, u"the connection is busy"_s);
    ResultPtr start(PQexec(connection, copySql.toUtf8().constData()));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
        return failed(db, start.get(), connection);
    start.reset();
    bool sent = PQputCopyData(connection, rows.constData(), int(rows.size())) == 1;
    // Read at once, since later libpq calls on the connection may replace its message.
    const QString sendError = sent ? QString() : QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    // A non-null message makes the server fail the COPY, so a broken transfer does not end as a
    // shorter but successful load.
    if (PQputCopyEnd(connection, sent ? nullptr : "client failed to send the rows") != 1)
        sent = false;
    ExecResult out;
    bool first = true;
    // Every result is read, so that the connection is free for the next statement.
    while (PGresult* next = PQgetResult(connection)) {
        const ResultPtr result(next);
        if (!first)
            continue;
        // The first result decides the outcome; later ones are only cleared.
        first = false;
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            out = failed(db, result.get(), connection);
            continue;
        }
        out.ok = sent;
        if (!sent)
            out = failed(db, sendError.isEmpty() ? u"COPY: sending the rows failed"_s : sendError);
        else
            out.rowsAffected = QByteArray(PQcmdTuples(result.get())).toLongLong();
    }
    // No result at all leaves only the connection's own message to report.
    if (first)
        out = failed(db, nullptr, connection);
    if (!out.ok)
        qCWarning(lcDb).noquote() << out.error << "in" << copySql;
    return out;
}

} // namespace copyin

} // namespace wj::db
