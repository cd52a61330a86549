#include "host.h"

#include "addresskey.h"
#include "arrivingbody.h"
#include "attemptlimiter.h"
#include "bodybudget.h"
#include "checkqueue.h"
#include "devicecookies.h"
#include "formdata.h"
#include "pages.h"
#include "progressjudge.h"
#include "sessionstore.h"
#include "staticfiles.h"

#include "wjdll/errorstate.h"
#include "wjdll/pagecontext.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <linux/sockios.h>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace wjweb::host {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Request lines and single header lines keep the bounds the site always had.
constexpr std::size_t kMaxTargetBytes = 8192;
constexpr std::size_t kMaxLineBytes = 8192;
// Connections refused at a limit still get their 503: this many at most at once, the rest are
// closed on arrival. The descriptors they take are set aside when the connection limit is fitted.
constexpr std::size_t kMaxRefusing = 64;
// After a refusal the rest of what the client sends is read and dropped for this long at most, so
// it sees the answer instead of a reset.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;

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

template<class Fields>
std::string cookieValue(const Fields& fields, std::string_view name)
{
    for (auto it = fields.find(http::field::cookie); it != fields.end() && it->name() == http::field::cookie; ++it) {
        const std::string_view header(it->value().data(), it->value().size());
        for (size_t start = 0; start < header.size();) {
            size_t end = header.find(';', start);
            if (end == std::string_view::npos)
                end = header.size();
            std::string_view pair = header.substr(start, end - start);
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
                return std::string(pair.substr(name.size() + 1));
            start = end + 1;
        }
    }
    return {};
}

// The device cookies an earlier version gave, one per account a browser signed in to ("wjdev" and
// twelve hex digits): they count for nothing now and only fill the browser's Cookie line.
template<class Fields>
std::vector<std::string> formerDeviceCookies(const Fields& fields)
{
    constexpr std::string_view prefix = "wjdev";
    constexpr std::size_t digits = 12;
    std::vector<std::string> names;
    for (auto it = fields.find(http::field::cookie); it != fields.end() && it->name() == http::field::cookie; ++it) {
        const std::string_view header(it->value().data(), it->value().size());
        for (size_t start = 0; start < header.size();) {
            const size_t end = std::min(header.find(';', start), header.size());
            std::string_view pair = header.substr(start, end - start);
            start = end + 1;
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            const std::string_view name = pair.substr(0, pair.find('='));
            if (name.size() == prefix.size() + digits && name.substr(0, prefix.size()) == prefix &&
                name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string_view::npos)
                names.emplace_back(name);
        }
    }
    return names;
}

std::string routeKey(std::string_view path)
{
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return std::string(path);
}

std::string_view view(beast::string_view s)
{
    return {s.data(), s.size()};
}

// Bytes held across connections (bodies being read, answers being written) against a ceiling.
class ByteBudget
{
public:
    explicit ByteBudget(std::uint64_t limit) : m_limit(limit) {}
    bool take(std::uint64_t bytes)
    {
        std::uint64_t used = m_used.load();
        do {
            if (bytes > m_limit - std::min(used, m_limit))
                return false;
        } while (!m_used.compare_exchange_weak(used, used + bytes));
        return true;
    }
    void give(std::uint64_t bytes) { m_used -= bytes; }

private:
    const std::uint64_t m_limit;
    std::atomic<std::uint64_t> m_used{0};
};

// The codings of a request's Transfer-Encoding, in order, lower case; empty list items dropped.
template<class Fields>
std::vector<std::string> transferCodings(const Fields& fields)
{
    std::vector<std::string> codings;
    // Every line of the field, wherever it stands among the others.
    for (const auto& field : fields) {
        if (field.name() != http::field::transfer_encoding)
            continue;
        const std::string_view value(field.value().data(), field.value().size());
        for (size_t start = 0; start <= value.size();) {
            const size_t end = std::min(value.find(',', start), value.size());
            std::string_view item = value.substr(start, end - start);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
                item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
                item.remove_suffix(1);
            if (!item.empty()) {
                std::string coding(item);
                for (char& c : coding)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                codings.push_back(std::move(coding));
            }
            start = end + 1;
        }
    }
    return codings;
}

using StringResponse = http::response<http::string_body>;

std::shared_ptr<StringResponse> plainAnswer(http::status status, std::string_view text)
{
    auto res = std::make_shared<StringResponse>(status, 11);
    res->set(http::field::content_type, "text/plain; charset=UTF-8");
    res->set("X-Content-Type-Options", "nosniff");
    res->set("X-Frame-Options", "DENY");
    res->body() = std::string(text);
    return res;
}

std::shared_ptr<StringResponse> notFound()
{
    auto res = std::make_shared<StringResponse>(http::status::not_found, 11);
    res->set(http::field::content_type, "text/html; charset=UTF-8");
    res->set("X-Content-Type-Options", "nosniff");
    res->set("X-Frame-Options", "DENY");
    res->body() = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>404</title>"
                  "<link rel=\"stylesheet\" href=\"/site.css\"></head><body><main><p>404 找不到该页面。</p>"
                  "<p><a href=\"/default.asp\">返回首页</a></p></main></body></html>\n";
    return res;
}

std::shared_ptr<StringResponse> tooLargeHeaders()
{
    auto res = std::make_shared<StringResponse>(http::status::request_header_fields_too_large, 11);
    res->set(http::field::content_type, "text/html; charset=UTF-8");
    res->set("X-Content-Type-Options", "nosniff");
    res->set("X-Frame-Options", "DENY");
    res->set(http::field::cache_control, "no-store");
    res->body() =
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>请求头过大</title>"
        // The site's style sheet would be refused too: the page brings its own.
        "<style>body{margin:0;background:#f3f5f8;color:#1d2733;font:15px/1.6 sans-serif}"
        "main{max-width:760px;margin:32px auto;padding:24px 32px;background:#fff;border:1px solid #d9dee6}"
        "h1{font-size:24px;color:#1b4f8a}.note{padding:8px 12px;background:#fff7e0;border:1px solid #f0d68a}"
        "@media (max-width:600px){main{margin:0;padding:16px;border:0}}</style></head><body><main><h1>请求头过大</h1>"
        "<p>431 您的浏览器这次发给本站的请求头过大，本站无法处理。这多半是浏览器为本站积存的 Cookie 过多。</p>"
        "<p class=\"note\">请清除本站的 Cookie 后重新打开本站：在浏览器的设置中打开“隐私”或“Cookie 和网站数据”，"
        "找到本站的网址并删除它的 Cookie（不必清除其他网站的）。清除后请重新登录；本站会把这个浏览器当作新的浏览器。</p>"
        "<p><a href=\"/default.asp\">返回首页</a></p></main></body></html>\n";
    return res;
}

// A page's answer as its page set it, with the headers every page's answer carries; no body yet.
std::shared_ptr<StringResponse> pageResponse(const Response& out)
{
    auto res = std::make_shared<StringResponse>(static_cast<http::status>(out.status()), 11);
    if (!out.location().empty())
        res->set(http::field::location, out.location());
    for (const auto& [name, value] : out.headers())
        res->set(name, value);
    res->set("X-Content-Type-Options", "nosniff");
    res->set("X-Frame-Options", "DENY");
    res->set(http::field::cache_control, "no-store");
    res->set(http::field::content_type, out.contentType());
    return res;
}

} // namespace

// What a page answered: its page, and for a download the file that goes out as its body; or
// nothing yet, as it waits for its password check's turn.
struct PageAnswer
{
    std::shared_ptr<StringResponse> res;
    std::optional<StaticFiles::File> file;
    bool waiting = false;
};

// One request's page: its first run, or its run again once its password check's turn has come.
struct PageRun
{
    std::shared_ptr<http::request<http::string_body>> request;
    std::shared_ptr<SessionStore::Entry> entry; // the session of the first run, for the run again
    bool created = false;
    CheckQueue::Turn turn;
    std::string carried; // the first run's, for the run again (PageEnv::carried)
    bool inTurn = false; // it holds its session's turn (SessionTurns)
    bool sessionEnded = false; // its session ended while it waited: it goes on under a new one
};

struct SiteHost::Impl
{
    Impl(HostConfig c, std::unique_ptr<DeviceCookies> d);

    void logLine(std::string_view text);
    void logRequest(const std::string& remote, std::string_view method, std::string_view path, unsigned status,
                    Clock::time_point start);
    void fitDescriptorLimit();
    void accept();
    // Runs on a page thread, the run holding its session's turn. `remote` is the visitor's address,
    // `keys` the same as the limits key it; `resume` runs the page again with its check's turn, when
    // it waited for it (a post's; no other page checks a password).
    PageAnswer answerPage(PageRun& run, PageHandler page, const std::string& path, const std::string& remote,
                          const AddressKeys& keys, CheckQueue::Resume resume);
    // The answer to a request whose session has every place taken by requests waiting for it.
    PageAnswer sessionBusyAnswer(const std::string& path, const AddressKeys& keys);
    bool trustedProxy(const std::string& address) const;
    // A connection's room among those of its address (by its key); false when the address has
    // used it up.
    bool enterAddress(const std::string& key, const std::string& address);
    void leaveAddress(const std::string& key);

    HostConfig config;
    SessionStore sessions;
    AttemptLimiter attempts;
    CheckQueue checks;
    std::unique_ptr<DeviceCookies> devices;
    const std::string formKey;
    Application application;
    StaticFiles staticFiles;
    std::FILE* requestLog = nullptr;
    std::mutex logMutex;
    // Connections count themselves down when they go, which may be while the members below are
    // torn down: these come first.
    std::atomic<std::size_t> connections{0};
    std::atomic<std::size_t> refusing{0};
    std::mutex addressMutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    BodyBudget bodies;
    ByteBudget answers;
    std::atomic<bool> stopping{false};
    net::io_context io;
    tcp::acceptor acceptor{io};
    std::optional<net::steady_timer> acceptRetry;
    // Ends the waits for a check that have run out (their visitors are told to come back).
    std::optional<net::steady_timer> checkWaits;
    void expireCheckWaits();
    std::optional<net::thread_pool> pages;
};

namespace {

class Connection : public std::enable_shared_from_this<Connection>
{
public:
    // A connection that `refused` is answered 503 and closed: it came past a limit. `peerKeys` are
    // the peer's address as the limits key it.
    Connection(SiteHost::Impl& host, tcp::socket&& socket, std::string peer, AddressKeys peerKeys, bool refused)
        : m_host(host)
        , m_stream(std::move(socket))
        , m_window(m_stream.get_executor(), host.config.minBytesPerSecond)
        , m_deadline(m_stream.get_executor())
        , m_buffer(host.config.headerBytes + 2 * kMaxLineBytes)
        , m_peer(std::move(peer))
        , m_peerKeys(std::move(peerKeys))
        , m_remote(m_peer)
        , m_remoteKeys(m_peerKeys)
        , m_refused(refused)
    {
        beast::error_code ec;
        m_stream.socket().set_option(tcp::no_delay(true), ec);
        m_stream.socket().set_option(
            net::socket_base::send_buffer_size(static_cast<int>(host.config.sendBufferBytes)), ec);
    }

    ~Connection()
    {
        releaseBody();
        releaseAnswer();
        if (m_refused) {
            --m_host.refusing;
        } else {
            m_host.leaveAddress(m_peerKeys.address);
            --m_host.connections;
        }
    }

    void start()
    {
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if (!self->m_refused)
                return self->readHeader();
            auto res = plainAnswer(http::status::service_unavailable, "503 Service Unavailable\n");
            res->set(http::field::retry_after, "10");
            self->send(res, true);
        });
    }

private:
    const HostConfig& config() const { return m_host.config; }

    // Between two requests of a kept connection: the keep-alive time for the first byte, then the
    // header deadline for the rest.
    void awaitNext()
    {
        if (m_buffer.size() > 0) {
            readHeader();
            return;
        }
        startDeadline(std::chrono::seconds(config().keepAliveSeconds));
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     if (ec == net::error::eof)
                                         return self->sendingEnded();
                                     if (ec)
                                         return self->closeNow();
                                     self->m_buffer.commit(n);
                                     self->readHeader();
                                 });
    }

    void readHeader()
    {
        m_method = "-";
        m_path = "-";
        m_remote = m_peer;
        m_remoteKeys = m_peerKeys;
        m_keepAlive = false;
        m_start = Clock::now();
        m_header.emplace();
        m_header->header_limit(static_cast<std::uint32_t>(config().headerBytes));
        m_header->body_limit(config().bodyLimit);
        startDeadline(std::chrono::seconds(config().headerTimeoutSeconds));
        http::async_read_header(m_stream, m_buffer, *m_header,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    // The header lines' own bounds, for the header block and again for a chunked body's trailer.
    template<class Fields>
    bool fieldsFit(const Fields& fields, std::size_t skip = 0) const
    {
        std::size_t count = 0;
        for (const auto& field : fields) {
            if (++count <= skip)
                continue;
            if (field.name_string().size() + field.value().size() + 2 > kMaxLineBytes)
                return false;
        }
        return count <= config().headerFields;
    }

    // RFC 9112's framing: a body's length is known for sure or the request is not read on.
    template<class Request>
    bool framingRefused(const Request& req)
    {
        // HTTP/1.0 needs no Host, but two are as ambiguous as in HTTP/1.1.
        const auto hosts = req.count(http::field::host);
        if (hosts > 1 || (hosts == 0 && req.version() == 11)) {
            refuse(http::status::bad_request, "400 Bad Request\n");
            return true;
        }
        if (req.find(http::field::transfer_encoding) == req.end())
            return false;
        const std::vector<std::string> codings = transferCodings(req);
        const auto chunked = std::count(codings.begin(), codings.end(), std::string("chunked"));
        if (req.version() != 11 || codings.empty() || codings.back() != "chunked" || chunked != 1) {
            refuse(http::status::bad_request, "400 Bad Request\n");
            return true;
        }
        if (codings.size() > 1) {
            refuse(http::status::not_implemented, "501 Not Implemented\n");
            return true;
        }
        return false;
    }

    void onHeader(beast::error_code ec)
    {
        if (ec == http::error::end_of_stream)
            return sendingEnded();
        // A deadline that passed has closed the socket already: there is nobody to answer.
        if (ec == net::error::operation_aborted || ec == beast::error::timeout || (ec && !m_header->got_some()))
            return closeNow();
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuseHeaders();
        if (ec == http::error::body_limit)
            return refuse(http::status::payload_too_large, "413 Payload Too Large\n");
        if (ec)
            return refuse(http::status::bad_request, "400 Bad Request\n");

        const auto& req = m_header->get();
        m_start = Clock::now();
        m_method = std::string(view(req.method_string()));
        const std::string_view target = view(req.target());
        const size_t query = target.find('?');
        m_path = decodePath(target.substr(0, query));
        forwardedAddress(req);
        if (target.size() > kMaxTargetBytes)
            return refuse(http::status::uri_too_long, "414 URI Too Long\n");
        if (!fieldsFit(req))
            return refuseHeaders();
        if (req.version() != 10 && req.version() != 11)
            return refuse(http::status::http_version_not_supported, "505 HTTP Version Not Supported\n");
        if (framingRefused(req))
            return;
        if (target.empty() || target.front() != '/')
            return refuse(http::status::bad_request, "400 Bad Request\n");
        // HTTP/1.0 asks for keep-alive in a way of its own this host does not speak: its answers close.
        m_keepAlive = req.version() == 11 && req.keep_alive();

        const bool get = req.method() == http::verb::get;
        const bool head = req.method() == http::verb::head;
        const bool post = req.method() == http::verb::post;
        if (!get && !head && !post) {
            auto res = plainAnswer(http::status::method_not_allowed, "405 Method Not Allowed\n");
            res->set(http::field::allow, "GET, HEAD, POST");
            return send(res, true);
        }
        const bool hasBody = m_header->chunked() || m_header->content_length().value_or(0) > 0;
        m_page = findPage(routeKey(m_path));
        if (!m_page) {
            // Nothing here takes a body: the answer goes out before any of it is read.
            if ((get || head) && !hasBody) {
                if (auto file = m_host.staticFiles.open(m_path))
                    return sendFile(std::move(*file), head);
            }
            return send(notFound(), hasBody);
        }
        readBody();
    }

    // Behind a trusted proxy the visitor's address is the last one it forwarded (the proxy appends
    // the address it saw; what the visitor sent itself comes before), else the peer's.
    template<class Request>
    void forwardedAddress(const Request& req)
    {
        if (!m_host.trustedProxy(m_peer))
            return;
        std::string_view last;
        for (const auto& field : req) {
            if (beast::iequals(field.name_string(), "X-Forwarded-For"))
                last = view(field.value());
        }
        last = last.substr(last.empty() ? 0 : std::min(last.rfind(',') + 1, last.size()));
        while (!last.empty() && last.front() == ' ')
            last.remove_prefix(1);
        while (!last.empty() && last.back() == ' ')
            last.remove_suffix(1);
        beast::error_code ec;
        const auto address = net::ip::make_address(std::string(last), ec);
        if (ec)
            return;
        m_remote = plainAddress(address);
        m_remoteKeys = addressKeys(address, config().prefixes);
    }

    void readBody()
    {
        m_overBudget = false;
        m_body.emplace(std::move(*m_header));
        m_header.reset();
        m_body->body_limit(config().bodyLimit);
        // The body takes its room in the host's budget as its bytes arrive, under the visitor's
        // address of this request (an IPv6 one by its group, as the checks count it).
        m_bodyKey = m_remoteKeys.group;
        m_bodyReserved = 0;
        m_body->get().body().grow = [this](std::uint64_t more) {
            const std::uint64_t counted = BodyBudget::counted(m_bodyReserved, more);
            m_overBudget = !m_host.bodies.take(m_bodyKey, counted);
            if (m_overBudget)
                return false;
            m_bodyReserved += more;
            m_bodyHeld += counted;
            return true;
        };
        const auto& req = m_body->get();
        m_headerFields = static_cast<std::size_t>(std::distance(req.begin(), req.end()));
        const auto expect = req.find(http::field::expect);
        if (expect != req.end() && beast::iequals(expect->value(), "100-continue") && !m_body->is_done()) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            startDeadline(std::chrono::seconds(config().writeTimeoutSeconds));
            http::async_write(m_stream, *cont, [self = shared_from_this(), cont](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->closeNow();
                self->readBodyOn();
            });
            return;
        }
        readBodyOn();
    }

    void readBodyOn()
    {
        // A body that came whole with its header (or none at all) has nothing left to wait for.
        if (m_body->is_done()) {
            stopDeadline();
            return onBody({});
        }
        startWindow(false, config().readTimeoutSeconds);
        readSomeBody();
    }

    void readSomeBody()
    {
        if (m_body->is_done())
            return onBody({});
        http::async_read_some(m_stream, m_buffer, *m_body,
                              [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                  if (ec)
                                      return self->onBody(ec);
                                  self->m_windowBytes += n;
                                  self->readSomeBody();
                              });
    }

    // The minimum-progress rule, judged at the end of every window of `seconds` (ProgressJudge),
    // or the connection is cut off. A body moves by what is read of it; an answer by what left the
    // kernel's send queue, not by what the queue took: that says how fast the client reads. An
    // answer's windows go on after its last write, until the client has taken it all.
    void startWindow(bool writing, int seconds)
    {
        stopDeadline();
        m_window.writing = writing;
        m_window.seconds = seconds;
        m_windowBytes = 0;
        m_window.queued = writing ? sendQueue() : 0;
        m_window.judge.start(Clock::now(), std::chrono::seconds(seconds));
        armWindow();
    }

    void armWindow()
    {
        const std::uint64_t window = ++m_window.id;
        m_window.running = true;
        m_window.timer.expires_after(std::chrono::seconds(m_window.seconds));
        m_window.timer.async_wait([self = shared_from_this(), window](beast::error_code ec) {
            if (!ec && window == self->m_window.id)
                self->windowEnded();
        });
    }

    void windowEnded()
    {
        std::uint64_t moved = m_windowBytes;
        if (m_window.writing) {
            const std::uint64_t queued = sendQueue();
            if (!m_writing && queued == 0) {
                m_window.running = false;
                if (m_closeWhenTaken)
                    closeNow();
                return;
            }
            // Written since the start plus queued then, less what is queued still.
            const std::uint64_t offered = moved + m_window.queued;
            moved = offered - std::min(queued, offered);
        }
        if (m_window.judge.keepsUp(Clock::now(), moved))
            return armWindow();
        cutOff();
    }

    void stopWindow()
    {
        ++m_window.id;
        m_window.running = false;
        m_window.timer.cancel();
    }

    // The deadline of a step that waits on the client (the header block, a kept connection's next
    // request, a refusal's drain, a 100 Continue): when it passes, the pending operation is
    // cancelled and its handler closes the connection. Kept apart from the stream's own timeout,
    // which would close the socket itself, leaving what is queued for the client to the kernel.
    void startDeadline(std::chrono::steady_clock::duration after)
    {
        const std::uint64_t deadline = ++m_deadline.id;
        m_deadline.timer.expires_after(after);
        m_deadline.timer.async_wait([self = shared_from_this(), deadline](beast::error_code ec) {
            if (!ec && deadline == self->m_deadline.id)
                self->deadlinePassed();
        });
    }

    void deadlinePassed()
    {
        // A client still taking an answer has its time for it: the answer's windows end that.
        if (m_window.running && m_window.writing && sendQueue() > 0)
            return startDeadline(std::chrono::seconds(config().writeTimeoutSeconds));
        beast::error_code ec;
        m_stream.socket().cancel(ec);
    }

    void stopDeadline()
    {
        ++m_deadline.id;
        m_deadline.timer.cancel();
    }

    // Bytes written and not yet taken by the client.
    std::uint64_t sendQueue()
    {
        int queued = 0;
        if (::ioctl(m_stream.socket().native_handle(), SIOCOUTQ, &queued) != 0 || queued < 0)
            return 0;
        return static_cast<std::uint64_t>(queued);
    }

    // Too slow: closed abortively, so that what the kernel still holds for the client goes at once,
    // instead of staying for as long as the client keeps the connection without reading.
    void cutOff()
    {
        stopWindow();
        stopDeadline();
        beast::error_code ec;
        m_stream.socket().set_option(net::socket_base::linger(true, 0), ec);
        m_stream.close();
    }

    void releaseBody() { m_host.bodies.give(m_bodyKey, std::exchange(m_bodyHeld, 0)); }
    void releaseAnswer() { m_host.answers.give(std::exchange(m_answerHeld, 0)); }

    void onBody(beast::error_code ec)
    {
        // The body's window ends here; an earlier answer's goes on while the page runs, until its
        // client has taken it.
        if (!m_window.writing)
            stopWindow();
        if (ec == http::error::body_limit && m_overBudget) {
            m_host.logLine("a request was refused: the bodies in flight are at their budget or the address's share");
            return refuse(http::status::service_unavailable, "503 Service Unavailable\n");
        }
        if (ec == http::error::body_limit)
            return refuse(http::status::payload_too_large, "413 Payload Too Large\n");
        if (ec == http::error::buffer_overflow)
            return refuseHeaders();
        if (ec == http::error::end_of_stream || ec == net::error::eof)
            return sendingEnded();
        if (ec == beast::error::timeout || ec == net::error::connection_reset || ec == net::error::operation_aborted)
            return closeNow();
        if (ec)
            return refuse(http::status::bad_request, "400 Bad Request\n");

        // A chunked body's trailer is held to the header block's bounds and then dropped: no field
        // reaches the page from behind the body, where a proxy in front may not have looked.
        auto& fields = m_body->get().base();
        if (!fieldsFit(fields, m_headerFields))
            return refuseHeaders();
        auto trailer = fields.begin();
        std::advance(trailer, static_cast<std::ptrdiff_t>(m_headerFields));
        while (trailer != fields.end())
            trailer = fields.erase(trailer);

        http::request<ArrivingBody> arrived = m_body->release();
        m_body.reset();
        auto request = std::make_shared<http::request<http::string_body>>(std::move(arrived.base()),
                                                                          std::move(arrived.body().bytes));
        // The page may wait on its database, a password hash or the mail server: the connection's
        // threads go on serving others meanwhile; no deadline runs while the page does.
        auto run = std::make_shared<PageRun>();
        run->request = std::move(request);
        runPage(std::move(run), std::exchange(m_bodyHeld, 0));
    }

    // The body's bytes stay held while the page waits for its session's turn or its check's.
    void runPage(std::shared_ptr<PageRun> run, std::uint64_t held)
    {
        net::post(*m_host.pages, [self = shared_from_this(), run = std::move(run), held]() mutable {
            std::shared_ptr<PageAnswer> answer;
            bool inTurn = false;
            try {
                inTurn = self->takeSessionTurn(run, held);
                if (!inTurn)
                    return;
                // Run again, the page finds the first run's session (set before the page ran).
                CheckQueue::Resume resume;
                if (run->request->method() == http::verb::post) {
                    resume = [self, first = run, held](CheckQueue::Turn turn) {
                        self->runPage(std::make_shared<PageRun>(PageRun{.request = first->request,
                                                                        .entry = first->entry,
                                                                        .created = first->created,
                                                                        .turn = std::move(turn),
                                                                        .carried = first->carried,
                                                                        .sessionEnded = first->sessionEnded}),
                                      held);
                    };
                }
                answer = std::make_shared<PageAnswer>(self->m_host.answerPage(
                    *run, self->m_page, self->m_path, self->m_remote, self->m_remoteKeys, std::move(resume)));
            } catch (...) {
                self->m_host.logLine("a page failed with an exception");
                answer = std::make_shared<PageAnswer>(PageAnswer{
                    plainAnswer(http::status::internal_server_error, "500 Internal Server Error\n"), std::nullopt});
            }
            if (inTurn)
                run->entry->turns.leave();
            if (!answer->waiting)
                self->pageAnswered(std::move(run), std::move(answer), held);
        });
    }

    // The turn of the page among its session's requests: a page that must wait for it ends here,
    // holding no thread, and runs again once it has come; one that finds every place taken is
    // answered at once, asked to come back. Once the turn is the page's, its session must still
    // stand: one that ended since the request came (signed out, pushed out by its account's next
    // sign-in, past its idle time), while the page waited for its turn or for its password check's,
    // ended its sign-in for the page too, which goes on under a new session as a request of an
    // ended session (PageEnv::sessionEnded).
    bool takeSessionTurn(const std::shared_ptr<PageRun>& run, std::uint64_t held)
    {
        if (!run->inTurn) {
            if (!run->entry)
                run->entry = m_host.sessions.acquire(cookieValue(*run->request, SiteHost::CookieName), run->created);
            if (!enterSessionTurn(run, held))
                return false;
        }
        if (m_host.sessions.holds(*run->entry))
            return true;
        run->entry->turns.leave();
        run->inTurn = false;
        run->sessionEnded = true;
        // Nobody else knows the new session: its turn is free.
        run->entry = m_host.sessions.acquire({}, run->created);
        return enterSessionTurn(run, held);
    }

    // True when the page holds its session's turn now.
    bool enterSessionTurn(const std::shared_ptr<PageRun>& run, std::uint64_t held)
    {
        const bool runAgain = run->turn || run->turn.expired();
        const auto outcome = run->entry->turns.enter(
            [self = shared_from_this(), run, held] {
                run->inTurn = true;
                self->runPage(run, held);
            },
            runAgain);
        if (outcome == SessionTurns::Outcome::Entered)
            return true;
#ifdef WJSITE_TESTING_HOST
        // The tests' own host says so: a test knows its request waits behind the one it holds.
        if (outcome == SessionTurns::Outcome::Waiting)
            m_host.logLine("a request waits for its session's turn");
#endif
        if (outcome == SessionTurns::Outcome::Full)
            pageAnswered(run, std::make_shared<PageAnswer>(m_host.sessionBusyAnswer(m_path, m_remoteKeys)), held);
        return false;
    }

    void pageAnswered(std::shared_ptr<PageRun> run, std::shared_ptr<PageAnswer> answer, std::uint64_t held)
    {
        const bool head = run->request->method() == http::verb::head;
        run.reset();
        m_host.bodies.give(m_bodyKey, held);
        net::post(m_stream.get_executor(), [self = shared_from_this(), answer, head] { self->sendPage(*answer, head); });
    }

    void sendPage(PageAnswer& answer, bool head)
    {
        auto& res = answer.res;
        if (answer.file) {
            const unsigned long long size = answer.file->size;
            if (head) {
                auto empty = std::make_shared<http::response<http::empty_body>>(res->result(), 11);
                copyHeaders(*res, *empty);
                empty->content_length(size);
                return send(empty, false, false);
            }
            auto file = std::make_shared<http::response<http::file_body>>(res->result(), 11);
            copyHeaders(*res, *file);
            if (!openBody(*file, std::move(*answer.file)))
                return send(plainAnswer(http::status::internal_server_error, "500 Internal Server Error\n"), false);
            return send(file, false);
        }
        if (head) {
            res->content_length(res->body().size());
            res->body().clear();
            return send(res, false, false);
        }
        send(res, false);
    }

    template<class From, class To>
    static void copyHeaders(const From& from, To& to)
    {
        for (const auto& field : from)
            to.insert(field.name(), field.name_string(), field.value());
    }

    bool openBody(http::response<http::file_body>& res, StaticFiles::File file)
    {
        beast::file handle;
        handle.native_handle(file.take());
        beast::error_code ec;
        res.body().reset(std::move(handle), ec);
        if (ec)
            m_host.logLine("a file to send could not be read: " + ec.message());
        return !ec;
    }

    // An answer that closes the connection: the request cannot be read on.
    void refuse(http::status status, std::string_view text)
    {
        send(plainAnswer(status, text), true);
    }

    // Header lines past the bounds are mostly a browser's cookies piled up: a page in the site's
    // words tells its visitor the way out, which no link of the site's can give while they are sent.
    void refuseHeaders()
    {
        send(tooLargeHeaders(), true);
    }

    void sendFile(StaticFiles::File file, bool head)
    {
        const unsigned long long size = file.size;
        if (head) {
            auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
            addStaticHeaders(*res, file.contentType);
            res->content_length(size);
            return send(res, false, false);
        }
        auto res = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
        addStaticHeaders(*res, file.contentType);
        if (!openBody(*res, std::move(file)))
            return send(notFound(), false);
        send(res, false);
    }

    template<class Response>
    static void addStaticHeaders(Response& res, const std::string& contentType)
    {
        res.set(http::field::content_type, contentType);
        res.set("X-Content-Type-Options", "nosniff");
        res.set("X-Frame-Options", "DENY");
    }

    template<class Body>
    struct Outgoing
    {
        explicit Outgoing(std::shared_ptr<http::response<Body>> r)
            : res(std::move(r))
            , serializer(*res)
        {
        }
        std::shared_ptr<http::response<Body>> res;
        http::response_serializer<Body> serializer;
    };

    template<class Body>
    void send(std::shared_ptr<http::response<Body>> res, bool close, bool preparePayload = true)
    {
        if constexpr (std::is_same_v<Body, http::string_body>) {
            // A page's answer waits in memory until the client has read it: the host's budget
            // for those decides whether it goes out at all.
            if (!m_host.answers.take(res->body().size())) {
                m_host.logLine("an answer was refused: the answers in flight are at their budget");
                res = plainAnswer(http::status::service_unavailable, "503 Service Unavailable\n");
                close = true;
            } else {
                m_answerHeld = res->body().size();
            }
        }
        const bool keep = !close && m_keepAlive && ++m_served < config().keepAliveRequests && !m_host.stopping;
        res->keep_alive(keep);
        if (preparePayload)
            res->prepare_payload();
        m_host.logRequest(m_remote, m_method, m_path, res->result_int(), m_start);
        m_writing = true;
        startWindow(true, config().writeTimeoutSeconds);
        writeSome(std::make_shared<Outgoing<Body>>(std::move(res)), keep);
    }

    template<class Body>
    void writeSome(std::shared_ptr<Outgoing<Body>> out, bool keep)
    {
        http::async_write_some(m_stream, out->serializer,
                               [self = shared_from_this(), out, keep](beast::error_code ec, std::size_t n) {
                                   if (ec)
                                       return self->closeNow();
                                   self->m_windowBytes += n;
                                   if (!out->serializer.is_done())
                                       return self->writeSome(out, keep);
                                   self->m_writing = false;
                                   self->releaseAnswer();
                                   if (keep)
                                       return self->awaitNext();
                                   self->lingerAndClose();
                               });
    }

    // The client may still be sending what was refused: closing now would reset the connection and
    // could take the answer with it. Its bytes are read and dropped for a bounded time.
    void lingerAndClose()
    {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec)
            return closeNow();
        startDeadline(kLinger);
        drain();
    }

    void drain()
    {
        m_stream.async_read_some(net::buffer(m_drainBuffer),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     self->m_drained += n;
                                     if (ec || self->m_drained > kLingerBytes)
                                         return self->closeWhenTaken();
                                     self->drain();
                                 });
    }

    // The client has had its time to send: the connection closes once it has taken its answer,
    // which its windows see to.
    void closeWhenTaken()
    {
        stopDeadline();
        if (sendQueue() == 0)
            return closeNow();
        m_closeWhenTaken = true;
        if (!m_window.running || !m_window.writing)
            startWindow(true, config().writeTimeoutSeconds);
    }

    // The client has ended its sending side, which is not the end of the connection: what it was
    // answered goes out whole and then the end, and the connection closes gracefully once the
    // client has taken it all, its reading still under the answer's windows.
    void sendingEnded()
    {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec)
            return closeNow();
        closeWhenTaken();
    }

    // What the client has not taken of its answers by now goes with the connection: a graceful
    // close would leave it to the kernel for as long as the client keeps its end without reading.
    void closeNow()
    {
        stopWindow();
        stopDeadline();
        if (sendQueue() > 0)
            return cutOff();
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        m_stream.close();
    }

    // The minimum-progress rule's current window; `id` tells its own timer from an earlier one's.
    struct Window
    {
        Window(const net::any_io_executor& executor, std::uint64_t bytesPerSecond)
            : timer(executor), judge(bytesPerSecond)
        {
        }
        net::steady_timer timer;
        std::uint64_t id = 0;
        bool running = false;
        bool writing = false;
        int seconds = 0;
        std::uint64_t queued = 0; // the send queue at the body's or the answer's start
        ProgressJudge judge;
    };
    struct Deadline
    {
        explicit Deadline(const net::any_io_executor& executor) : timer(executor) {}
        net::steady_timer timer;
        std::uint64_t id = 0;
    };

    SiteHost::Impl& m_host;
    beast::tcp_stream m_stream;
    Window m_window;
    std::uint64_t m_windowBytes = 0; // read or written since the window's start
    bool m_writing = false; // an answer is being written
    bool m_closeWhenTaken = false;
    Deadline m_deadline;
    // Bounded: what a client sends ahead (a header block, a chunk line, a trailer) cannot grow it.
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_header;
    std::optional<http::request_parser<ArrivingBody>> m_body;
    std::size_t m_headerFields = 0;
    bool m_overBudget = false;
    std::string m_bodyKey; // the address the body's bytes are held under
    std::uint64_t m_bodyReserved = 0; // the body's buffer
    std::uint64_t m_bodyHeld = 0;     // what of it the budget counts
    std::uint64_t m_answerHeld = 0;
    std::string m_peer;
    AddressKeys m_peerKeys;
    std::string m_remote;
    AddressKeys m_remoteKeys;
    const bool m_refused;
    bool m_keepAlive = false;
    std::string m_method;
    std::string m_path;
    PageHandler m_page = nullptr;
    std::size_t m_served = 0;
    Clock::time_point m_start;
    std::array<char, 16 * 1024> m_drainBuffer;
    std::size_t m_drained = 0;
};

} // namespace

SiteHost::Impl::Impl(HostConfig c, std::unique_ptr<DeviceCookies> d)
    : config(std::move(c))
    , sessions(std::chrono::minutes(config.sessionIdleMinutes), config.sessionBudgets)
    , attempts(config.loginAttemptsPerMinute, config.addressLoginAttemptsPerMinute)
    // Checks that wait hold no page thread; those running, a few.
    , checks(CheckQueue::Limits{.wait = std::chrono::seconds(config.checkWaitSeconds)})
    , devices(std::move(d))
    , formKey(randomHex128() + randomHex128())
    , staticFiles(config.documentRoot, config.site.siteDatabase, config.site.filesFolder)
    // No address's share falls below one body of the largest size taken.
    , bodies(config.bodyBytesInFlight, config.bodyLimit)
    , answers(config.answerBytesInFlight)
{
    if (!config.requestLog.empty())
        requestLog = std::fopen(config.requestLog.c_str(), "a");
}

void SiteHost::Impl::logLine(std::string_view text)
{
    std::lock_guard lock(logMutex);
    std::fprintf(stderr, "wjsite: %.*s\n", static_cast<int>(text.size()), text.data());
}

void SiteHost::Impl::logRequest(const std::string& remote, std::string_view method, std::string_view path,
                                unsigned status, Clock::time_point start)
{
    // Method, path without its query, status, time and address: never a cookie, a form value or an id.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    const double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const std::string m = logSafe(method);
    const std::string p = logSafe(path);
    std::lock_guard lock(logMutex);
    std::FILE* out = requestLog ? requestLog : stderr;
    std::fprintf(out, "%s %s \"%s %s\" %u %.3fms\n", stamp, logSafe(remote).c_str(), m.c_str(), p.c_str(), status,
                 millis);
    std::fflush(out);
}

bool SiteHost::Impl::trustedProxy(const std::string& address) const
{
    return std::find(config.trustedProxies.begin(), config.trustedProxies.end(), address) !=
           config.trustedProxies.end();
}

bool SiteHost::Impl::enterAddress(const std::string& key, const std::string& address)
{
    // A trusted proxy carries every visitor: its connections count only against the total.
    const bool capped = !trustedProxy(address);
    std::lock_guard lock(addressMutex);
    std::size_t& count = perAddress[key];
    if (capped && count >= config.maxConnectionsPerAddress) {
        if (count == 0)
            perAddress.erase(key);
        return false;
    }
    ++count;
    return true;
}

void SiteHost::Impl::leaveAddress(const std::string& key)
{
    std::lock_guard lock(addressMutex);
    const auto it = perAddress.find(key);
    if (it != perAddress.end() && --it->second == 0)
        perAddress.erase(it);
}

void SiteHost::Impl::fitDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    constexpr rlim_t kCeiling = 1 << 20;
    const rlim_t wanted = std::min(limit.rlim_max, kCeiling);
    if (limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            logLine("the descriptor limit was raised from " + std::to_string(limit.rlim_cur) + " to " +
                    std::to_string(wanted));
            limit = raised;
        }
    }
    // A connection sending a file holds two descriptors; the refusals, the listener, the logs and
    // each page thread's site database take some of their own.
    const std::size_t reserve = kMaxRefusing + 32 + 4 * static_cast<std::size_t>(config.workerThreads);
    const std::size_t available = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t fit = available > reserve + 2 ? (available - reserve) / 2 : 1;
    if (config.maxConnections > fit) {
        logLine("max_connections lowered from " + std::to_string(config.maxConnections) + " to " +
                std::to_string(fit) + " to fit the descriptor limit of " + std::to_string(available));
        config.maxConnections = fit;
    }
}

void SiteHost::Impl::accept()
{
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || stopping)
            return;
        if (ec) {
            // Out of descriptors, most likely: wait a moment instead of spinning on the error.
            logLine("accepting a connection failed: " + ec.message());
            acceptRetry.emplace(io, std::chrono::milliseconds(100));
            acceptRetry->async_wait([this](beast::error_code e) {
                if (!e && !stopping)
                    accept();
            });
            return;
        }
        beast::error_code peerError;
        const auto peer = socket.remote_endpoint(peerError);
        std::string address = peerError ? std::string("-") : plainAddress(peer.address());
        AddressKeys keys = peerError ? AddressKeys{"-", "-", "-"} : addressKeys(peer.address(), config.prefixes);
        bool admitted = false;
        if (connections.load() < config.maxConnections && enterAddress(keys.address, address)) {
            ++connections;
            admitted = true;
        }
        if (admitted) {
            std::make_shared<Connection>(*this, std::move(socket), std::move(address), std::move(keys), false)->start();
        } else if (refusing.load() < kMaxRefusing) {
            ++refusing;
            std::make_shared<Connection>(*this, std::move(socket), std::move(address), std::move(keys), true)->start();
        } else {
            beast::error_code ignored;
            socket.close(ignored);
        }
        accept();
    });
}

void SiteHost::Impl::expireCheckWaits()
{
    checks.expire();
    checkWaits->expires_after(std::chrono::milliseconds(200));
    checkWaits->async_wait([this](beast::error_code ec) {
        if (!ec && !stopping)
            expireCheckWaits();
    });
}

PageAnswer SiteHost::Impl::answerPage(PageRun& run, PageHandler page, const std::string& path,
                                      const std::string& remote, const AddressKeys& keys, CheckQueue::Resume resume)
{
    const http::request<http::string_body>& request = *run.request;
    const std::string method(view(request.method_string()));
    const std::string_view contentType = view(request[http::field::content_type]);
    std::vector<FormPart> parts;
    const bool multipart = method == "POST" && isMediaType(contentType, "multipart/form-data");
    if (multipart && !parseMultipart(contentType, request.body(), parts))
        return {plainAnswer(http::status::bad_request, "400 Bad Request\n"), std::nullopt};
    for (const FormPart& part : parts) {
        // No page takes an upload: a field sent as a file would otherwise reach it empty.
        if (part.isFile)
            return {plainAnswer(http::status::bad_request, "400 本站不接受上传文件。\n"), std::nullopt};
    }

    const std::string cookieSent = cookieValue(request, SiteHost::CookieName);
    const std::shared_ptr<SessionStore::Entry> entry = run.entry;
    const bool created = run.created;

    PageContext ctx(config.site, entry->session, application, [this](std::string_view text) { logLine(text); });
    ctx.server.addRoot("/", config.documentRoot);
    Request& r = ctx.request;
    r.setServerVariable("HTTP_HOST", std::string(view(request[http::field::host])));
    r.setServerVariable("HTTP_ORIGIN", std::string(view(request[http::field::origin])));
    r.setServerVariable("HTTP_REFERER", std::string(view(request[http::field::referer])));
    r.setServerVariable("HTTP_SEC_FETCH_SITE", std::string(view(request["Sec-Fetch-Site"])));
    r.setServerVariable("REMOTE_ADDR", remote);
    r.setServerVariable("HTTPS", config.behindTls ? "on" : "off");
    r.setServerVariable("REQUEST_METHOD", method);
    r.setServerVariable("SCRIPT_NAME", path);
    const std::string_view target = view(request.target());
    const size_t query = target.find('?');
    if (query != std::string_view::npos)
        r.setQueryString(target.substr(query + 1));
    if (method == "POST") {
        if (isMediaType(contentType, "application/x-www-form-urlencoded")) {
            r.setForm(request.body());
        } else {
            for (FormPart& part : parts)
                r.addFormItem(std::move(part.name), std::move(part.content));
        }
    }

    PageEnv env{.config = config,
                .sessions = sessions,
                .entry = entry,
                .method = method,
                .attempts = attempts,
                .from = keys,
                .formKey = formKey,
                .checks = checks,
                .devices = *devices,
                .cookie = [&request](std::string_view name) { return cookieValue(request, name); },
                .resume = std::move(resume),
                .turn = std::move(run.turn),
                .carried = run.carried,
                .cookieCame = !cookieSent.empty(),
                .sessionEnded = run.sessionEnded};
    // The error state belongs to this thread, which served other visitors before: it starts clear.
    Err().clear();
    ctx.run([&env, page](PageContext& c) { runSitePage(page, c, env); });
    Err().clear();
    if (env.waiting)
        return {nullptr, std::nullopt, true};

    const Response& out = ctx.response;
    auto res = pageResponse(out);
    std::string cookie;
    if (entry->session.abandoned()) {
        sessions.remove(*entry);
        cookie = std::string(SiteHost::CookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
    } else if (env.renewed || (created && !postedFromAnotherSite(ctx))) {
        cookie = std::string(SiteHost::CookieName) + "=" + entry->id + "; Path=/; HttpOnly; SameSite=Lax";
    }
    if (!cookie.empty()) {
        if (config.behindTls)
            cookie += "; Secure";
        res->insert(http::field::set_cookie, cookie);
    }
    for (const std::string& own : env.setCookies)
        res->insert(http::field::set_cookie, own);
    // Cleared where a browser posts (its sign-ins and sign-outs' forms), not on every page it reads.
    if (method == "POST") {
        for (const std::string& former : formerDeviceCookies(request))
            res->insert(http::field::set_cookie, former + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    }
    if (!env.sendFile.empty() && out.status() == 200) {
        auto file = StaticFiles::openFile(env.sendFile, out.contentType());
        if (file)
            return {res, std::move(file)};
        logLine("a download could not be opened");
        return {plainAnswer(http::status::internal_server_error, "500 Internal Server Error\n"), std::nullopt};
    }
    res->body() = out.body();
    return {res, std::nullopt};
}

PageAnswer SiteHost::Impl::sessionBusyAnswer(const std::string& path, const AddressKeys& keys)
{
    // The session is another request's meanwhile: the answer reads nothing of it.
    Session none;
    PageContext ctx(config.site, none, application, [this](std::string_view text) { logLine(text); });
    ctx.run([&](PageContext& c) { sessionBusy(c, routeKey(path), attempts.refusedForNow(keys.address)); });
    auto res = pageResponse(ctx.response);
    res->body() = ctx.response.body();
    return {res, std::nullopt};
}

SiteHost::SiteHost(HostConfig config, std::unique_ptr<DeviceCookies> devices)
    : m_impl(std::make_unique<Impl>(std::move(config), std::move(devices)))
{
}

SiteHost::~SiteHost()
{
    stop();
    if (m_impl->pages)
        m_impl->pages->join();
    // What waits for a check's turn holds its connection: it goes while the host's parts are whole.
    m_impl->checks.dropWaiting();
    if (m_impl->requestLog)
        std::fclose(m_impl->requestLog);
}

int SiteHost::bind(std::string& error)
{
    Impl& h = *m_impl;
    beast::error_code ec;
    const auto address = net::ip::make_address(h.config.listenAddress, ec);
    if (!ec) {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(h.config.port));
        h.acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            h.acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec)
            h.acceptor.bind(endpoint, ec);
        if (!ec)
            h.acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + h.config.listenAddress + ":" + std::to_string(h.config.port) + ": " +
                ec.message();
        beast::error_code ignored;
        h.acceptor.close(ignored);
        return -1;
    }
    // Settled before the host says it listens, so that its log already tells what it fitted.
    h.fitDescriptorLimit();
    return h.acceptor.local_endpoint().port();
}

bool SiteHost::listen()
{
    Impl& h = *m_impl;
    if (!h.acceptor.is_open())
        return false;
    h.pages.emplace(static_cast<std::size_t>(h.config.workerThreads));
    h.accept();
    h.checkWaits.emplace(h.io);
    h.expireCheckWaits();
    std::vector<std::thread> threads;
    const int count = h.config.workerThreads;
    for (int n = 1; n < count; ++n)
        threads.emplace_back([&h] { h.io.run(); });
    h.io.run();
    for (auto& t : threads)
        t.join();
    return true;
}

void SiteHost::stop()
{
    Impl& h = *m_impl;
    h.stopping = true;
    net::post(h.io, [&h] {
        beast::error_code ignored;
        h.acceptor.close(ignored);
    });
    h.io.stop();
}

} // namespace wjweb::host
