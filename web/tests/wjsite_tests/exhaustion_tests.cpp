// The host's memory and connections against clients that hold them: slow readers of large answers,
// bodies held half-sent, one address opening many connections, over real sockets on 127.0.0.1.
#include "hostfixture.h"

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>
#include <unistd.h>

namespace wjweb::test {
namespace {

using namespace std::chrono_literals;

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
    const auto deadline = std::chrono::steady_clock::now() + 60s;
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
    auto download = [&] {
        auto c = std::make_unique<RawConnection>(port());
        c->send("POST /download.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + id +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(form.size()) + "\r\n\r\n" + form);
        return c;
    };
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int n = 0; n < 30; ++n)
        slow.push_back(download());
    awaitAnswers(slow);
    EXPECT_LT(residentKiB(host->pid()) - before, 64 * 1024) << "KiB the host grew by, 30 downloads of 8 MiB unread";

    // A megabyte of quotes to the address check, twenty times, never read.
    const std::string quotes = "Email=" + std::string(1000000, '"');
    std::vector<std::unique_ptr<RawConnection>> echoes;
    for (int n = 0; n < 20; ++n) {
        echoes.push_back(std::make_unique<RawConnection>(port()));
        echoes.back()->send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                            "application/x-www-form-urlencoded\r\nContent-Length: " +
                            std::to_string(quotes.size()) + "\r\n\r\n" + quotes);
    }
    awaitAnswers(echoes);
    EXPECT_LT(residentKiB(host->pid()) - before, 64 * 1024) << "KiB the host grew by, and 20 echoes unread";
    const HttpReply echoed = echoes.front()->readReply(10000);
    EXPECT_EQ(echoed.status, 200);
    EXPECT_LT(echoed.body.size(), 8192u);
    EXPECT_NE(echoed.body.find("地址过长"), std::string::npos);

    // Each download is the whole file, as it was.
    const HttpReply whole = slow.front()->readReply(60000);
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

    // A reader that stops: the answer's length no longer buys it minutes.
    RawConnection reader(port());
    ASSERT_TRUE(reader.send("GET /large.bin HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(reader.closedWithin(10000));
    EXPECT_LT(reader.dropped(), kFileBytes) << "the whole file went out to a reader that stopped";

    // A body trickled ten bytes at a time.
    RawConnection sender(port());
    ASSERT_TRUE(sender.send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                            "application/x-www-form-urlencoded\r\nContent-Length: 1000000\r\n\r\nEmail="));
    bool closed = false;
    for (int n = 0; n < 30 && !closed; ++n)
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
        ASSERT_EQ(held.back()->readReply(5000).status, 200);
    }
    RawConnection fifth(port());
    fifth.send(get);
    EXPECT_EQ(fifth.readReply(2000).status, 503);
    EXPECT_TRUE(fifth.closedWithin(3000));

    RawConnection other(port(), "127.0.0.2");
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.send(get));
    EXPECT_EQ(other.readReply(2000).status, 200) << "another address is served";

    held.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        std::this_thread::sleep_for(20ms);
        RawConnection next(port());
        next.send(get);
        status = next.readReply(2000).status;
    }
    EXPECT_EQ(status, 200) << "a connection that went made room";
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
        ASSERT_EQ(held.back()->readReply(5000).status, 200) << n;
    }
    RawConnection past(port(), "127.0.0.100");
    past.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n");
    EXPECT_EQ(past.readReply(2000).status, 503);
}

TEST_F(HostTest, BodiesInFlightShareOneBudget)
{
    start("[limits]\nbody_bytes_in_flight = 2621440\n");
    const std::string megabyte = "POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                                 "application/x-www-form-urlencoded\r\nContent-Length: 1048576\r\n\r\n";
    // Two clients hold a megabyte each, half-sent.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int n = 0; n < 2; ++n) {
        held.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(held.back()->send(megabyte + "Email=" + std::string(1000, 'x')));
    }
    std::this_thread::sleep_for(200ms);
    struct Case
    {
        const char* name;
        std::string request;
    };
    const Case cases[] = {
        {"a third megabyte", megabyte},
        {"a chunk of a megabyte", "POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                                  "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(port());
        ASSERT_TRUE(c.send(k.request));
        EXPECT_EQ(c.readReply(2000).status, 503) << "answered at once, before the body";
        EXPECT_TRUE(c.closedWithin(5000));
    }
    // What fits beside them is served.
    EXPECT_FALSE(login("/member/login.asp", "member", MemberPassword).empty());

    held.clear();
    int status = 0;
    const std::string body = "Email=" + std::string(1048576 - 6, 'y');
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        std::this_thread::sleep_for(20ms);
        RawConnection next(port());
        next.send(megabyte + body);
        status = next.readReply(5000).status;
    }
    EXPECT_EQ(status, 200) << "the bodies that went gave their room back";
}

} // namespace
} // namespace wjweb::test
