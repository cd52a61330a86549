/*
 * Gives each portal test a system database of its own with accounts, periods, users and rights,
 * and drops the schemas it led to on PostgreSQL. SetUp derives m_server from the scratch
 * connection, and m_admin, loginAt and serverNamed all work from it. On PostgreSQL the scratch
 * schema's name with an underscore is kept as m_schemaPrefix, by which TearDown finds the schemas
 * to drop.
 */
#include "testsupport/portalfixture.h"

#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/portal/passwordhash.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QUrlQuery>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

void PortalTest::SetUp()
{
    DbTest::SetUp();
    // A skip or a fatal failure in the base leaves only the base's SetUp, so it is asked for here
    // before the scratch database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    portal::setPasswordHashCost(portal::HashCost::Minimal);
    if (isSqlite()) {
        m_server = QFileInfo(scratch().connection()).absolutePath() + u"/wa"_s;
    } else {
        // The scratch schema becomes the system schema; account schemas get its name as prefix.
        m_server = scratch().connection();
        // A scratch schema t1 gives the prefix t1_.
        m_schemaPrefix = QUrlQuery(QUrl(m_server)).queryItemValue(u"schema"_s) + u"_"_s;
    }
    ASSERT_TRUE(m_admin.open(m_server)) << m_admin.lastError().toStdString();

    // ASSERT_TRUE leaves only the lambda, so the steps after a failed one still run and report
    // their own errors.
    const auto ok = [this](bool done) { ASSERT_TRUE(done) << m_admin.lastError().toStdString(); };
    ok(m_admin.createAccountYear(u"001"_s, u"测试单位"_s, 2024));
    ok(m_admin.createAccountYear(u"001"_s, u"测试单位"_s, 2025));
    ok(m_admin.createAccountYear(u"002"_s, u"另一单位"_s, 2024));
    ok(m_admin.createPeriods(u"001"_s, 2024));
    ok(m_admin.createPeriods(u"001"_s, 2025));
    ok(m_admin.createPeriods(u"002"_s, 2024));
    for (const QString& user : {u"sup"_s, u"clerk"_s, u"boss"_s, u"gone"_s})
        ok(m_admin.createUser(user, u"用户"_s + user, passwordOf(user)));
    ok(m_admin.makeSupervisor(u"sup"_s, u"001"_s));
    ok(m_admin.grantAccountYear(u"clerk"_s, u"001"_s, 2024));
    ok(m_admin.grantRights(u"clerk"_s, u"001"_s, 2024, {u"WA0301"_s, u"WA0302"_s, u"WA0111"_s}));
    ok(m_admin.grantAccountYear(u"boss"_s, u"001"_s, 2024));
    ok(m_admin.grantRights(u"boss"_s, u"001"_s, 2024, {u"Admin"_s}));
    // Granted the year like the others before being disabled, so a refusal is not for want of the
    // grant.
    ok(m_admin.grantAccountYear(u"gone"_s, u"001"_s, 2024));
    ok(m_admin.setUserDisabled(u"gone"_s, true));
}

QString PortalTest::serverNamed(const QString& name) const
{
    if (isSqlite())
        return QFileInfo(scratch().connection()).absolutePath() + u'/' + name;
    QUrl url(m_server);
    QUrlQuery query(url);
    const QString schema = query.queryItemValue(u"schema"_s) + u"_"_s + name;
    // addQueryItem adds beside an item of the same name, so the old schema must go first. With
    // schema t1 and name b the result is t1_b, which TearDown's prefix matches.
    query.removeQueryItem(u"schema"_s);
    query.addQueryItem(u"schema"_s, schema);
    url.setQuery(query);
    return url.toString();
}

void PortalTest::TearDown()
{
    // Closed before the drops, which would wait for any lock this connection still held.
    m_admin.close();
    // Empty on SQLite or when SetUp stopped early; an empty prefix would match every schema of the
    // server.
    if (!m_schemaPrefix.isEmpty()) {
        db::SuiteDatabase server;
        if (server.open(qEnvironmentVariable("WJ_TEST_PG"))) {
            // Compared with substr because the underscore in the prefix is a wildcard to LIKE. The
            // scratch schema itself lacks the underscore and is left to the base.
            db::SuiteRecordset rs = server.openRecordset(
                u"SELECT nspname FROM pg_namespace WHERE substr(nspname, 1, length(?)) = ?"_s,
                {m_schemaPrefix, m_schemaPrefix});
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                const QString schema = rs[u"nspname"_s].toString();
                // A schema name cannot be a bound parameter, so just plain identifiers are put
                // into the statement.
                if (db::ident::isPlainIdentifier(schema))
                    server.execute(u"DROP SCHEMA IF EXISTS "_s + schema + u" CASCADE"_s);
            }
        }
    }
    DbTest::TearDown();
}

std::unique_ptr<portal::PortalLogin> PortalTest::loginAt(const QString& station, const QString& user,
                                                         const QString& year, const QString& account)
{
    auto login = std::make_unique<portal::PortalLogin>();
    login->setWorkstation(station);
    const bool ok = login->Login(u"WA"_s, account, year, user, passwordOf(user), year + u"-03-15"_s, m_server);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed login marks the
    // test failed and is still returned.
    EXPECT_TRUE(ok) << login->ErrText().toStdString();
    return login;
}

int PortalTest::count(const QString& sql, const QVariantList& params)
{
    return m_admin.database().scalar(sql, params).valueOr().toInt();
}

int PortalTest::openTheOnlyCategory(QDialog& chooser)
{
    auto* list = chooser.findChild<QListWidget*>(u"lstGrade"_s);
    EXPECT_TRUE(list && list->count() == 1);
    if (!list || list->count() == 0)
        return int(QDialog::Rejected);
    list->setCurrentRow(0);
    // The button is optional: a chooser without optOpen goes straight to cmdOK.
    if (auto* open = chooser.findChild<QRadioButton*>(u"optOpen"_s))
        open->setChecked(true);
    chooser.findChild<QPushButton*>(u"cmdOK"_s)->click();
    return chooser.result();
}

} // namespace wj::test
