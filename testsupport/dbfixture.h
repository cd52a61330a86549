#pragma once

#include "platform/db/suitedatabase.h"
#include "testsupport/resultassert.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace wj::db {
// Test names and messages show the backend by name.
inline void PrintTo(Backend b, std::ostream* os)
{
    *os << (b == Backend::Sqlite ? "sqlite" : "postgres");
}
} // namespace wj::db

namespace wj::test {

// Name of a backend as a test-name suffix: "sqlite" / "postgres".
std::string backendName(const ::testing::TestParamInfo<db::Backend>& info);

// A fresh, empty database of one backend for one test: an SQLite file in a
// folder of its own, or a PostgreSQL schema of its own (dropped afterwards) on
// the server named by WJ_TEST_PG. Without WJ_TEST_PG the PostgreSQL cases skip
// with the reason printed, unless WJ_REQUIRE_PG is set, when they fail.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(db::Backend backend);
    ~ScratchDatabase();

    // Empty when the database is ready; otherwise why not.
    QString unavailable() const { return m_unavailable; }
    bool mustSkip() const { return m_skip; }
    // Opens a connection to the same database.
    bool open(db::SuiteDatabase& db) const;
    QString connection() const { return m_connection; }

private:
    TempDir m_dir;
    db::Backend m_backend;
    QString m_connection;
    QString m_schema;
    QString m_adminUrl;
    QString m_unavailable;
    bool m_skip = false;
};

// Parameterised over both backends; each test gets db() open on a fresh database.
class DbTest : public ::testing::TestWithParam<db::Backend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    db::SuiteDatabase& db() { return m_db; }
    const ScratchDatabase& scratch() const { return *m_scratch; }
    bool isSqlite() const { return GetParam() == db::Backend::Sqlite; }

    db::SuiteDatabase m_db;
    std::unique_ptr<ScratchDatabase> m_scratch;
};

} // namespace wj::test

#define WJ_INSTANTIATE_DB_TEST(Suite)                                                                         \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::testing::Values(::wj::db::Backend::Sqlite, ::wj::db::Backend::Postgres), \
                             ::wj::test::backendName)

// Cases that hold for one backend only live in a suite of their own, instantiated
// for that backend alone: a PostgreSQL case that skips then always means the
// server is missing, never that the case does not apply.
#define WJ_INSTANTIATE_SQLITE_TEST(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::testing::Values(::wj::db::Backend::Sqlite), ::wj::test::backendName)
#define WJ_INSTANTIATE_POSTGRES_TEST(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::testing::Values(::wj::db::Backend::Postgres), ::wj::test::backendName)
