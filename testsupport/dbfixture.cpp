/*
 * Gives each database test its own SQLite file or PostgreSQL schema and takes it away again. The
 * constructor settles the connection text or the reason there is none; SetUp turns that reason
 * into a skip or a failure before it opens m_db. TearDown closes m_db before the scratch database
 * goes, so the test's own connection is closed when the schema is dropped.
 */
#include "testsupport/dbfixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

std::string backendName(const ::testing::TestParamInfo<db::Backend>& info)
{
    return info.param == db::Backend::Sqlite ? "sqlite" : "postgres";
}

ScratchDatabase::ScratchDatabase(db::Backend backend)
    : m_backend(backend)
{
    if (backend == db::Backend::Sqlite) {
        m_connection = m_dir.file(u"test.db"_s);
        return;
    }
    m_adminUrl = qEnvironmentVariable("WJ_TEST_PG");
    if (m_adminUrl.isEmpty()) {
        m_unavailable = u"WJ_TEST_PG is not set: PostgreSQL cases skipped"_s;
        m_skip = !qEnvironmentVariableIsSet("WJ_REQUIRE_PG");
        return;
    }
    // Process id and a random number keep test programs that run at once on one server out of each
    // other's schemas.
    m_schema = u"t_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    m_connection = m_adminUrl + (m_adminUrl.contains(u'?') ? u"&schema="_s : u"?schema="_s) + m_schema;
    db::SuiteDatabase probe;
    // m_skip stays false here: a server that is named but cannot be reached fails the test.
    if (!probe.open(m_connection))
        m_unavailable = u"cannot reach WJ_TEST_PG: "_s + probe.lastError();
}

ScratchDatabase::~ScratchDatabase()
{
    if (m_schema.isEmpty() || !m_unavailable.isEmpty())
        return;
    // Connects without the schema parameter, from outside the schema being dropped.
    db::SuiteDatabase admin;
    if (admin.open(m_adminUrl))
        admin.execute(u"DROP SCHEMA IF EXISTS "_s + m_schema + u" CASCADE"_s);
}

bool ScratchDatabase::open(db::SuiteDatabase& db) const
{
    return m_unavailable.isEmpty() && db.open(m_connection);
}

void DbTest::SetUp()
{
    m_scratch = std::make_unique<ScratchDatabase>(GetParam());
    if (!m_scratch->unavailable().isEmpty()) {
        if (m_scratch->mustSkip())
            GTEST_SKIP() << m_scratch->unavailable().toStdString();
        FAIL() << m_scratch->unavailable().toStdString();
    }
    ASSERT_TRUE(m_scratch->open(m_db)) << m_db.lastError().toStdString();
}

void DbTest::TearDown()
{
    // A test that leaves a transaction open is rolled back here; a failing rollback
    // would hide a broken connection from the next test, so it fails this one.
    while (m_db.transactionDepth() > 0) {
        if (const wj::Status s = m_db.rollback(); !s.ok())
            ADD_FAILURE() << "rollback at tear-down failed: " << s.error().detail.toStdString();
    }
    m_db.close();
    m_scratch.reset();
}

} // namespace wj::test
