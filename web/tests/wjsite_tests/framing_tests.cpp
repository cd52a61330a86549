// How the host finds where a request ends: chunked bodies and their trailers, Transfer-Encoding,
// Host and the connection's end, over real sockets on 127.0.0.1.
#include "hostfixture.h"

#include <cstdio>

namespace wjweb::test {
namespace {

std::string chunk(std::string_view data)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

TEST_F(HostTest, ChunkedTrailersAreBoundedAndNeverJoinTheRequest)
{
    start();
    // Taken after the start and before the flood, so the later difference leaves out what the host
    // needs merely to run.
    const long before = residentKiB(host->pid());

    // 5,000 trailer lines of 4 KB: refused before they are held, the host as small as it was.
    RawConnection flood(port());
    ASSERT_TRUE(flood.send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                           "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
                           chunk("Email=a@example.com") + "0\r\n"));
    // Each line is 4,007 bytes, below the 8,192 of the long-line case further down, so here it is
    // the sum of the lines that must bring the refusal.
    const std::string line = "X-T: " + std::string(4000, 't') + "\r\n";
    int sent = 0;
    // Stops at the first sign of an answer or a failed send, so sent tells roughly how much the
    // host took before it refused.
    while (sent < 5000 && !flood.readable() && flood.send(line))
        ++sent;
    // The result is ignored because the host may have closed by now. If it had taken every line,
    // this blank line would complete the request.
    flood.send("\r\n");
    EXPECT_EQ(flood.readReply(AnswerMs).status, 431);
    // What the sockets' buffers hold besides, a few MB on loopback.
    EXPECT_LT(sent, 2500) << "trailer lines the host took before it answered";
    EXPECT_TRUE(flood.closedWithin(AnswerMs));
    // All 5,000 lines come to about 19 MiB, so a host that kept them would exceed these 16 MiB.
    EXPECT_LT(residentKiB(host->pid()) - before, 16 * 1024) << "KiB the host grew by";

    // A cookie in the trailer selects no session: the guard sends the visitor away.
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    // Without a real session the 302 below would come anyway and prove nothing about the trailer.
    ASSERT_FALSE(admin.empty());
    struct Case
    {
        const char* name;
        std::string trailer;
        int status;
    };
    const Case cases[] = {
        {"a cookie only in the trailer", "Cookie: wjsid=" + admin + "\r\n", 302},
        {"101 fields with the header block", [] {
             // These 100 short fields and the three of the header block make 103, so it is the
             // number of fields and not their length that is tested.
             std::string t;
             for (int n = 0; n < 100; ++n)
                 t += "X-F" + std::to_string(n) + ": 1\r\n";
             return t;
         }(),
         431},
        {"a line of more than 8,192 bytes", "X-Long: " + std::string(9000, 'l') + "\r\n", 431},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(port());
        ASSERT_TRUE(c.send("POST /admin/default.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                           "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
                           chunk("a=1") + "0\r\n" + k.trailer + "\r\n"));
        const HttpReply r = c.readReply(AnswerMs);
        EXPECT_EQ(r.status, k.status);
        // The status alone would not show a menu sent along with a redirect or an error, so the
        // body is searched too.
        EXPECT_EQ(r.body.find("网站管理"), std::string::npos);
    }
    // A small trailer is allowed and the body reaches the page whole.
    RawConnection ok(port());
    // The address is split over chunks of 11 and 8 bytes, so the page can show it whole only if
    // the chunks were joined without their size lines.
    ASSERT_TRUE(ok.send("POST /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nContent-Type: "
                        "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        chunk("Email=a@exa") + chunk("mple.com") + "0\r\nX-Checksum: 1\r\n\r\n"));
    const HttpReply checked = ok.readReply(AnswerMs);
    EXPECT_EQ(checked.status, 200);
    EXPECT_NE(checked.body.find("a@example.com"), std::string::npos);
}

TEST_F(HostTest, RequestsWhoseFramingIsInDoubtAreRefusedAndClosed)
{
    start();
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    // What a smuggler hides in the body: the administrator's menu under his cookie.
    const std::string hidden =
        "GET /admin/default.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + admin + "\r\n\r\n";
    // The framing must end with its own line break; the one added here closes the header block.
    // The hidden request then follows at once, where a host that took the body for empty would
    // read its next request.
    auto post = [&](const std::string& framing, const std::string& version = "1.1") {
        return "POST /tools/email.asp HTTP/" + version + "\r\nHost: www.example.com\r\n" + framing + "\r\n" + hidden;
    };
    struct Case
    {
        const char* name;
        std::string request;
        int status;
    };
    // An unsupported coding before a final chunked gets 501, whether the two share a line or not;
    // the other doubtful codings get 400. With "Content-Length: 0" beside identity, trusting the
    // length would turn the hidden text into a second request.
    const Case cases[] = {
        {"xchunked", post("Transfer-Encoding: xchunked\r\n"), 400},
        {"identity", post("Transfer-Encoding: identity\r\n"), 400},
        {"a quoted chunked", post("Transfer-Encoding: \"chunked\"\r\n"), 400},
        {"chunked, identity", post("Transfer-Encoding: chunked, identity\r\n"), 400},
        {"identity with a length", post("Transfer-Encoding: identity\r\nContent-Length: 0\r\n"), 400},
        {"an empty coding", post("Transfer-Encoding: \r\n"), 400},
        {"chunked twice", post("Transfer-Encoding: chunked, chunked\r\n"), 400},
        {"chunked in HTTP/1.0", post("Transfer-Encoding: chunked\r\n", "1.0"), 400},
        {"gzip, chunked", post("Transfer-Encoding: gzip, chunked\r\n"), 501},
        {"gzip, then chunked on a line of its own", post("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"),
         501},
        {"no Host", "GET /robots.txt HTTP/1.1\r\n\r\n" + hidden, 400},
        {"two Hosts", "GET /robots.txt HTTP/1.1\r\nHost: a.example.com\r\nHost: b.example.com\r\n\r\n" + hidden, 400},
        {"two Hosts in HTTP/1.0", "GET /robots.txt HTTP/1.0\r\nHost: a.example.com\r\nHost: b.example.com\r\n\r\n",
         400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(port());
        ASSERT_TRUE(c.send(k.request));
        EXPECT_EQ(c.readReply(AnswerMs).status, k.status);
        EXPECT_TRUE(c.closedWithin(AnswerMs));
        // Checked after the wait for the close, so that an answer to the hidden request has had
        // its time to arrive.
        EXPECT_EQ(c.dropped(), 0u) << "a second answer came";
    }
    // HTTP/1.0 needs no Host.
    RawConnection old(port());
    ASSERT_TRUE(old.send("GET /robots.txt HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(old.readReply(AnswerMs).status, 200);
}

TEST_F(HostTest, ConnectionCloseAndHttp10AreHonouredOnEveryAnswer)
{
    // Longer than a test waits for the close.
    start("[limits]\nkeep_alive_timeout = 600\n");
    struct Case
    {
        const char* name;
        std::string request;
        int status;
    };
    // The HTTP/1.0 requests carry no Connection field, so there the version alone must bring the
    // close. The static file, the missing file and the page are separate cases because each kind
    // of answer has to honour it.
    const Case cases[] = {
        {"a static file", "GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\nConnection: close\r\n\r\n", 200},
        {"a missing file", "GET /missing.html HTTP/1.1\r\nHost: www.example.com\r\nConnection: close\r\n\r\n", 404},
        {"a page", "GET /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\nConnection: close\r\n\r\n", 200},
        {"a static file in HTTP/1.0", "GET /robots.txt HTTP/1.0\r\n\r\n", 200},
        {"a missing file in HTTP/1.0", "GET /missing.html HTTP/1.0\r\n\r\n", 404},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(port());
        ASSERT_TRUE(c.send(k.request));
        const HttpReply r = c.readReply(AnswerMs);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.header("connection"), "close");
        EXPECT_TRUE(c.closedWithin(AnswerMs)) << "kept open for the keep-alive time";
    }
    // Without either the connection stays for the next request.
    RawConnection kept(port());
    ASSERT_TRUE(kept.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    EXPECT_EQ(kept.readReply(AnswerMs).status, 200);
    // Sent only after the first answer was read, so the second 200 shows that the connection
    // outlived a finished exchange.
    ASSERT_TRUE(kept.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    EXPECT_EQ(kept.readReply(AnswerMs).status, 200);
}

} // namespace
} // namespace wjweb::test
