// wjsite under load: starts the host on 127.0.0.1 (a free port) over a generated site and drives it
// with keep-alive clients, each case bounded in requests and in time. Prints figures; no pass/fail.
#include "wjdll/sitedatabase.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxRequests = 50'000;
constexpr auto kMaxTime = std::chrono::seconds(10);
constexpr size_t kWarmUp = 5'000;
constexpr const char* kHost = "127.0.0.1";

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

bool startHost(Host& host, const std::string& config)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t parent = getpid();
    host.pid = fork();
    if (host.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(out[0]);
        execl(WJSITE_PROGRAM, WJSITE_PROGRAM, "--config", config.c_str(), "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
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

struct Case
{
    const char* name;
    std::string path;
    int clients;
    bool keepAlive;
    bool cookie; // each client keeps its own session; otherwise every request starts a new one
};

struct Figures
{
    size_t requests = 0;
    size_t failures = 0;
    double seconds = 0;
    double p50 = 0, p99 = 0;
    double rssWarm = 0, rssEnd = 0;
};

Figures run(const Host& host, const Case& c)
{
    std::atomic<size_t> issued{0};
    std::atomic<size_t> failures{0};
    std::atomic<bool> warmTaken{false};
    double rssWarm = 0;
    std::vector<std::vector<double>> latencies(static_cast<size_t>(c.clients));
    const auto start = Clock::now();
    const auto deadline = start + kMaxTime;
    std::vector<std::thread> threads;
    for (int n = 0; n < c.clients; ++n) {
        threads.emplace_back([&, n] {
            httplib::Client client(kHost, host.port);
            client.set_keep_alive(c.keepAlive);
            client.set_tcp_nodelay(true);
            client.set_connection_timeout(5, 0);
            client.set_read_timeout(15, 0);
            httplib::Headers headers;
            if (c.cookie) {
                const auto first = client.Get("/", {{"Host", "www.example.com"}});
                if (!first) {
                    ++failures;
                    return;
                }
                const std::string cookie = first->get_header_value("Set-Cookie");
                headers.emplace("Cookie", cookie.substr(0, cookie.find(';')));
            }
            auto& mine = latencies[static_cast<size_t>(n)];
            while (Clock::now() < deadline) {
                const size_t count = issued.fetch_add(1);
                if (count >= kMaxRequests)
                    break;
                const auto t0 = Clock::now();
                const auto reply = client.Get(c.path, headers);
                const auto t1 = Clock::now();
                if (!reply || (reply->status != 200 && reply->status != 302))
                    ++failures;
                else
                    mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                if (count + 1 == kWarmUp && !warmTaken.exchange(true))
                    rssWarm = residentMiB(host.pid);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    Figures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    f.requests = all.size();
    f.failures = failures;
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    f.rssWarm = rssWarm;
    f.rssEnd = residentMiB(host.pid);
    return f;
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
        out << "[site]\ndocument_root = www\ndatabase = data/site.db\ndefault_domain = example.com\n"
               "[session]\nmax_sessions = 1000\n[log]\nrequests = data/requests.log\n";
    }
    chmod(config.c_str(), 0600);

    Host host;
    if (!startHost(host, config)) {
        std::cerr << "wjsite_bench: wjsite did not start\n";
        return 1;
    }

    // A static file the size of the settings page: what the host itself costs per request.
    size_t pageSize = 0;
    {
        httplib::Client probe(kHost, host.port);
        const auto first = probe.Get("/", {{"Host", "www.example.com"}});
        const std::string cookie = first ? first->get_header_value("Set-Cookie") : std::string();
        const auto page = probe.Get("/default.asp", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
        pageSize = page && page->status == 200 ? page->body.size() : 0;
    }
    {
        std::ofstream out(dir / "www/static.html");
        out << std::string(pageSize, 'x');
    }

    const Case cases[] = {
        {"default.asp, keep-alive", "/default.asp", 1, true, true},
        {"default.asp, keep-alive", "/default.asp", 8, true, true},
        {"default.asp, keep-alive", "/default.asp", 32, true, true},
        {"static file, keep-alive", "/static.html", 8, true, true},
        {"default.asp, connection per request", "/default.asp", 8, false, true},
        {"default.asp, no cookie (new session each)", "/default.asp", 8, true, false},
    };
    std::printf("wjsite on %s:%d, page %zu bytes; each case at most %zu requests or %lld s\n", kHost, host.port,
                pageSize, kMaxRequests, static_cast<long long>(kMaxTime.count()));
    std::printf("%-44s %7s %9s %7s %10s %8s %8s %9s %9s %8s\n", "case", "clients", "requests", "failed", "req/s",
                "p50 ms", "p99 ms", "RSS@5k", "RSS end", "growth");
    for (const Case& c : cases) {
        const Figures f = run(host, c);
        std::printf("%-44s %7d %9zu %7zu %10.0f %8.3f %8.3f %8.1fM %8.1fM %7.2fM\n", c.name, c.clients, f.requests,
                    f.failures, static_cast<double>(f.requests) / f.seconds, f.p50, f.p99, f.rssWarm, f.rssEnd,
                    f.rssEnd - f.rssWarm);
    }
    std::printf("targets: at least 2000 req/s with 8 clients; RSS at the end within 5 MiB of RSS@5k "
                "(default.asp with 8 clients and without cookie)\n");
    return 0;
}
