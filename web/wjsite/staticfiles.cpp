/*
 * Turns a request path into an open descriptor with its size and content type. A path first passes
 * textual checks in resolve(), then checks on the real file, and only the resolved path is opened.
 * The returned File owns its descriptor until take() hands it over. The object's paths are set in
 * the constructor and only read afterwards.
 */
#include "staticfiles.h"

#include "wjdll/sitefiles.h"
#include "wjdll/sitetext.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace wjweb::host {

namespace {

const char* contentType(const std::string& name, bool generated)
{
    // MakeFile writes the files folder in CP936: served as UTF-8 every Chinese page would be mojibake.
    static constexpr std::pair<std::string_view, const char*> generatedTypes[] = {
        {".html", "text/html; charset=GBK"}, {".htm", "text/html; charset=GBK"}, {".txt", "text/plain; charset=GBK"}};
    static constexpr std::pair<std::string_view, const char*> types[] = {
        {".html", "text/html; charset=UTF-8"}, {".htm", "text/html; charset=UTF-8"}, {".css", "text/css"},
        {".js", "text/javascript"},            {".txt", "text/plain; charset=UTF-8"}, {".png", "image/png"},
        {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},               {".gif", "image/gif"},
        {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},              {".pdf", "application/pdf"},
        {".zip", "application/zip"},           {".json", "application/json"},
    };
    // The name may be a full path, so the last dot can sit in a folder: "/a.b/readme" gives
    // ".b/readme", which matches no entry and falls to the default type.
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : text::lowerAscii(name.substr(dot));
    // Only the text types differ for generated files; a generated .png finds no match here and
    // goes on to the general table.
    if (generated) {
        for (const auto& [e, type] : generatedTypes) {
            if (e == ext)
                return type;
        }
    }
    for (const auto& [e, type] : types) {
        if (e == ext)
            return type;
    }
    return "application/octet-stream";
}

} // namespace

// Both folders are resolved once here, so they compare with the real paths resolve() returns. An
// empty m_root makes resolve() refuse every path.
StaticFiles::StaticFiles(const std::string& documentRoot, std::string siteDatabase, const std::string& filesFolder)
    : m_root(realPath(documentRoot))
    , m_siteDatabase(std::move(siteDatabase))
    , m_filesFolder(filesFolder.empty() ? std::string() : realPath(filesFolder))
{
}

// The source is left with -1, so its destructor does not close the descriptor the new object now
// holds.
StaticFiles::File::File(File&& other) noexcept
    : fd(std::exchange(other.fd, -1))
    , size(other.size)
    , contentType(std::move(other.contentType))
{
}

StaticFiles::File::~File()
{
    if (fd >= 0)
        ::close(fd);
}

// The caller must close what it gets; the destructor then has nothing to close, and a second call
// returns -1.
int StaticFiles::File::take()
{
    return std::exchange(fd, -1);
}

std::optional<std::string> StaticFiles::resolve(std::string_view path) const
{
    if (m_root.empty() || path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string relative;
    // Rebuilds the path without empty segments: "/a//b/" becomes "/a/b". A path of slashes alone
    // leaves nothing and is refused below.
    for (size_t start = 1; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty()) {
            // Covers ".." as well as hidden names, so the joined path never climbs above the root
            // textually.
            if (segment.front() == '.')
                return std::nullopt;
            relative += '/';
            relative += segment;
        }
        start = end + 1;
    }
    if (relative.empty())
        return std::nullopt;
    static constexpr std::string_view never[] = {".asa", ".asp", ".db", ".ini", ".mdb"};
    const std::string lower = text::lowerAscii(relative);
    for (const std::string_view ext : never) {
        if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0)
            return std::nullopt;
    }
    const std::string real = realPath(m_root + relative);
    if (real.empty() || !isInsideFolder(real, m_root))
        return std::nullopt;
    struct stat st{};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Compares device and inode rather than names, so a hard link to the database under another
    // name is refused too.
    struct stat db{};
    if (::stat(m_siteDatabase.c_str(), &db) == 0 && db.st_dev == st.st_dev && db.st_ino == st.st_ino)
        return std::nullopt;
    return real;
}

std::optional<StaticFiles::File> StaticFiles::openFile(const std::string& path, std::string contentType)
{
    // Held by File from the start, so each early return below closes the descriptor.
    File file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        return std::nullopt;
    // Asked of the descriptor, not the path, so type and size belong to the file actually opened,
    // even if the path was replaced meanwhile.
    struct stat st{};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    file.size = static_cast<unsigned long long>(st.st_size);
    file.contentType = std::move(contentType);
    return file;
}

std::optional<StaticFiles::File> StaticFiles::open(std::string_view path) const
{
    const auto real = resolve(path);
    if (!real)
        return std::nullopt;
    return openFile(*real, contentType(*real, !m_filesFolder.empty() && isInsideFolder(*real, m_filesFolder)));
}

} // namespace wjweb::host
