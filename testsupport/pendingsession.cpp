/*
 * Holds a raw libpq connection on which a test can leave a statement blocked on a lock while it
 * goes on working elsewhere. run() executes a statement and waits for it; sendUntilItWaits() sends
 * one without collecting its result, and finish() must then do so before run() accepts another
 * statement.
 */
#include "testsupport/pendingsession.h"

#include "platform/db/suitedatabase.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty string means success. A null result has no status of its own, so the connection's
// message is used.
QString failureOf(PGresult* result, PGconn* connection)
{
    if (!result)
        return QString::fromUtf8(PQerrorMessage(connection));
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return {};
    return QString::fromUtf8(PQresultErrorMessage(result)).trimmed() + u" ("_s
        + QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE)) + u')';
}

// Every result of what was sent; the first failure.
QString drain(PGconn* connection)
{
    QString failed;
    while (PGresult* r = PQgetResult(connection)) {
        if (failed.isEmpty())
            failed = failureOf(r, connection);
        PQclear(r);
    }
    return failed;
}

} // namespace

PendingSession::PendingSession(const QString& connection)
{
    // The kit's "schema" becomes the search path, the rest is libpq's own URI.
    QUrl url(connection);
    QUrlQuery query(url);
    const QString schema = query.queryItemValue(u"schema"_s);
    // libpq rejects URI parameters it does not know, so the kit's own one has to go.
    query.removeAllQueryItems(u"schema"_s);
    if (!schema.isEmpty())
        query.addQueryItem(u"options"_s, u"-csearch_path%3D"_s + schema);
    url.setQuery(query);
    m_connection = PQconnectdb(url.toString(QUrl::FullyEncoded).toUtf8().constData());
    if (PQstatus(m_connection) != CONNECTION_OK)
        m_error = QString::fromUtf8(PQerrorMessage(m_connection));
}

PendingSession::~PendingSession()
{
    // finish() blocks until the pending statement ends, so whatever holds its lock has to let go
    // before this object is destroyed.
    if (m_sent)
        finish();
    PQfinish(m_connection);
}

QString PendingSession::run(const QString& sql)
{
    if (!m_error.isEmpty())
        return m_error;
    if (m_sent)
        return u"a statement is still pending"_s;
    PGresult* r = PQexec(m_connection, sql.toUtf8().constData());
    const QString failed = failureOf(r, m_connection);
    PQclear(r);
    return failed;
}

bool PendingSession::sendUntilItWaits(const QString& sql, db::SuiteDatabase& observer)
{
    if (!m_error.isEmpty() || m_sent)
        return false;
    m_sent = PQsendQuery(m_connection, sql.toUtf8().constData()) == 1;
    if (!m_sent)
        return false;
    // Not a sleep: the server says when the statement waits, within a bound.
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!deadline.hasExpired()) {
        // PQisBusy only sees what PQconsumeInput has read. Not busy means the statement ended
        // without being seen to wait: false is returned, but m_sent stays set and finish() still
        // has the result to collect.
        if (PQconsumeInput(m_connection) != 1 || PQisBusy(m_connection) == 0)
            return false;
        const Result<bool> waits =
            observer.exists(u"SELECT 1 FROM pg_locks WHERE pid = ? AND NOT granted"_s, {PQbackendPID(m_connection)});
        if (!waits.ok())
            return false;
        if (*waits)
            return true;
    }
    return false;
}

QString PendingSession::finish()
{
    if (!m_sent)
        return u"nothing was sent"_s;
    m_sent = false;
    return drain(m_connection);
}

} // namespace wj::test
