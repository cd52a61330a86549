#include "platform/db/serverinfo.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ServerInfoTest : public wj::test::DbTest
{
};

TEST_P(ServerInfoTest, TheServerNamesItsVersion)
{
    const QString version = wj::db::serverVersion(db());
    // SQLite answers the bare number, PostgreSQL a sentence that begins with its name.
    const QRegularExpression form(isSqlite() ? u"^3\\.\\d+\\.\\d+"_s : u"^PostgreSQL \\d+"_s);
    EXPECT_TRUE(form.match(version).hasMatch()) << version.toStdString();
    wj::db::SuiteDatabase closed;
    EXPECT_TRUE(wj::db::serverVersion(closed).isEmpty());
}

WJ_INSTANTIATE_DB_TEST(ServerInfoTest);

} // namespace
