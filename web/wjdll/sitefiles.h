#pragma once

#include "export.h"
#include "variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace wjweb {

struct FileOutcome
{
    enum Kind
    {
        Done,
        Refused, // the path breaks a rule: nothing was touched
        Failed,  // the file system said no
    };
    // What was wrong, for the administrator's message; `reason` has the details for the log.
    enum class Problem
    {
        None,
        NoFilesFolder, // none is configured
        NoName,
        BadName, // a control character, a backslash, a segment starting with "."
        Outside, // an absolute path, "..", a folder leading out of the files folder
        Extension,
        SymbolicLink,
        SiteDatabase,
        FolderMissing,
        System, // the file system's own refusal
    };
    Kind kind = Failed;
    std::string reason;
    Problem problem = Problem::System;
};

// The real path (symlinks resolved) of an existing file or folder; "" when there is none.
WJDLL_EXPORT std::string realPath(const std::string& path);
// Whether a real path is a real folder or lies below it.
WJDLL_EXPORT bool isInsideFolder(const std::string& path, const std::string& folder);

// The files a page may write or delete: paths relative to one folder, with an allowed extension,
// never leaving the folder (after symlinks), never a symlink itself, never a dot-file or the site
// database. A write replaces the file whole (temporary file and rename), so a kill leaves the old
// content or the new one.
class WJDLL_EXPORT SiteFiles : public VariantObject
{
public:
    SiteFiles(std::string folder, std::vector<std::string> extensions, std::string siteDatabase);

    FileOutcome write(std::string_view relativePath, std::string_view bytes) const;
    // A missing file is no failure: there is nothing to delete.
    FileOutcome remove(std::string_view relativePath) const;
    // Done with `exists` telling whether the file is there, or the refusal of the name.
    FileOutcome find(std::string_view relativePath, bool& exists) const;

private:
    struct Target
    {
        int dir = -1;       // the parent folder, opened
        std::string name;   // the last segment
    };
    FileOutcome resolve(std::string_view relativePath, Target& target) const;

    std::string m_folder;
    std::vector<std::string> m_extensions;
    std::string m_siteDatabase;
};

} // namespace wjweb
