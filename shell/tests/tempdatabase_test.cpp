/*
 * Checks that a run's temporary database takes over a file of the same name, is usable and closed
 * to other accounts, and disappears at the end. The inner scope matters, because the last check
 * runs only after both objects are destroyed.
 */
#include "shell/tempdatabase.h"
#include "testsupport/tempdir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::Status;
using wj::shell::RunTempDatabase;

TEST(RunTempDatabase, IsPrivateReplacesAnOldFileAndGoesAtTheEnd)
{
    wj::test::TempDir dir;
    const QString path = dir.file(u"ZmWATemp42.db"_s);
    {
        // The leftover's scope closes it before create() runs, so its text is on disk and the
        // handle is gone.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a database");
    }
    {
        RunTempDatabase temp;
        const Status made = temp.create(u"42"_s, dir.path());
        ASSERT_TRUE(made.ok()) << made.error().text().toStdString();
        EXPECT_EQ(temp.path(), path);
        EXPECT_TRUE(temp.db().tableExists(u"DynTemplet"_s));
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
        ASSERT_TRUE(temp.db().execute(u"INSERT INTO DynTemplet (iType) VALUES (1)"_s));

        RunTempDatabase second;
        ASSERT_TRUE(second.create(u"43"_s, dir.path()).ok());
        EXPECT_NE(second.path(), temp.path());
        // Only temp is deleted by hand. The file of second goes with its destructor, which the
        // check after the scope relies on.
        temp.closeAndDelete();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(QFile::exists(second.path()));
    }
    EXPECT_FALSE(QFile::exists(dir.file(u"ZmWATemp43.db"_s)));
}
