#include "closing/nextyeardatabase.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace {

// A PostgreSQL connection without its schema: two years meet in one
// statement only on the same server, database and role.
QString withoutSchema(const QString& connection)
{
    QUrl url(connection);
    QUrlQuery query(url);
    query.removeAllQueryItems(u"schema"_s);
    url.setQuery(query);
    return url.toString();
}

} // namespace

NextYearDatabase::NextYearDatabase(AccountYearParameter parameter10)
    : m_parameter10(std::move(parameter10))
{
}

NextYearDatabase::~NextYearDatabase()
{
    release();
}

Status NextYearDatabase::open(const QString& account, int year, const db::SuiteDatabase& current)
{
    release();
    QString connection = QString(account + QString::number(year)).remove(u' ');
    if (!m_parameter10 || !m_parameter10(connection))
        return Error{ErrorKind::Refused, u"account %1 has no year %2 under this login"_s.arg(account).arg(year), {}};
    const auto refuse = [&](const QString& why) {
        release();
        return Error{ErrorKind::Refused, why, connection};
    };
    if (current.isSqlite()) {
        // A year the portal knows and nobody has entered yet has no file: it
        // is made here, as its first login would make it.
        const QFileInfo next(connection);
        if (connection == u":memory:"_s)
            return refuse(u"next year's account is no file"_s);
        if (next.exists() && next.canonicalFilePath() == QFileInfo(current.connection()).canonicalFilePath())
            return refuse(u"next year's account is this year's file"_s);
    } else if (withoutSchema(connection) != withoutSchema(current.connection())) {
        return refuse(u"next year's account lies in another database"_s);
    }
    if (!m_db.open(connection))
        return logged(lcClosing(), m_db.lastFailure(), u"opening next year's account database"_s);
    if (m_db.isSqlite()) {
        m_place = connection;
    } else {
        m_place = m_db.schema();
        if (!db::ident::isPlainIdentifier(m_place) || m_place.compare(current.schema(), Qt::CaseInsensitive) == 0)
            return refuse(u"next year's account schema cannot be named beside this year's"_s);
    }
    return {};
}

void NextYearDatabase::release()
{
    if (m_db.isOpen())
        m_db.close();
    m_place.clear();
}

} // namespace wj::closing
