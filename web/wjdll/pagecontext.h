#pragma once

#include "export.h"
#include "sitedatabase.h"
#include "variant.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wjweb {

// Keys of the page objects (session keys, request items, server variables) ignore letter case.
struct CaseLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
WJDLL_EXPORT bool equalsNoCase(std::string_view a, std::string_view b);

struct MailSettings
{
    std::string url;      // smtp://host:port or smtps://host:port
    std::string user;
    std::string password;
    std::string sender;   // From of every mail and the account of SendMail1
    bool configured() const { return !url.empty() && !user.empty() && !password.empty() && !sender.empty(); }
};

// What the component reads of the host's configuration.
struct SiteSettings
{
    std::string siteDatabase;            // the SQLite file, outside the document root
    std::string defaultDomain;           // "zwzurl" and the www address of ery
    std::string filesFolder;             // MakeFile/DeleteFile work below it; empty: none
    std::vector<std::string> fileExtensions{".htm", ".html", ".txt"};
    MailSettings mail;
    bool originatingIp = true;           // SendMail1's "Originating-IP" header
};

// Thrown by Response::End: nothing of the handler runs after it; the host catches it.
struct ResponseEnded
{
};

class WJDLL_EXPORT Request
{
public:
    // Server variables by name ("HTTP_HOST", "REMOTE_ADDR"); "" when not there.
    std::string ServerVariables(std::string_view name) const;
    // An item by key: from the query string, else from the form; "" when in neither.
    std::string operator()(std::string_view key) const;
    std::string QueryString(std::string_view key) const;
    std::string Form(std::string_view key) const;

    void setServerVariable(std::string name, std::string value);
    // Takes "a=1&b=%E4%B8%AD+x" apart (percent-decoding, "+" as a blank).
    void setQueryString(std::string_view encoded);
    void setForm(std::string_view encoded);
    void addFormItem(std::string name, std::string value);

private:
    std::map<std::string, std::string, CaseLess> m_serverVariables;
    std::multimap<std::string, std::string, CaseLess> m_query;
    std::multimap<std::string, std::string, CaseLess> m_form;
};

class WJDLL_EXPORT Response
{
public:
    void Write(std::string_view text) { m_body.append(text); }
    // A header of the page's own; one holding a line break is dropped (it would start a header of its own).
    void AddHeader(std::string_view name, std::string_view value);
    const std::vector<std::pair<std::string, std::string>>& headers() const { return m_headers; }
    // 302 to the URL, then the end, as the old server's Redirect did.
    [[noreturn]] void Redirect(std::string_view url);
    [[noreturn]] void End();
    // Drops whatever was answered so far, headers and status too: the host answers in its place.
    void reset() { *this = Response(); }

    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    const std::string& location() const { return m_location; }
    const std::string& body() const { return m_body; }
    const std::string& contentType() const { return m_contentType; }
    void setContentType(std::string type) { m_contentType = std::move(type); }
    bool ended() const { return m_ended; }

private:
    int m_status = 200;
    std::string m_location;
    std::string m_body;
    std::string m_contentType = "text/html; charset=UTF-8";
    std::vector<std::pair<std::string, std::string>> m_headers;
    bool m_ended = false;
};

// One visitor's values. Abandon takes effect when the page is done: the values stay readable until then.
class WJDLL_EXPORT Session
{
public:
    Variant get(std::string_view key) const;
    void set(std::string_view key, Variant value);
    bool contains(std::string_view key) const;
    std::size_t size() const { return m_values.size(); }
    void Abandon() { m_abandoned = true; }
    bool abandoned() const { return m_abandoned; }

private:
    std::map<std::string, Variant, CaseLess> m_values;
    bool m_abandoned = false;
};

// Values shared by every page of the site, for the life of the host.
class WJDLL_EXPORT Application
{
public:
    Variant get(std::string_view key) const;
    void set(std::string_view key, Variant value);
    // Changes one value under the lock (a counter without lost updates).
    Variant update(std::string_view key, const std::function<Variant(const Variant&)>& change);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Variant, CaseLess> m_values;
};

class PageContext;

class WJDLL_EXPORT Server
{
public:
    explicit Server(PageContext& context) : m_context(context) {}
    // Virtual path → file path under the configured roots; nullopt for a path that would leave its
    // root ("..") or has no root.
    std::optional<std::string> MapPath(std::string_view virtualPath) const;
    void addRoot(std::string virtualPrefix, std::string folder);
    // The host's object factory: "wj.wjdll" (any letter case) is the one creatable class; the
    // object is given the page (OnStartPage) and released with it (OnEndPage). Nothing otherwise.
    Variant::Object CreateObject(std::string_view progId);

private:
    friend class PageContext;
    PageContext& m_context;
    std::vector<std::pair<std::string, std::string>> m_roots;
    std::vector<Variant::Object> m_created;
};

// The page objects of one request, in place of the web server's scripting context, with what the
// component needs besides: the request's one connection to the site database, the host's
// configuration and its log.
class WJDLL_EXPORT PageContext
{
public:
    using LogSink = std::function<void(std::string_view)>;

    PageContext(const SiteSettings& settings, Session& session, Application& application, LogSink log = {});
    ~PageContext();
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

    Request request;
    Response response;
    Session& session;
    Server server;
    Application& application;

    const SiteSettings& settings() const { return m_settings; }
    void log(std::string_view text) const;

    // The request's connection: nullptr until openDatabase, and once the site database is
    // unavailable to the page (below); a second open replaces the first. It is the thread's kept
    // connection when that is free and still on the file the path names; it is used and closed on
    // the thread that opened it.
    SiteDatabase* database() const { return databaseUnavailable() ? nullptr : m_database; }
    bool openDatabase(std::string& error);
    void closeDatabase();
    // The page could not open the site database (missing, unreadable, locked), or a read of it found
    // it locked by another program past the wait: the site cannot be reached now. The page waits on
    // it no more: from then on it has no connection, and an open fails at once.
    bool databaseUnavailable() const { return !m_unavailable.empty() || (m_database && m_database->metLock()); }

    // Runs a page: its ResponseEnded is the normal end; objects it created get OnEndPage.
    void run(const std::function<void(PageContext&)>& page);

private:
    // The thread's kept connection, or one of the page's own.
    bool connect(std::string& error);

    const SiteSettings& m_settings;
    LogSink m_log;
    SiteDatabase* m_database = nullptr;
    std::unique_ptr<SiteDatabase> m_ownDatabase; // when the thread's kept one was taken by another page
    std::string m_unavailable;                   // why the site database is unavailable to the page
};

} // namespace wjweb
