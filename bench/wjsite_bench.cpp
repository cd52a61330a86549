// wjsite under load: starts the host on 127.0.0.1 (a free port) over a generated site and drives it
// with keep-alive clients, each case bounded in requests and in time, then a soak of its own length
// (WJSITE_SOAK_SECONDS, default 60) with the host's resident memory sampled before, during and after.
// Prints figures; no pass/fail.
#include "wjdll/sitedatabase.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The smoke run of the test command (WJ_BENCH_SMOKE set) sends a few requests per case and no soak:
// it shows that every case is answered, not how fast.
const bool kSmoke = std::getenv("WJ_BENCH_SMOKE") != nullptr;
// Both bounds hold for a whole case, not for each client, and the one reached first ends it. They
// read kSmoke while being initialised, so kSmoke must stay defined above them: initialisers at
// namespace scope run in the order of the file.
const size_t kMaxRequests = kSmoke ? 200 : 100'000;
const auto kMaxTime = std::chrono::seconds(kSmoke ? 2 : 10);
constexpr const char* kHost = "127.0.0.1";

// Owns the host process: the destructor asks it to end and waits until it has. Hand it on by
// reference, since a copy's destructor would stop the process as well. The check for a positive
// pid matters, because kill with -1 would signal every process this user may signal.
struct Host
{
    pid_t pid = -1;
    int port = 0;
    ~Host()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts the host with its standard output on a pipe and reads its first line for the port, the
// number after the last colon: a line ending in ":43121" gives 43121. A host that ends without a
// line leaves the text empty, the port 0 and the result false.
bool startHost(Host& host, const std::string& config)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t parent = getpid();
    host.pid = fork();
    if (host.pid == 0) {
        // The kernel kills the host if the benchmark dies without running ~Host. The parent may
        // already have died between fork and this call, and then the signal would never come;
        // comparing getppid with the pid taken before the fork catches that.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(out[0]);
        execl(WJSITE_PROGRAM, WJSITE_PROGRAM, "--config", config.c_str(), "--port", "0", static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the pipe closes with the child, so the parent's read ends.
        _exit(127);
    }
    // The parent must give up its own writing end: while it stays open, the loop below would never
    // see the end of the pipe when the child dies without a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    host.port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    return host.port > 0;
}

// Linux gives the figure in kB: "VmRSS: 20480 kB" is read from after the colon and becomes 20 MiB.
// The result is 0 when the process is gone or has no such line.
double residentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// One keep-alive connection to the host (loopback only), reopened when the host closes it.
class Client
{
public:
    explicit Client(int port) : m_port(port) {}

    // The answer's status, or 0 when the exchange failed; `cookie` is sent when not empty.
    unsigned get(const std::string& target, const std::string& cookie, const std::string& hostHeader = {},
                 std::string* setCookie = nullptr, std::string* body = nullptr)
    {
        // A failed write or read closes the socket and the request is sent once more on a new
        // connection; a second failure gives 0, as does a failed connect at once. The caller's
        // clock runs over both attempts, so a reconnect shows in the latency.
        for (int attempt = 0; attempt < 2; ++attempt) {
            beast::error_code ec;
            if (!m_socket.is_open()) {
                m_socket.connect(tcp::endpoint(net::ip::make_address(kHost), static_cast<unsigned short>(m_port)), ec);
                if (ec)
                    return 0;
                m_socket.set_option(tcp::no_delay(true), ec);
                // Bytes left from the old connection would otherwise be parsed as the start of the
                // new one's first answer.
                m_buffer.clear();
            }
            http::request<http::empty_body> req(http::verb::get, target, 11);
            req.set(http::field::host, hostHeader.empty() ? std::string("www.example.com") : hostHeader);
            if (!cookie.empty())
                req.set(http::field::cookie, cookie);
            http::write(m_socket, req, ec);
            http::response<http::string_body> res;
            if (!ec)
                http::read(m_socket, m_buffer, res, ec);
            if (ec) {
                m_socket.close(ec);
                continue; // the host closed a kept connection (its request cap): once more on a new one
            }
            if (!res.keep_alive())
                m_socket.close(ec);
            if (setCookie)
                *setCookie = std::string(res[http::field::set_cookie]);
            if (body)
                *body = std::move(res.body());
            return res.result_int();
        }
        return 0;
    }

private:
    int m_port;
    // Must stay above the socket, which is built on it and has to be destroyed before it.
    net::io_context m_io;
    tcp::socket m_socket{m_io};
    beast::flat_buffer m_buffer;
};

// Keeps the name and value and drops the attributes: "a=1; path=/" becomes "a=1". Without a
// semicolon find gives npos and the whole text is kept, so an empty header stays empty.
std::string cookieOf(const std::string& setCookie)
{
    return setCookie.substr(0, setCookie.find(';'));
}

struct Case
{
    const char* name;
    std::string path;
    int clients;
    bool cookie; // each client keeps its own session; otherwise every request starts a new one
};

// The requests are those answered with 200, the failures are counted apart. Percentiles are in
// milliseconds, memory in MiB. The peak is the highest of samples about a second apart, so a
// shorter spike can be missed.
struct Figures
{
    size_t requests = 0;
    size_t failures = 0;
    double seconds = 0;
    double p50 = 0, p99 = 0;
    double rssBefore = 0, rssPeak = 0, rssAfter = 0;
};

Figures run(const Host& host, const Case& c, std::chrono::seconds maxTime, size_t maxRequests)
{
    std::atomic<size_t> issued{0};
    std::atomic<size_t> failures{0};
    std::atomic<bool> done{false};
    // One list per client, all made before the threads start: each thread appends to its own
    // without a lock, and they are merged only after the join.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(c.clients));
    Figures f;
    f.rssBefore = residentMiB(host.pid);
    const auto start = Clock::now();
    const auto deadline = start + maxTime;
    // Until it is joined, only this thread touches rssPeak. It sleeps in steps of 100 ms so that
    // it notices the end of the case quickly instead of holding it up for a full second.
    std::thread sampler([&] {
        while (!done) {
            f.rssPeak = std::max(f.rssPeak, residentMiB(host.pid));
            for (int n = 0; n < 10 && !done; ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::vector<std::thread> threads;
    for (int n = 0; n < c.clients; ++n) {
        threads.emplace_back([&, n] {
            Client client(host.port);
            std::string cookie;
            if (c.cookie) {
                std::string set;
                // The session is opened before the counted requests: it uses none of the request
                // budget and adds no latency, though its time is within the case's seconds. A
                // client that gets no answer counts one failure and stops, leaving the budget to
                // the others.
                if (client.get("/", {}, "www.example.com", &set) == 0) {
                    ++failures;
                    return;
                }
                cookie = cookieOf(set);
            }
            auto& mine = latencies[static_cast<size_t>(n)];
            while (Clock::now() < deadline) {
                // The clients draw from one shared budget: with 200 allowed, the draws 0 to 199
                // are sent and the next one ends its client. The deadline is looked at only
                // between requests, so one under way is still finished.
                if (issued.fetch_add(1) >= maxRequests)
                    break;
                const auto t0 = Clock::now();
                const unsigned status = client.get(c.path, cookie);
                const auto t1 = Clock::now();
                // Only the page itself counts: a redirect where the page is expected is a failure.
                if (status != 200)
                    ++failures;
                else
                    mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Taken once the clients are done and before the sampler is joined, whose last sleep would
    // otherwise lower the rate.
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    sampler.join();
    std::vector<double> all;
    for (const auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    f.requests = all.size();
    f.failures = failures;
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        // With 200 answers the median is the element at 100 and p99 the one at 198; with a single
        // answer both are that one. Without any, both stay 0.
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    // The clients' connections are closed by now; the pause gives the host a second without load
    // before its memory is read again.
    if (!kSmoke)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    f.rssAfter = residentMiB(host.pid);
    return f;
}

void print(const Case& c, const Figures& f)
{
    // The rate counts successful answers only. The widths must match the heading printed in main;
    // each memory column is 8 wide plus its M, against 9 there.
    std::printf("%-40s %7d %9zu %7zu %10.0f %8.3f %8.3f %8.1fM %8.1fM %8.1fM\n", c.name, c.clients, f.requests,
                f.failures, static_cast<double>(f.requests) / f.seconds, f.p50, f.p99, f.rssBefore, f.rssPeak,
                f.rssAfter);
    std::fflush(stdout);
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main()
{
    char name[] = "/tmp/wjsite-bench-XXXXXX";
    if (!mkdtemp(name)) {
        std::cerr << "wjsite_bench: no temporary folder\n";
        return 1;
    }
    const fs::path dir(name);
    struct Cleanup
    {
        fs::path dir;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};

    // The host serves a copy of the site, so that the static page written below never lands in the
    // source folder.
    fs::copy(WEB_SITE_DIR "/www", dir / "www", fs::copy_options::recursive);
    fs::create_directories(dir / "data");
    std::string error;
    if (!wjweb::createSiteDatabase((dir / "data/site.db").string(), {"bench-admin", "bench-member", "bench-down"},
                                   error)) {
        std::cerr << "wjsite_bench: " << error << "\n";
        return 1;
    }
    const std::string config = (dir / "wjsite.ini").string();
    {
        std::ofstream out(config);
        // One client may use up a whole case's requests, so the keep-alive cap is set as high as
        // that; past it, as in a long soak, Client reconnects. The cases without a cookie can
        // start far more sessions than the 1000 allowed here.
        out << "[site]\ndocument_root = www\ndatabase = data/site.db\ndefault_domain = example.com\n"
               "[session]\nmax_sessions = 1000\n[limits]\nkeep_alive_requests = 100000\n"
               // Every client comes from 127.0.0.1: one address's share would cap the cases.
               "max_connections_per_address = 1000\n"
               "[log]\nrequests = data/requests.log\n";
    }
    chmod(config.c_str(), 0600);

    // Declared after the cleanup and so destroyed before it: the host has ended before its folder
    // is removed.
    Host host;
    if (!startHost(host, config)) {
        std::cerr << "wjsite_bench: wjsite did not start\n";
        return 1;
    }

    // A static file the size of the settings page: what the host itself costs per request.
    size_t pageSize = 0;
    {
        // The page is asked for with a session's cookie, taken from the first answer. If it does
        // not come with 200, the size stays 0 and the static file is empty. The block's end closes
        // this connection before the cases start.
        Client probe(host.port);
        std::string set;
        probe.get("/", {}, "www.example.com", &set);
        std::string body;
        if (probe.get("/default.asp", cookieOf(set), {}, nullptr, &body) == 200)
            pageSize = body.size();
    }
    {
        std::ofstream out(dir / "www/static.html");
        out << std::string(pageSize, 'x');
    }

    const Case cases[] = {
        {"default.asp, keep-alive", "/default.asp", 1, true},
        {"default.asp, keep-alive", "/default.asp", 16, true},
        {"default.asp, keep-alive", "/default.asp", 64, true},
        {"static file, keep-alive", "/static.html", 1, true},
        {"static file, keep-alive", "/static.html", 16, true},
        {"static file, keep-alive", "/static.html", 64, true},
        // member/login.asp answers a visitor without a cookie with the page (a new session each).
        {"member/login.asp, no cookie", "/member/login.asp", 16, false},
    };
    std::printf("wjsite on %s:%d, page %zu bytes; each case at most %zu requests or %lld s; load average %.2f "
                "on %u cores\n",
                kHost, host.port, pageSize, kMaxRequests, static_cast<long long>(kMaxTime.count()), loadAverage(),
                std::thread::hardware_concurrency());
    std::printf("%-40s %7s %9s %7s %10s %8s %8s %9s %9s %9s\n", "case", "clients", "requests", "failed", "req/s",
                "p50 ms", "p99 ms", "RSS pre", "RSS peak", "RSS post");
    size_t failed = 0;
    for (const Case& c : cases) {
        const Figures f = run(host, c, kMaxTime, kMaxRequests);
        print(c, f);
        failed += f.failures;
    }

    const char* soakEnv = std::getenv("WJSITE_SOAK_SECONDS");
    // A set variable wins even in a smoke run; text that is no number, or a negative one, gives 0
    // and no soak.
    const int soakSeconds = soakEnv ? std::max(0, std::atoi(soakEnv)) : kSmoke ? 0 : 60;
    if (soakSeconds > 0) {
        std::printf("soak: %d s, default.asp at 64 clients then without cookie at 16; load average %.2f\n",
                    soakSeconds, loadAverage());
        const Case soak = {"soak default.asp, keep-alive", "/default.asp", 64, true};
        // With SIZE_MAX as the budget only the time ends the soak. The second part gets a quarter
        // of it, 15 s of 60, and at least one second, since 3 / 4 would be 0.
        const Figures soaked = run(host, soak, std::chrono::seconds(soakSeconds), SIZE_MAX);
        print(soak, soaked);
        const Case fresh = {"soak login.asp, no cookie", "/member/login.asp", 16, false};
        const Figures freshly = run(host, fresh, std::chrono::seconds(std::max(1, soakSeconds / 4)), SIZE_MAX);
        print(fresh, freshly);
        failed += soaked.failures + freshly.failures;
    }
    // The targets are printed for the reader to compare; the exit code depends on failed requests
    // alone.
    std::printf("targets: at least 5000 req/s at 64 clients on a quiet 8-core machine; RSS flat over the soak; "
                "load average at the end %.2f\n",
                loadAverage());
    // Figures over failed requests measure the failures: the run says so in its exit.
    if (failed > 0) {
        std::cerr << "wjsite_bench: " << failed << " requests failed\n";
        return 1;
    }
    return 0;
}
