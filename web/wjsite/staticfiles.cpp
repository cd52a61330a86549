#include "staticfiles.h"

#include "wjdll/sitefiles.h"
#include "wjdll/sitetext.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace wjweb::host {

namespace {

const char* contentType(const std::string& name)
{
    static constexpr std::pair<std::string_view, const char*> types[] = {
        {".html", "text/html; charset=UTF-8"}, {".htm", "text/html; charset=UTF-8"}, {".css", "text/css"},
        {".js", "text/javascript"},            {".txt", "text/plain; charset=UTF-8"}, {".png", "image/png"},
        {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},               {".gif", "image/gif"},
        {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},              {".pdf", "application/pdf"},
        {".zip", "application/zip"},           {".json", "application/json"},
    };
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : text::lowerAscii(name.substr(dot));
    for (const auto& [e, type] : types) {
        if (e == ext)
            return type;
    }
    return "application/octet-stream";
}

} // namespace

StaticFiles::StaticFiles(const std::string& documentRoot, std::string siteDatabase)
    : m_root(realPath(documentRoot))
    , m_siteDatabase(std::move(siteDatabase))
{
}

std::optional<std::string> StaticFiles::resolve(std::string_view path) const
{
    if (m_root.empty() || path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string relative;
    for (size_t start = 1; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (!segment.empty()) {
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
    struct stat db{};
    if (::stat(m_siteDatabase.c_str(), &db) == 0 && db.st_dev == st.st_dev && db.st_ino == st.st_ino)
        return std::nullopt;
    return real;
}

bool StaticFiles::serve(const httplib::Request& request, httplib::Response& response) const
{
    const auto file = resolve(request.path);
    if (!file)
        return false;
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    auto handle = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content_provider(
        static_cast<size_t>(st.st_size), contentType(*file),
        [handle](size_t offset, size_t length, httplib::DataSink& sink) {
            char buf[64 * 1024];
            const size_t want = std::min(length, sizeof buf);
            const ssize_t n = ::pread(*handle, buf, want, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            return sink.write(buf, static_cast<size_t>(n));
        });
    return true;
}

} // namespace wjweb::host
