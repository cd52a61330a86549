#include "host.h"

#include "pages.h"

#include "wjdll/errorstate.h"

#include <chrono>
#include <ctime>

namespace wjweb::host {

namespace {

thread_local std::chrono::steady_clock::time_point tRequestStart;

// Control characters and quotes of a path are written escaped: a request cannot forge log lines.
std::string logSafe(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

std::string cookieValue(const httplib::Request& request, std::string_view name)
{
    const size_t count = request.get_header_value_count("Cookie");
    for (size_t n = 0; n < count; ++n) {
        const std::string header = request.get_header_value("Cookie", n);
        for (size_t start = 0; start < header.size();) {
            size_t end = header.find(';', start);
            if (end == std::string::npos)
                end = header.size();
            std::string_view pair = std::string_view(header).substr(start, end - start);
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
                return std::string(pair.substr(name.size() + 1));
            start = end + 1;
        }
    }
    return {};
}

void notFound(httplib::Response& response)
{
    response.status = 404;
    response.set_content("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>404</title>"
                         "</head><body><p>404 找不到该页面。</p></body></html>\n",
                         "text/html; charset=UTF-8");
}

std::string routeKey(std::string_view path)
{
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return std::string(path);
}

} // namespace

SiteHost::SiteHost(HostConfig config)
    : m_config(std::move(config))
    , m_sessions(std::chrono::minutes(m_config.sessionIdleMinutes), m_config.sessionCap)
    , m_static(m_config.documentRoot, m_config.site.siteDatabase)
{
    if (!m_config.requestLog.empty())
        m_requestLog = std::fopen(m_config.requestLog.c_str(), "a");

    const size_t workers = static_cast<size_t>(m_config.workerThreads);
    m_server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    m_server.set_payload_max_length(m_config.bodyLimit);
    m_server.set_read_timeout(m_config.readTimeoutSeconds, 0);
    m_server.set_write_timeout(m_config.writeTimeoutSeconds, 0);
    m_server.set_keep_alive_max_count(m_config.keepAliveRequests);
    m_server.set_keep_alive_timeout(m_config.keepAliveSeconds);
    // The library writes a response's head and body apart: with Nagle's delay each answer on a kept
    // connection would wait for the client's delayed acknowledgement (some 40 ms).
    m_server.set_tcp_nodelay(true);
    m_server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tRequestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_server.set_exception_handler([this](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        logLine("a page failed with an exception");
        response.status = 500;
        response.set_content("500 Internal Server Error\n", "text/plain; charset=UTF-8");
    });
    m_server.set_logger(
        [this](const httplib::Request& request, const httplib::Response& response) { logRequest(request, response); });
}

SiteHost::~SiteHost()
{
    if (m_requestLog)
        std::fclose(m_requestLog);
}

int SiteHost::bind(std::string& error)
{
    const int port = m_config.port == 0 ? m_server.bind_to_any_port(m_config.listenAddress)
                                        : (m_server.bind_to_port(m_config.listenAddress, m_config.port)
                                               ? m_config.port
                                               : -1);
    if (port < 0)
        error = "cannot listen on " + m_config.listenAddress + ":" + std::to_string(m_config.port);
    return port;
}

bool SiteHost::listen()
{
    return m_server.listen_after_bind();
}

void SiteHost::stop()
{
    m_server.stop();
}

void SiteHost::logLine(std::string_view text)
{
    std::lock_guard lock(m_logMutex);
    std::fprintf(stderr, "wjsite: %.*s\n", static_cast<int>(text.size()), text.data());
}

void SiteHost::logRequest(const httplib::Request& request, const httplib::Response& response)
{
    // Method, path without its query, status, time and address: never a cookie, a form value or an id.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    const auto start = tRequestStart;
    tRequestStart = {};
    const long long micros =
        start == std::chrono::steady_clock::time_point{}
            ? -1
            : std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    const std::string method = request.method.empty() ? "-" : logSafe(request.method);
    const std::string path = request.path.empty() ? "-" : logSafe(request.path);
    char duration[32];
    if (micros < 0)
        std::snprintf(duration, sizeof duration, "-");
    else
        std::snprintf(duration, sizeof duration, "%.3fms", static_cast<double>(micros) / 1000.0);
    std::lock_guard lock(m_logMutex);
    std::FILE* out = m_requestLog ? m_requestLog : stderr;
    std::fprintf(out, "%s %s \"%s %s\" %d %s\n", stamp, logSafe(request.remote_addr).c_str(), method.c_str(),
                 path.c_str(), response.status, duration);
    std::fflush(out);
}

void SiteHost::handle(const httplib::Request& request, httplib::Response& response)
{
    const PageHandler page = findPage(routeKey(request.path));
    if (!page) {
        if ((request.method == "GET" || request.method == "HEAD") && m_static.serve(request, response))
            return;
        notFound(response);
        return;
    }

    bool created = false;
    const std::shared_ptr<SessionStore::Entry> entry = m_sessions.acquire(cookieValue(request, CookieName), created);
    std::lock_guard sessionLock(entry->mutex);

    PageContext ctx(m_config.site, entry->session, m_application, [this](std::string_view text) { logLine(text); });
    ctx.server.addRoot("/", m_config.documentRoot);
    Request& r = ctx.request;
    r.setServerVariable("HTTP_HOST", request.get_header_value("Host"));
    r.setServerVariable("REMOTE_ADDR", request.remote_addr);
    r.setServerVariable("REQUEST_METHOD", request.method);
    r.setServerVariable("SCRIPT_NAME", request.path);
    const size_t query = request.target.find('?');
    if (query != std::string::npos)
        r.setQueryString(std::string_view(request.target).substr(query + 1));
    if (request.method == "POST") {
        const std::string type = request.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
            r.setForm(request.body);
        } else if (request.is_multipart_form_data()) {
            for (const auto& [name, item] : request.files) {
                if (item.filename.empty())
                    r.addFormItem(name, item.content);
            }
        }
    }

    PageEnv env{m_config, m_sessions, entry, request.method};
    // The error state belongs to this thread, which served other visitors before: it starts clear.
    Err().clear();
    ctx.run([&env, page](PageContext& c) { page(c, env); });
    Err().clear();

    const Response& out = ctx.response;
    response.status = out.status();
    if (!out.location().empty())
        response.set_header("Location", out.location());
    for (const auto& [name, value] : out.headers())
        response.set_header(name, value);
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Cache-Control", "no-store");
    std::string cookie;
    if (entry->session.abandoned()) {
        m_sessions.remove(*entry);
        cookie = std::string(CookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
    } else if (created || env.renewed) {
        cookie = std::string(CookieName) + "=" + entry->id + "; Path=/; HttpOnly; SameSite=Lax";
    }
    if (!cookie.empty()) {
        if (m_config.behindTls)
            cookie += "; Secure";
        response.set_header("Set-Cookie", cookie);
    }
    response.set_content(out.body(), out.contentType());
}

} // namespace wjweb::host
