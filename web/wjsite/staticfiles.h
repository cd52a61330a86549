#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace wjweb::host {

// The document root's plain files, for GET and HEAD. Refused (and answered 404 like a missing file):
// a path with "..", NUL or a segment starting with "." (dot-files and dot-folders), a file whose real
// path leaves the root (a symlink leading out), the site database, and the kinds that are never
// content (.asa, .asp, .db, .ini, .mdb).
class StaticFiles
{
public:
    StaticFiles(const std::string& documentRoot, std::string siteDatabase);

    // The file to send for a percent-decoded request path, or nullopt.
    std::optional<std::string> resolve(std::string_view path) const;
    // Answers the request with the file; false when there is none to send.
    bool serve(const httplib::Request& request, httplib::Response& response) const;

private:
    std::string m_root; // real path
    std::string m_siteDatabase;
};

} // namespace wjweb::host
