#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wjweb::host {

// The document root's plain files, for GET and HEAD. Refused (and answered 404 like a missing file):
// a path with "..", NUL or a segment starting with "." (dot-files and dot-folders), a file whose real
// path leaves the root (a symlink leading out), the site database, and the kinds that are never
// content (.asa, .asp, .db, .ini, .mdb).
class StaticFiles
{
public:
    // `filesFolder` is where MakeFile writes: its text files are CP936 and go out as GBK.
    StaticFiles(const std::string& documentRoot, std::string siteDatabase, const std::string& filesFolder = {});

    // An open file, closed with the object unless taken.
    struct File
    {
        File() = default;
        File(File&& other) noexcept;
        File& operator=(File&&) = delete;
        ~File();
        int take();

        int fd = -1;
        unsigned long long size = 0;
        std::string contentType;
    };

    // The file to send for a percent-decoded request path, or nullopt.
    std::optional<std::string> resolve(std::string_view path) const;
    // The file opened for sending, or nullopt when there is none.
    std::optional<File> open(std::string_view path) const;
    // A regular file by its own path, outside the rules of the document root.
    static std::optional<File> openFile(const std::string& path, std::string contentType);

private:
    std::string m_root; // real path
    std::string m_siteDatabase;
    std::string m_filesFolder; // real path, or ""
};

} // namespace wjweb::host
