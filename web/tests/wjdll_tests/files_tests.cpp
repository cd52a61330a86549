/*
 * Tests the page methods that write, delete and look for files in the site's files folder, and the
 * SiteFiles class directly. The fixture puts that folder beside a second one, "outside", within
 * the test's own folder, so a path that leaves the first has somewhere visible to land. Refusals
 * are checked by error number, by reason and by comparing the whole tree before and after. The
 * last test forks a writer and kills it at different moments to see what a cut-off write leaves.
 */
#include "pagefixture.h"

#include "wjdll/sitefiles.h"
#include "wjdll/sitetext.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace wjweb::test {
namespace {

namespace fs = std::filesystem;

class FilesTest : public PageTest
{
protected:
    // The base class is built first, so `folder` and `settings` exist here. The setting has to be
    // in place before a test calls `page`.
    FilesTest()
    {
        fs::create_directories(files());
        fs::create_directories(folder.file("outside"));
        settings.filesFolder = files();
    }
    std::string files() const { return folder.file("files"); }

    // Every file below the folder with its content: what "nothing changed" compares.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(folder.path())) {
            // Asked first because is_regular_file follows links: a link replaced by a copy of its
            // target would otherwise look unchanged. The iterator does not enter linked folders,
            // so such a link is recorded by its target as well.
            if (e.is_symlink())
                all[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file())
                all[e.path().string()] = readFile(e.path().string());
        }
        return all;
    }
};

TEST_F(FilesTest, MakeFileReplacesTheFileWholeInTheChineseCodePage)
{
    // The old text is longer, so a write that did not replace the file would leave its tail. Mode
    // 0640 differs from writeFile's default 0644, which shows that the new file takes over the old
    // one's permissions.
    writeFile(files() + "/news.html", "old content that is longer than the new one", 0640);
    const PageResult r = page([](PageContext&, wjdll& w) {
        w.MakeFile(Variant("news.html"), Variant("<p>中文 abc 😀</p>"));
        EXPECT_TRUE(w.fso.isNothing());
        EXPECT_TRUE(w.Fout.isNothing());
    });
    EXPECT_EQ(r.error, 0);
    const std::string bytes = readFile(files() + "/news.html");
    // D6 D0 and CE C4 are the two characters in code page 936. The emoji has no code there and
    // becomes a question mark, so reading the bytes back does not restore it.
    EXPECT_EQ(bytes, "<p>\xD6\xD0\xCE\xC4 abc ?</p>");
    EXPECT_EQ(text::fromCp936(bytes), "<p>中文 abc ?</p>");
    EXPECT_EQ(fs::status(files() + "/news.html").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(files()), fs::directory_iterator()), 1);

    // The folders are made beforehand, since MakeFile does not create them. The upper-case
    // extension is accepted as well.
    fs::create_directories(files() + "/sub/deeper");
    page([](PageContext&, wjdll& w) { w.MakeFile(Variant("sub/deeper/Page.HTM"), Variant("x")); });
    EXPECT_EQ(readFile(files() + "/sub/deeper/Page.HTM"), "x");
}

TEST_F(FilesTest, DeleteFileDeletesAndLetsAMissingFileBe)
{
    writeFile(files() + "/old.txt", "bye");
    // The second call finds the file already gone and the third has no folder to look in; neither
    // counts as an error.
    const PageResult r = page([](PageContext&, wjdll& w) {
        w.DeleteFile(Variant("old.txt"));
        w.DeleteFile(Variant("old.txt"));
        w.DeleteFile(Variant("never/there.txt"));
    });
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(fs::exists(files() + "/old.txt"));
}

TEST_F(FilesTest, PathsThatLeaveTheFolderOrBreakItsRulesChangeNothing)
{
    writeFile(folder.file("outside/x.html"), "outside");
    writeFile(files() + "/x.html", "inside");
    writeFile(files() + "/.hidden.html", "hidden");
    // One link to a file and one to a folder: the first is refused for being a link, the second
    // because paths through it end up outside.
    fs::create_symlink(folder.file("outside/x.html"), files() + "/link.html");
    fs::create_symlink(folder.file("outside"), files() + "/out");
    fs::create_directories(files() + "/.git");
    // The site database with an allowed extension in the files folder: only its own rule refuses it.
    settings.siteDatabase = files() + "/site.db";
    // File and setting move together, so the rule protecting the database is tested against the
    // real file.
    fs::rename(folder.file("site.db"), settings.siteDatabase);
    settings.fileExtensions = {".html", ".db"};

    // Each refusal names its reason: the administrator reads it.
    const std::string outside = "文件名指向文件目录之外";
    const std::string badName = "文件名含有不允许的字符（控制字符、反斜杠或以“.”开头的部分）";
    const std::string extension = "只能使用以下扩展名的文件：.html、.db";
    // An absolute path is refused even when it points into the folder. "out/../x.html" looks like
    // x.html when shortened as text, but `out` is a link, so its parent lies elsewhere.
    // "x.html.php" is judged by its last extension. The length 11 keeps the NUL and the four
    // characters after it; without it the string would end as the acceptable "x.html".
    const std::pair<std::string, std::string> cases[] = {
        {"../x.html", outside},
        {"../outside/x.html", outside},
        {folder.file("outside/x.html"), outside},
        {files() + "/x.html", outside},
        {"a/../../x.html", outside},
        {"out/../x.html", outside},
        {".hidden.html", badName},
        {".git/x.html", badName},
        {"x.php", extension},
        {"x.html.php", extension},
        {"x", extension},
        {"link.html", "该文件名是一个符号链接"},
        {"out/x.html", outside},
        {"site.db", "不能改写或删除网站数据库"},
        {std::string("x.html\0.txt", 11), badName},
        {"x\\..\\x.html", badName},
        {"", "没有填写文件名"},
    };
    // Taken after the setup and compared once after the loop, so one changed file among the 17
    // paths and three methods fails the test.
    const auto before = snapshot();
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE("\"" + text::jsString(path) + "\"");
        // 0 is MakeFile, 1 is DeleteFile and 2 is FileExists; the three must refuse a path with
        // the same number and reason.
        for (const int method : {0, 1, 2}) {
            log.clear();
            std::string description;
            Variant exists;
            const PageResult r = page([&](PageContext&, wjdll& w) {
                if (method == 0)
                    w.MakeFile(Variant(path), Variant("overwritten"));
                else if (method == 1)
                    w.DeleteFile(Variant(path));
                else
                    exists = w.FileExists(Variant(path));
                // Copied while the page runs, because the result carries just the error number.
                description = Err().description;
            });
            EXPECT_EQ(r.error, errors::PathRefused);
            EXPECT_EQ(description, reason);
            EXPECT_TRUE(r.ranToTheEnd);
            EXPECT_TRUE(logHas("refused"));
            // A refused FileExists still answers False; for the other two methods `exists` keeps
            // its empty start value.
            EXPECT_EQ(exists, method == 2 ? Variant(false) : Variant());
        }
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FilesTest, WithoutAFilesFolderNothingIsWritten)
{
    std::string description;
    settings.filesFolder.clear();
    const PageResult r = page([&](PageContext&, wjdll& w) {
        w.MakeFile(Variant("x.html"), Variant("x"));
        description = Err().description;
    });
    EXPECT_EQ(r.error, errors::PathRefused);
    EXPECT_EQ(description, "网站没有设置文件目录");
    settings.filesFolder = files();
    // With the folder set, a missing subfolder is a failure of the file system and not a refusal,
    // hence the other error number. The folder is not created on the way.
    const PageResult missing = page([&](PageContext&, wjdll& w) {
        w.MakeFile(Variant("news/x.html"), Variant("x"));
        description = Err().description;
    });
    EXPECT_EQ(missing.error, errors::FileFailed);
    EXPECT_EQ(description, "文件夹“news”不存在");
    EXPECT_FALSE(fs::exists(files() + "/news"));
}

TEST_F(FilesTest, FileExistsTellsAMissingNameFromAFile)
{
    writeFile(files() + "/there.html", "x");
    fs::create_directories(files() + "/sub");
    writeFile(files() + "/sub/deep.txt", "x");
    // "THERE.html" is missing because names are matched by case. A folder that does not exist
    // gives False without an error.
    const std::pair<const char*, bool> cases[] = {
        {"there.html", true},    {"sub/deep.txt", true},         {"THERE.html", false},
        {"missing.html", false}, {"nofolder/there.html", false},
    };
    for (const auto& [path, there] : cases) {
        SCOPED_TRACE(path);
        Variant found;
        const PageResult r =
            page([&found, path = path](PageContext&, wjdll& w) { found = w.FileExists(Variant(path)); });
        EXPECT_EQ(found, Variant(there));
        EXPECT_EQ(r.error, 0);
    }
}

} // namespace
} // namespace wjweb::test

namespace wjweb::test {
namespace {

// A writer killed at any moment leaves the old content or the new one, never a mix or a stump.
TEST(SiteFilesKillTest, AKilledWriteLeavesTheOldFileOrTheNewOne)
{
    TempFolder folder;
    const std::string file = folder.file("page.html");
    // 4 MiB of a single letter each: large enough that a kill can fall inside a write, and of
    // equal size, so a mix shows in the content even where the length is right.
    const std::string oldContent(4 << 20, 'o');
    const std::string newContent(4 << 20, 'n');
    writeFile(file, oldContent);
    const SiteFiles files(folder.path(), {".html"}, folder.file("site.db"));
    // The delay before the kill grows from 1 ms in round 0 to 1000 + 23 * 1500 = 35500
    // microseconds in the last, so the kills fall at different points of the writes. A round
    // starts from whichever content the one before left.
    for (int round = 0; round < 24; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must not leave this loop, or it would go on running the test as a second
            // copy; SIGKILL ends it without any cleanup of its own.
            for (;;) {
                files.write("page.html", newContent);
                files.write("page.html", oldContent);
            }
        }
        ::usleep(static_cast<useconds_t>(1000 + round * 1500));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Read after waitpid, when the child is gone and can't replace the file any more.
        const std::string now = readFile(file);
        ASSERT_TRUE(now == oldContent || now == newContent) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
} // namespace wjweb::test
