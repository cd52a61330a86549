// The host's memory and connections against clients that hold them: slow readers of large answers,
// bodies held half-sent, one address opening many connections, over real sockets on 127.0.0.1.
#include "hostfixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>
#include <unistd.h>

namespace wjweb::test {
namespace {

using namespace std::chrono_literals;

// As long as a test waits for what it waits on the host to do.
constexpr std::chrono::milliseconds kAnswerWait{AnswerMs};

// A file of `bytes` whose pages the host must read to send: a byte every 4 KiB, the rest a hole.
void writeLargeFile(const std::string& path, size_t bytes)
{
    writeFile(path, "");
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    for (size_t at = 0; at < bytes; at += 4096) {
        std::fseek(f, static_cast<long>(at), SEEK_SET);
        std::fputc('d', f);
    }
    std::fclose(f);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
}

// Waits until every connection has its answer waiting to be read.
void awaitAnswers(std::vector<std::unique_ptr<RawConnection>>& clients)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (auto& c : clients) {
        while (!c->readable() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(c->readable()) << "no answer came";
    }
}

TEST_F(HostTest, SlowReadersOfDownloadsAndEchoesHoldNoMemory)
{
    constexpr size_t kFileBytes = 8 << 20;
    writeLargeFile(folder.file("data/demo.zip"), kFileBytes);
    start("[limits]\nlogin_attempts_per_minute = 1000\nmax_connections_per_address = 200\nwrite_timeout = 60\n");
    const std::string id = visit();
    const std::string t = token(get("/download.asp", id));
    ASSERT_FALSE(t.empty());
    const long before = residentKiB(host->pid());

    const std::string form = "downpass=" + std::string(DownloadPassword) + "&token=" + t;
    // From addresses of their own: one address has one password check at a time.
    auto download = [&](int n) {
        auto c = std::make_unique<RawConnection>(port(), "127.0.0." + std::to_string(2 + n));
        c->send("POST /download.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + id +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(form.size()) + "\r\n\r\n" + form);
        return c;
    };
    // One after another, each left unread once its answer has begun: the session's requests take
    // turns, and the session has room for a few waiting only.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int n = 0; n < 30; ++n) {
        slow.push_back(download(n));
        awaitAnswers(slow);
    }
    EXPECT_LT(residentKiB(host->pid()) - before, 64 * 1024) << "KiB the host grew by, 30 downloads of 8 MiB unread";

    // A megabyte of quotes to the address check, twenty times, never read; one after another, as
    // many bodies of a megabyte at once would find the addresses' shares of their budget too small.
    const std::string quotes = "Email=" + std::string(1000000, '"');
    std::vector<std::unique_ptr<RawConnection>> echoes;
    for (int n = 0; n < 20; ++n) {
        std::vector<std::unique_ptr<RawConnection>> echo;
        echo.push_back(std::make_unique<RawConnection>(port(), "127.0.0." + std::to_string(40 + n)));
        echo.back()->send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(quotes.size()) + "\r\n\r\n" + quotes);
        awaitAnswers(echo);
        echoes.push_back(std::move(echo.front()));
    }
    EXPECT_LT(residentKiB(host->pid()) - before, 64 * 1024) << "KiB the host grew by, and 20 echoes unread";
    const HttpReply echoed = echoes.front()->readReply(AnswerMs);
    EXPECT_EQ(echoed.status, 200);
    EXPECT_LT(echoed.body.size(), 8192u);
    EXPECT_NE(echoed.body.find("地址过长"), std::string::npos);

    // Each download is the whole file, as it was.
    const HttpReply whole = slow.front()->readReply(AnswerMs);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-disposition"), "attachment; filename=\"demo.zip\"");
    EXPECT_EQ(whole.header("content-type"), "application/octet-stream");
    EXPECT_EQ(whole.body, readFile(folder.file("data/demo.zip")));
}

TEST_F(HostTest, PageAnswersPastTheirBudgetAre503)
{
    start("[limits]\nanswer_bytes_in_flight = 1024\n");
    const std::string id = visit();
    // The settings page is some KiB: it cannot go out under a budget of one.
    const HttpReply page = get("/default.asp", id);
    EXPECT_EQ(page.status, 503);
    EXPECT_EQ(page.body, "503 Service Unavailable\n");
    // Static files are sent from the disk and take none of it.
    EXPECT_EQ(get("/robots.txt").status, 200);
}

TEST_F(HostTest, AnswersAndBodiesThatDoNotMoveAreCutOff)
{
    constexpr size_t kFileBytes = 16 << 20;
    writeLargeFile(www() + "/large.bin", kFileBytes);
    start("[limits]\nwrite_timeout = 1\nread_timeout = 1\n");

    // A reader that stops, past the pause of three windows a reader may take: the answer's length
    // no longer buys it minutes.
    RawConnection reader(port());
    ASSERT_TRUE(reader.send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    std::this_thread::sleep_for(6s);
    EXPECT_TRUE(reader.closedWithin(AnswerMs));
    EXPECT_LT(reader.dropped(), kFileBytes) << "the whole file went out to a reader that stopped";

    // A body trickled ten bytes at a time, for as long as the host keeps it.
    RawConnection sender(port());
    ASSERT_TRUE(sender.send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                            "application/x-www-form-urlencoded\r\nContent-Length: 1000000\r\n\r\nEmail="));
    bool closed = false;
    for (const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
         !closed && std::chrono::steady_clock::now() < deadline;)
        closed = !sender.send(std::string(10, 'a')) || sender.closedWithin(200);
    EXPECT_TRUE(closed) << "a trickled body held its connection for the deadline of its length";
}

TEST_F(HostTest, OneAddressCannotTakeEveryConnection)
{
    start("[limits]\nmax_connections_per_address = 4\n");
    const std::string get = "GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int n = 0; n < 4; ++n) {
        held.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(held.back()->send(get));
        ASSERT_EQ(held.back()->readReply(AnswerMs).status, 200);
    }
    RawConnection fifth(port());
    fifth.send(get);
    EXPECT_EQ(fifth.readReply(AnswerMs).status, 503);
    EXPECT_TRUE(fifth.closedWithin(AnswerMs));

    RawConnection other(port(), "127.0.0.2");
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.send(get));
    EXPECT_EQ(other.readReply(AnswerMs).status, 200) << "another address is served";

    held.pop_back();
    EXPECT_EQ(statusOnceServed(get), 200) << "a connection that went made room";
}

TEST_F(HostTest, TheConnectionLimitFitsTheDescriptorLimit)
{
    // A soft limit below the hard one is raised.
    start({}, {"/usr/bin/prlimit", "--nofile=256:8192", "--"});
    EXPECT_EQ(get("/robots.txt").status, 200);
    EXPECT_NE(readFile(hostLog()).find("the descriptor limit was raised from 256 to 8192"), std::string::npos)
        << readFile(hostLog());
    EXPECT_EQ(readFile(hostLog()).find("max_connections lowered"), std::string::npos);
    host.reset();

    // A hard limit that cannot hold the connections lowers their number, and the next is refused.
    start({}, {"/usr/bin/prlimit", "--nofile=256:256", "--"});
    std::smatch m;
    const std::string log = readFile(hostLog());
    ASSERT_TRUE(std::regex_search(log, m, std::regex("max_connections lowered from 1000 to ([0-9]+) to fit the "
                                                     "descriptor limit of 256")))
        << log;
    const int fit = std::stoi(m[1].str());
    ASSERT_GT(fit, 8);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int n = 0; n < fit; ++n) {
        held.push_back(std::make_unique<RawConnection>(port(), "127.0.0." + std::to_string(2 + n / 20)));
        ASSERT_TRUE(held.back()->send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
        ASSERT_EQ(held.back()->readReply(AnswerMs).status, 200) << n;
    }
    RawConnection past(port(), "127.0.0.100");
    past.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n");
    EXPECT_EQ(past.readReply(AnswerMs).status, 503);
}

// Until the host has read what every one of `clients` sent: its budget has judged it.
void awaitTaken(int port, const std::vector<std::unique_ptr<RawConnection>>& clients)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    auto taken = [&] {
        for (const auto& c : clients) {
            if (c->unsent() > 0)
                return false;
        }
        const std::vector<TcpSocket> sockets = tcpSocketsOn(port);
        return std::all_of(sockets.begin(), sockets.end(), [](const TcpSocket& s) { return s.receiveQueue == 0; });
    };
    while (!taken() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(taken()) << "the host did not read what was sent";
}

TEST_F(HostTest, BodiesCountAsTheyArriveAndNoFewAddressesTakeTheWholeBudget)
{
    // 8 MiB of bodies in flight: one address alone holds at most a quarter, every one at least a
    // body of the largest size (1 MiB) while the whole is not held.
    start("[limits]\nbody_bytes_in_flight = 8388608\nread_timeout = 60\n");
    const std::string megabyte = "POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                                 "application/x-www-form-urlencoded\r\nContent-Length: 1048576\r\n\r\n";
    const std::string almost = megabyte + "Email=" + std::string(1048576 - 7, 'x');
    std::vector<std::unique_ptr<RawConnection>> held;
    auto hold = [&](const std::string& from, const std::string& bytes) {
        held.push_back(std::make_unique<RawConnection>(port(), from));
        held.back()->send(bytes);
    };

    // Two addresses declare 32 MiB of bodies and send none of it: that holds no room.
    for (int n = 0; n < 32; ++n)
        hold(n % 2 ? "127.0.0.2" : "127.0.0.3", megabyte);
    awaitTaken(port(), held);
    for (const auto& c : held)
        EXPECT_FALSE(c->readable()) << "a declaration was answered";
    EXPECT_FALSE(login("/admin/login.asp", "admin", AdminPassword).empty()) << "a third address could not sign in";

    // What arrives counts: one address holds two bodies of nearly a megabyte, and no third.
    hold("127.0.0.5", almost);
    hold("127.0.0.5", almost);
    awaitTaken(port(), held);
    struct Case
    {
        const char* name;
        std::string request;
    };
    const Case cases[] = {
        {"a third body", almost},
        {"a chunk of a megabyte", "POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                                  "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
                                  "100000\r\nEmail=" +
                                      std::string(65536, 'c')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(port(), "127.0.0.5");
        ASSERT_TRUE(c.send(k.request));
        EXPECT_EQ(c.readReply(AnswerMs).status, 503);
        EXPECT_TRUE(c.closedWithin(AnswerMs));
    }
    // Another address is served beside it.
    RawConnection other(port(), "127.0.0.6");
    ASSERT_TRUE(other.send(megabyte + "Email=" + std::string(1048576 - 6, 'y')));
    EXPECT_EQ(other.readReply(AnswerMs).status, 200);

    // Addresses one after another each hold one such body, which no share falls below, until the
    // whole is held: then the next is refused, and a sign-in is still read.
    const size_t heldBefore = held.size();
    for (int n = 0; n < 6; ++n)
        hold("127.0.0." + std::to_string(10 + n), almost);
    awaitTaken(port(), held);
    for (size_t n = heldBefore; n < held.size(); ++n)
        EXPECT_FALSE(held[n]->readable()) << "a body within the budget was refused: " << n - heldBefore;
    RawConnection full(port(), "127.0.0.30");
    ASSERT_TRUE(full.send(almost));
    EXPECT_EQ(full.readReply(AnswerMs).status, 503) << "a body past the whole";
    EXPECT_FALSE(login("/admin/login.asp", "admin", AdminPassword).empty()) << "a sign-in was refused";

    held.clear();
    EXPECT_EQ(statusOnceServed(megabyte + "Email=" + std::string(1048576 - 6, 'y'), "127.0.0.9"), 200)
        << "the bodies that went gave their room back";
}

TEST_F(HostTest, ManySmallHoldersRefuseNoBodyAndAnIPv6SubscribersBodiesShareOneShare)
{
    start("[host]\ntrusted_proxies = 127.0.0.1\n[limits]\nread_timeout = 60\n");
    const std::string declared = "POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                                 "application/x-www-form-urlencoded\r\nContent-Length: 1048576\r\n";
    // 150 addresses each hold 9,000 bytes of a body announced at a megabyte: a few KiB of the budget.
    std::vector<std::unique_ptr<RawConnection>> holders;
    for (int n = 0; n < 150; ++n) {
        holders.push_back(std::make_unique<RawConnection>(port(), "127.0.3." + std::to_string(1 + n)));
        ASSERT_TRUE(holders.back()->send(declared + "\r\nEmail=" + std::string(9000 - 6, 'h')));
    }
    awaitTaken(port(), holders);
    // Another address's form of 40,000 bytes is read whole, and so is the administrator's page to make.
    RawConnection form(port(), "127.0.4.1");
    const std::string body = "Email=" + std::string(40000 - 6, 'f');
    ASSERT_TRUE(form.send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(form.readReply(AnswerMs).status, 200);
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    const HttpReply made = request("/admin/makefile.asp",
                                   {"-b", "wjsid=" + admin, "-H", "Host: www.example.com", "--form-string",
                                    "token=" + token(get("/admin/default.asp", admin)), "--form-string",
                                    "FileName=page.html", "--form-string", "FileInfo=" + std::string(30000, 'p')});
    EXPECT_EQ(made.status, 200);
    EXPECT_NE(made.body.find("文件已生成！"), std::string::npos) << made.body;
    holders.clear();

    // Bodies count an IPv6 subscriber by his /56, as the checks do: his /64s share a quarter of the
    // budget between them, while another subscriber's /64 is read beside them.
    const std::string almost = "Email=" + std::string(1048576 - 7, 'x');
    auto hold = [&](const std::string& from, int bodies) {
        for (int n = 0; n < bodies; ++n) {
            holders.push_back(std::make_unique<RawConnection>(port()));
            ASSERT_TRUE(holders.back()->send(declared + "X-Forwarded-For: " + from + "\r\n\r\n" + almost));
        }
        awaitTaken(port(), holders);
    };
    auto refused = [&](size_t from) {
        int count = 0;
        for (size_t n = from; n < holders.size(); ++n)
            count += holders[n]->readable() ? 1 : 0;
        return count;
    };
    hold("2001:db8:1:201::1", 12);
    EXPECT_EQ(refused(0), 0);
    hold("2001:db8:1:202::1", 6);
    EXPECT_GT(refused(12), 0) << "a second /64 of the /56 was given a share of its own";
    EXPECT_LT(refused(12), 6);
    const size_t other = holders.size();
    hold("2001:db8:1:300::1", 6);
    EXPECT_EQ(refused(other), 0) << "another /56 was refused";
}

// The host's ends of its connections, its listener aside: open, or closed and still held by the kernel.
std::vector<TcpSocket> connectionsOn(int port)
{
    constexpr int kListening = 10;
    std::vector<TcpSocket> found = tcpSocketsOn(port);
    std::erase_if(found, [](const TcpSocket& s) { return s.state == kListening; });
    return found;
}

// The bytes queued on the host's side for its clients, once they are gone or after `within`.
size_t sendQueuesLeft(int port, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        size_t left = 0;
        for (const TcpSocket& s : connectionsOn(port))
            left += s.sendQueue;
        if (left == 0 || std::chrono::steady_clock::now() > deadline)
            return left;
        std::this_thread::sleep_for(50ms);
    }
}

TEST_F(HostTest, ReadersCutForSlownessLeaveNoSendQueueBehind)
{
    constexpr int kEstablished = 1;
    writeLargeFile(www() + "/large.bin", 32 << 20);
    start("[limits]\nwrite_timeout = 1\n");
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int n = 0; n < 4; ++n) {
        readers.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(readers.back()->send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    }
    // They never read: what waits for each in the kernel, until the host has cut them all.
    size_t largest = 0;
    size_t open = readers.size();
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        open = 0;
        for (const TcpSocket& s : connectionsOn(port())) {
            if (s.state == kEstablished) {
                ++open;
                largest = std::max(largest, s.sendQueue);
            }
        }
    }
    ASSERT_EQ(open, 0u) << "readers that stopped were not cut";
    EXPECT_LT(largest, size_t{256} << 10) << "bytes queued for one reader that stopped";
    EXPECT_EQ(sendQueuesLeft(port(), kAnswerWait), 0u) << "bytes the kernel still holds for readers that were cut";
}

TEST_F(HostTest, AnswersWrittenWholeButNeverTakenLeaveNoSendQueueBehind)
{
    // More than the reader's receive window, less than that and the host's send buffer together:
    // the host writes it all, and the rest waits in its queue.
    writeLargeFile(www() + "/medium.bin", 160 * 1024);
    start("[limits]\nkeep_alive_timeout = 1\nwrite_timeout = 2\n");
    struct Case
    {
        const char* name;
        std::string request;
    };
    const Case cases[] = {
        {"kept open, then idle", "GET /medium.bin HTTP/1.1\r\nHost: www.example.com\r\n\r\n"},
        {"closed after the answer", "GET /medium.bin HTTP/1.0\r\n\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection reader(port());
        ASSERT_TRUE(reader.send(k.request));
        // Waited for, not timed: the answer is queued once the host has written it.
        size_t queued = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
             queued == 0 && std::chrono::steady_clock::now() < deadline; std::this_thread::yield())
            queued = sendQueuesLeft(port(), 0s);
        EXPECT_GT(queued, 0u) << "the answer did not wait for its reader";
        EXPECT_EQ(sendQueuesLeft(port(), kAnswerWait), 0u) << "bytes the kernel still holds for a reader the host gave up on";
    }
}

TEST_F(HostTest, AReaderAFewTimesTheRuleGetsTheWholeFile)
{
    // Larger than what the kernel would queue for one connection unbounded (4 MiB here).
    constexpr size_t kRule = 256 * 1024;
    writeLargeFile(www() + "/large.bin", 6 << 20);
    const std::string file = readFile(www() + "/large.bin");
    start("[limits]\nwrite_timeout = 1\nmin_bytes_per_second = " + std::to_string(kRule) + "\n");
    RawConnection reader(port());
    ASSERT_TRUE(reader.send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\nConnection: close\r\n\r\n"));
    const std::string got = reader.readPaced(3 * kRule, file.size() + 4096, AnswerMs);
    const size_t head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(got.size() - head - 4, file.size()) << "bytes of the file the reader got";
    EXPECT_TRUE(got.compare(head + 4, std::string::npos, file) == 0);
}

TEST_F(HostTest, AReaderInBurstsAboveTheRuleGetsTheWholeFile)
{
    // A reader that empties a small receive buffer every 1.2 windows, at one and a half times the
    // rule on average: windows pass in which it takes nothing at all, the first among them.
    constexpr size_t kRule = 128 * 1024;
    writeLargeFile(www() + "/large.bin", 1 << 20);
    const std::string file = readFile(www() + "/large.bin");
    start("[limits]\nwrite_timeout = 1\nmin_bytes_per_second = " + std::to_string(kRule) + "\n");
    RawConnection reader(port(), {}, 8192);
    ASSERT_TRUE(reader.send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\nConnection: close\r\n\r\n"));
    const std::string got = reader.readPaced(3 * kRule / 2, file.size() + 4096, AnswerMs, 1200);
    const size_t head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(got.size() - head - 4, file.size()) << "bytes of the file the reader got";
    EXPECT_TRUE(got.compare(head + 4, std::string::npos, file) == 0);
}

// Whether the host has ended its side of its one connection on `port` (sent its FIN, or closed).
bool hostEndedItsSide(int port)
{
    constexpr int kEstablished = 1;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<TcpSocket> open = connectionsOn(port);
        if (std::none_of(open.begin(), open.end(), [](const TcpSocket& s) { return s.state == kEstablished; }))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(HostTest, AReaderATenthAboveTheRuleInBurstsSixSecondsApartGetsTheWholeFile)
{
    // Windows of 2 s: the reader takes nothing for three of them at a time, then all the rule and a
    // tenth more allow since the start, through a small receive buffer.
    constexpr size_t kRule = 64 * 1024;
    writeLargeFile(www() + "/large.bin", 1200 * 1024);
    const std::string file = readFile(www() + "/large.bin");
    start("[limits]\nwrite_timeout = 2\nmin_bytes_per_second = " + std::to_string(kRule) + "\n");
    RawConnection reader(port(), {}, 8192);
    ASSERT_TRUE(reader.send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\nConnection: close\r\n\r\n"));
    const std::string got = reader.readPaced(kRule * 11 / 10, file.size() + 4096, AnswerMs, 6000);
    const size_t head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(got.size() - head - 4, file.size()) << "bytes of the file the reader got";
    EXPECT_TRUE(got.compare(head + 4, std::string::npos, file) == 0);
}

TEST_F(HostTest, AClientThatEndsItsSendingGetsItsAnswerWhole)
{
    writeLargeFile(www() + "/large.bin", 1 << 20);
    const std::string file = readFile(www() + "/large.bin");
    start();
    // A kept connection whose client shuts its sending side after the request, reading all but the
    // last 64 KiB: the rest waits for it in the host's send queue when the host reads the end.
    RawConnection client(port(), {}, 4096);
    ASSERT_TRUE(client.send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    ASSERT_TRUE(client.shutdownSending());
    std::string got = client.readUpTo(4096, AnswerMs);
    const size_t head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    const size_t whole = head + 4 + file.size();
    got += client.readUpTo(whole - 65536 - got.size(), AnswerMs);
    ASSERT_EQ(got.size(), whole - 65536);
    ASSERT_TRUE(hostEndedItsSide(port())) << "the host never took the client's end";

    bool graceful = false;
    got += client.readToEnd(AnswerMs, graceful);
    EXPECT_TRUE(graceful) << "the connection was reset";
    EXPECT_EQ(got.size(), whole);
    EXPECT_TRUE(got.compare(head + 4, std::string::npos, file) == 0);
}

} // namespace
} // namespace wjweb::test
