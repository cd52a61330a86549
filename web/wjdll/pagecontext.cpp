/*
 * Carries one page request: it parses the request's items, collects the answer, holds session and
 * application values, maps virtual paths and manages the page's connection to the site database.
 * PageContext ties these together: run calls the page, absorbs the ResponseEnded that End and
 * Redirect throw, then ends the objects CreateObject made. openDatabase borrows the thread's kept
 * connection or opens one of the page's own, and closeDatabase has to run on the same thread to
 * hand the kept one back. Application guards its map with a mutex, while Session and the request's
 * maps carry no lock.
 */
#include "pagecontext.h"

#include "sitedatabase.h"
#include "wjdll.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace wjweb {

namespace {

// tolower is undefined for a negative char, so bytes from 0x80 up pass through unsigned char
// first.
char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Yields 0 to 15, or -1 for anything else, by which percentDecode recognises a malformed escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes in a single pass, so a decoded character is not looked at again: "%2541" gives "%41". An
// incomplete or malformed escape, as in "100%" or "%zz", stays as it is.
std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits at "&" and the first "=" before decoding, so an encoded "%26" or "%3D" stays part of its
// value. "a=1&&b" gives a with "1" and b with an empty value; the empty pair between them is
// skipped.
void parseEncoded(std::string_view encoded, std::multimap<std::string, std::string, CaseLess>& into)
{
    while (!encoded.empty()) {
        const size_t amp = encoded.find('&');
        const std::string_view pair = encoded.substr(0, amp);
        encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        into.emplace(percentDecode(pair.substr(0, eq)),
                     eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1)));
    }
}

std::string first(const std::multimap<std::string, std::string, CaseLess>& items, std::string_view key)
{
    const auto it = items.find(key);
    return it == items.end() ? std::string() : it->second;
}

// What tells the file a connection was opened on from another put at its path, or from itself written
// by other means than SQLite's (which SQLite's own change counter would not show).
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanos = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// Each thread keeps its connection from one page to the next: opening the file and reading its
// schema cost a page several times its own work, and serialised the threads on SQLite's allocator.
struct KeptConnection
{
    std::unique_ptr<SiteDatabase> database;
    std::string path;
    FileStamp stamp;
    // Set while a page of this thread uses the connection; a second page alive at the same time
    // then opens its own.
    bool lent = false;
};

KeptConnection& keptConnection()
{
    thread_local KeptConnection kept;
    return kept;
}

} // namespace

// Compares the lowercased characters, so "Name" and "NAME" are one key to the maps, in agreement
// with equalsNoCase.
bool CaseLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

std::string Request::ServerVariables(std::string_view name) const
{
    const auto it = m_serverVariables.find(name);
    return it == m_serverVariables.end() ? std::string() : it->second;
}

// A key present in the query string hides the form's even when its value is empty: with "a=" in
// the query and "a=1" in the form the result is "".
std::string Request::operator()(std::string_view key) const
{
    if (m_query.find(key) != m_query.end())
        return first(m_query, key);
    return first(m_form, key);
}

std::string Request::QueryString(std::string_view key) const
{
    return first(m_query, key);
}

std::string Request::Form(std::string_view key) const
{
    return first(m_form, key);
}

void Request::setServerVariable(std::string name, std::string value)
{
    m_serverVariables[std::move(name)] = std::move(value);
}

void Request::setQueryString(std::string_view encoded)
{
    m_query.clear();
    parseEncoded(encoded, m_query);
}

void Request::setForm(std::string_view encoded)
{
    m_form.clear();
    parseEncoded(encoded, m_form);
}

void Request::addFormItem(std::string name, std::string value)
{
    m_form.emplace(std::move(name), std::move(value));
}

void Response::AddHeader(std::string_view name, std::string_view value)
{
    // The explicit length 3 puts the NUL into the search set; without it the view would end before
    // the NUL.
    const auto breaks = [](std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; };
    if (name.empty() || breaks(name) || breaks(value) || name.find(':') != std::string_view::npos)
        return;
    m_headers.emplace_back(name, value);
}

void Response::Redirect(std::string_view url)
{
    // The URL becomes a header line: a line break, a blank or a byte outside ASCII is sent encoded,
    // so a value from outside cannot add headers of its own.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string location;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // "%" itself passes unchanged, so an already encoded URL is not encoded twice. A line
        // feed, 0x0A, becomes "%0A" from hex[0] and hex[10].
        if (u <= 0x20 || u >= 0x7F) {
            location += '%';
            location += hex[u >> 4];
            location += hex[u & 15];
        } else {
            location += c;
        }
    }
    // Status and location are set before End, because its throw leaves this function.
    m_status = 302;
    m_location = std::move(location);
    End();
}

void Response::End()
{
    m_ended = true;
    throw ResponseEnded{};
}

Variant Session::get(std::string_view key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? Variant() : it->second;
}

void Session::set(std::string_view key, Variant value)
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

bool Session::contains(std::string_view key) const
{
    return m_values.find(key) != m_values.end();
}

Variant Application::get(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? Variant() : it->second;
}

void Application::set(std::string_view key, Variant value)
{
    std::lock_guard lock(m_mutex);
    m_values.insert_or_assign(std::string(key), std::move(value));
}

// Reading, changing and storing happen under one lock, and a missing key starts as an empty
// Variant. The mutex is not recursive, so the callback must not call get, set or update of the
// same object.
Variant Application::update(std::string_view key, const std::function<Variant(const Variant&)>& change)
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        it = m_values.emplace(std::string(key), Variant()).first;
    it->second = change(it->second);
    return it->second;
}

std::optional<std::string> Server::MapPath(std::string_view virtualPath) const
{
    std::string path(virtualPath);
    // Done before the segment check, so that ".." between backslashes is found as well.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    size_t start = 1;
    // Compares whole segments: "/a/../b" is refused, while "/a..b" passes.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return std::nullopt;
        start = end + 1;
    }
    // The longest prefix that names a root wins.
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& root : m_roots) {
        const std::string& prefix = root.first;
        // The prefix has to end at a segment border: "/files" matches "/Files/x" but not
        // "/filesold".
        const bool matches = prefix == "/" || (equalsNoCase(std::string_view(path).substr(0, prefix.size()), prefix) &&
                                               (path.size() == prefix.size() || path[prefix.size()] == '/'));
        if (matches && (!best || prefix.size() > best->first.size()))
            best = &root;
    }
    if (!best)
        return std::nullopt;
    // With "/files" on "/srv/data", "/Files/x.txt" leaves "/x.txt" and gives "/srv/data/x.txt".
    // The root "/" keeps the whole path, since its slash is also the one that joins folder and
    // rest.
    const std::string rest = best->first == "/" ? path : path.substr(best->first.size());
    std::string folder = best->second;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return rest == "/" ? folder : folder + rest;
}

// Brings the prefix into the form MapPath compares with: "files/" is stored as "/files".
void Server::addRoot(std::string virtualPrefix, std::string folder)
{
    while (virtualPrefix.size() > 1 && virtualPrefix.back() == '/')
        virtualPrefix.pop_back();
    if (virtualPrefix.empty() || virtualPrefix.front() != '/')
        virtualPrefix.insert(virtualPrefix.begin(), '/');
    m_roots.emplace_back(std::move(virtualPrefix), std::move(folder));
}

Variant::Object Server::CreateObject(std::string_view progId)
{
    if (!equalsNoCase(progId, wjdll::ProgId))
        return nullptr;
    auto object = std::make_shared<wjdll>();
    object->OnStartPage(m_context);
    // The shared ownership keeps the object alive until OnEndPage, even if the page lets go of it
    // earlier.
    m_created.push_back(object);
    return object;
}

// Settings, session and application are held by reference and have to outlive the context.
PageContext::PageContext(const SiteSettings& settings, Session& session_, Application& application_, LogSink log)
    : session(session_)
    , server(*this)
    , application(application_)
    , m_settings(settings)
    , m_log(std::move(log))
{
}

// Objects still listed are those run did not end, for instance because another exception left it.
// The database is closed only after their OnEndPage.
PageContext::~PageContext()
{
    for (const auto& object : server.m_created)
        static_cast<wjdll&>(*object).OnEndPage();
    server.m_created.clear();
    closeDatabase();
}

void PageContext::log(std::string_view text) const
{
    if (m_log)
        m_log(text);
}

bool PageContext::openDatabase(std::string& error)
{
    // Closing first can itself record a lock the old connection met; no new open is tried then.
    closeDatabase();
    // An empty m_unavailable means available, so a failure without a message gets a default text.
    if (m_unavailable.empty() && !connect(error))
        m_unavailable = error.empty() ? "the site database could not be opened" : error;
    if (m_unavailable.empty())
        return true;
    error = m_unavailable;
    return false;
}

bool PageContext::connect(std::string& error)
{
    const std::string& path = m_settings.siteDatabase;
    KeptConnection& kept = keptConnection();
    // Taken before the open: a file put in its place meanwhile shows as a change the next time.
    const std::optional<FileStamp> stamp = kept.lent ? std::nullopt : stampOf(path);
    if (!stamp) {
        // Another page of this thread has the kept one (or the path names nothing): one of its own.
        m_ownDatabase = SiteDatabase::open(path, error);
        m_database = m_ownDatabase.get();
        // The kept connection is free but its path can't be examined, so it is dropped; a lent one
        // belongs to another page and is left alone.
        if (!kept.lent)
            kept.database.reset();
        return m_database != nullptr;
    }
    // The stamp is the one taken at opening and is not renewed on return, so a later difference in
    // device, inode, size or modification time leads to a new open.
    if (!kept.database || kept.path != path || kept.stamp != *stamp) {
        kept.database.reset();
        kept.database = SiteDatabase::open(path, error);
        if (!kept.database)
            return false;
        kept.path = path;
        kept.stamp = *stamp;
    }
    kept.lent = true;
    m_database = kept.database.get();
    return true;
}

void PageContext::closeDatabase()
{
    // Asked before the resets below, since the connection that knows of the lock may be destroyed
    // there. The recorded reason outlives it and makes later opens fail.
    if (m_database && m_database->metLock())
        m_unavailable = "another program held the site database's lock past the wait";
    if (m_ownDatabase) {
        m_ownDatabase.reset();
    } else if (m_database) {
        KeptConnection& kept = keptConnection();
        if (kept.database.get() == m_database) {
            kept.lent = false;
            // A page that left a transaction open, a statement unfinished or met a failure hands
            // on nothing of it: the next page opens anew.
            if (!kept.database->reusable())
                kept.database.reset();
        }
    }
    m_database = nullptr;
}

// Other exceptions than ResponseEnded pass to the caller and skip the ending below, which is then
// left to the destructor. Clearing the list keeps the destructor from ending an object twice.
void PageContext::run(const std::function<void(PageContext&)>& page)
{
    try {
        page(*this);
    } catch (const ResponseEnded&) {
    }
    for (const auto& object : server.m_created)
        static_cast<wjdll&>(*object).OnEndPage();
    server.m_created.clear();
}

} // namespace wjweb
