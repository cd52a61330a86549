/*
 * Writes, deletes and looks up files below one configured folder by relative path. write(),
 * remove() and find() each start with resolve(), which checks the path as text, then the real
 * folders on disk, and hands back the parent folder as an open descriptor plus the last name. The
 * callers work relative to that descriptor, so renaming the folder after it was opened does not
 * lead them elsewhere.
 */
#include "sitefiles.h"

#include "sitetext.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wjweb {

namespace {

using Problem = FileOutcome::Problem;

FileOutcome refused(Problem problem, std::string why)
{
    return {FileOutcome::Refused, std::move(why), problem};
}

// Reads errno, so it has to be called before anything else can change it.
FileOutcome failed(std::string what)
{
    return {FileOutcome::Failed, what + ": " + std::strerror(errno), Problem::System};
}

FileOutcome done()
{
    return {FileOutcome::Done, {}, Problem::None};
}

// write() may take fewer bytes than offered, so the rest is offered again: of 10 bytes with 4
// taken, 6 remain. An interrupted call is repeated, and empty input succeeds without a call.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Closes the resolved folder on each return path of the method holding it.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// On failure errno stays as realpath() set it; resolve() reads it to tell a missing folder from
// other trouble.
std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The prefix alone would let "/files2/a" pass for the folder "/files", so a slash must follow it.
// "/" already ends in one. Both arguments must be real paths, since ".." and symlinks are not
// looked at here.
bool isInsideFolder(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}

SiteFiles::SiteFiles(std::string folder, std::vector<std::string> extensions, std::string siteDatabase)
    : m_folder(std::move(folder))
    , m_extensions(std::move(extensions))
    , m_siteDatabase(std::move(siteDatabase))
{
    // resolve() lowers the file's extension before the lookup, so ".JPG" given here matches
    // "a.jpg" and "A.JPG". Entries carry their dot.
    for (auto& e : m_extensions)
        e = text::lowerAscii(e);
}

// Touches the disk only after the text has passed. Done with target.dir at -1 means that the
// parent folder does not exist; with any other value the caller owns the descriptor and must close
// it. A refusal or failure leaves none open.
FileOutcome SiteFiles::resolve(std::string_view path, Target& target) const
{
    if (m_folder.empty())
        return refused(Problem::NoFilesFolder, "no files folder is configured");
    if (path.empty())
        return refused(Problem::NoName, "an empty path");
    // Without the cast, the bytes of UTF-8 names from 0x80 up would be negative where char is
    // signed and count as control characters.
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return refused(Problem::BadName, "a control character in the path");
    if (path.front() == '/')
        return refused(Problem::Outside, "an absolute path");
    if (path.find('\\') != std::string_view::npos)
        return refused(Problem::BadName, "a backslash in the path");
    std::vector<std::string_view> segments;
    // Empty segments are dropped, so "a//b.jpg" gives "a" and "b.jpg". The last segment ends at
    // the path's size, and start then becomes size + 1, which ends the loop.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty()) {
            if (segment.front() == '.')
                return segment == ".." ? refused(Problem::Outside, "\"..\" in the path")
                                       : refused(Problem::BadName, "a segment starting with \".\"");
            segments.push_back(segment);
        }
        start = end + 1;
    }
    if (segments.empty())
        return refused(Problem::NoName, "no file name");
    const std::string name(segments.back());
    // The last dot decides: "a.jpg.txt" has the extension ".txt".
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : text::lowerAscii(name.substr(dot));
    if (std::find(m_extensions.begin(), m_extensions.end(), extension) == m_extensions.end())
        return refused(Problem::Extension, "the extension is not allowed");

    const std::string root = realPath(m_folder);
    // A folder set but missing or unreadable: a system failure, its reason in the log.
    if (root.empty())
        return failed("the files folder " + m_folder);
    std::string parent = root;
    // All segments but the last: "a/b/c.jpg" gives the root plus "/a/b", a bare name the root
    // itself.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        parent += '/';
        parent += segments[i];
    }
    // Follows the symlinks among the folders, so one leading out shows in the real path and is
    // refused below.
    const std::string realParent = realPath(parent);
    if (realParent.empty()) {
        // A missing folder is left to the caller: write() fails on it, remove() and find() take it
        // as no such file.
        if (errno != ENOENT && errno != ENOTDIR)
            return failed("the file's folder");
        target.name = name; // no such folder: target.dir stays -1
        return done();
    }
    if (!isInsideFolder(realParent, root))
        return refused(Problem::Outside, "the folder lies outside the files folder");

    const int dir = ::open(realParent.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (dir < 0)
        return failed("the file's folder");
    struct stat st{};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            ::close(dir);
            return refused(Problem::SymbolicLink, "the name is a symbolic link");
        }
        // Compared by device and inode, not by name, so a hard link to the database under another
        // name is refused as well.
        struct stat db{};
        if (!m_siteDatabase.empty() && ::stat(m_siteDatabase.c_str(), &db) == 0 && db.st_dev == st.st_dev &&
            db.st_ino == st.st_ino) {
            ::close(dir);
            return refused(Problem::SiteDatabase, "the site database");
        }
    }
    target.dir = dir;
    target.name = name;
    return done();
}

FileOutcome SiteFiles::write(std::string_view relativePath, std::string_view bytes) const
{
    Target target;
    FileOutcome outcome = resolve(relativePath, target);
    if (outcome.kind != FileOutcome::Done)
        return outcome;
    if (target.dir < 0)
        return {FileOutcome::Failed, "the file's folder does not exist", Problem::FolderMissing};
    const Fd dir{target.dir};

    unsigned char random[12];
    text::sodiumReady();
    randombytes_buf(random, sizeof random);
    // 12 bytes make 24 hex digits, plus one place for the NUL.
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    // A dot-file, never served, never taken for a page while it is written; of a fixed length, so a
    // name that fits the file system fits its temporary file too.
    const std::string temp = ".wjtmp-" + std::string(hex);

    // A new file gets 0644; an existing one passes its permission bits on to its replacement.
    mode_t mode = 0644;
    struct stat old{};
    if (::fstatat(dir.fd, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0)
        mode = old.st_mode & 07777;
    // O_EXCL fails rather than opening a file already there. 0600 keeps the unfinished file to its
    // owner until fchmod() sets the final mode, which the umask does not affect.
    const int fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed("creating the file");
    // fsync() comes before the rename, so a crash cannot leave the target's name on content that
    // never reached the disk.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close() may overwrite errno, and the message needs the error of the step before it.
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::renameat(dir.fd, temp.c_str(), dir.fd, target.name.c_str()) == 0) {
        ::fsync(dir.fd);
        return done();
    }
    if (!ok)
        errno = savedErrno;
    // Built before unlinkat(), which could change errno too.
    FileOutcome result = failed("writing the file");
    ::unlinkat(dir.fd, temp.c_str(), 0);
    return result;
}

FileOutcome SiteFiles::remove(std::string_view relativePath) const
{
    Target target;
    FileOutcome outcome = resolve(relativePath, target);
    if (outcome.kind != FileOutcome::Done || target.dir < 0) // a missing folder holds nothing to delete
        return outcome;
    const Fd dir{target.dir};
    // Without AT_REMOVEDIR this deletes no folder: one named "a.jpg" gives a failure.
    if (::unlinkat(dir.fd, target.name.c_str(), 0) != 0 && errno != ENOENT)
        return failed("deleting the file");
    return done();
}

FileOutcome SiteFiles::find(std::string_view relativePath, bool& exists) const
{
    exists = false;
    Target target;
    FileOutcome outcome = resolve(relativePath, target);
    if (outcome.kind != FileOutcome::Done || target.dir < 0)
        return outcome;
    const Fd dir{target.dir};
    struct stat st
    {
    };
    if (::fstatat(dir.fd, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a regular file counts: a folder named "a.jpg" gives Done with exists at false.
        exists = S_ISREG(st.st_mode);
    } else if (errno != ENOENT) {
        return failed("looking for the file");
    }
    return done();
}

} // namespace wjweb
