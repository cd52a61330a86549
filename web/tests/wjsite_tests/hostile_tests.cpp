// The host against clients that send too much, too slowly or too often, over real sockets on 127.0.0.1.
#include "hostfixture.h"

#include "wjdll/sitetext.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace wjweb::test {
namespace {

using namespace std::chrono_literals;

// Drives a running host over loopback sockets and checks that bodies, header blocks, slow clients,
// connection counts, floods of new sessions and sign-in attempts stay within their limits while
// other clients are still served. Most tests start a host with the limits they need, take a
// session and its form token, send requests either raw or through curl, and then ask for an
// ordinary page to see that the host goes on. A form token counts together with the session whose
// page gave it, so the visit comes before the token and the token before the post.
std::string chunk(std::string_view data)
{
    // Sixteen hex digits, the line end and the terminating zero need 19 bytes at most. A pad of
    // 65,536 bytes gives "10000" and the line end.
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    // Empty data would give "0" and a blank line, which ends a chunked body, so callers pass data
    // that is not empty.
    return size + std::string(data) + "\r\n";
}

TEST_F(HostTest, BodiesOverTheLimitAreRefusedUnreadHoweverTheyAreSent)
{
    // With no settings passed, the limits met here are the ones the host has by default.
    start();
    const std::string id = visit();
    const std::string t = token(get("/member/login.asp", id));
    ASSERT_FALSE(t.empty());

    // A valid login in the first chunk: a page that ran would sign the member in.
    RawConnection c(port());
    ASSERT_TRUE(c.connected());
    // The first chunk ends in "&pad=", so the x bytes that follow only lengthen that one value.
    // The form stays well formed, and nothing but its size can be the ground for refusing it.
    ASSERT_TRUE(c.send("POST /member/login.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + id +
                       "\r\nContent-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
                       chunk("name=member&password=" + std::string(MemberPassword) + "&token=" + t + "&pad=")));
    const std::string pad(64 * 1024, 'x');
    // 256 MiB is 4,096 chunks of 64 KiB, a bound that ends the loop even if the host never
    // answers.
    constexpr size_t kOffered = size_t{256} << 20;
    size_t sent = 0;
    // The loop looks for an answer before each chunk and also stops when a send fails, since the
    // host may close while the client is still writing. No closing zero chunk is ever sent, so the
    // 413 has to come while the body is unfinished.
    while (sent < kOffered && !c.readable() && c.send(chunk(pad)))
        sent += pad.size();
    const HttpReply refused = c.readReply(AnswerMs);
    EXPECT_EQ(refused.status, 413);
    // What counts as sent includes bytes still in the socket buffers, so the bound is loose: 32
    // MiB is 512 of the 4,096 chunks.
    EXPECT_LT(sent, size_t{32} << 20) << "bytes the host took before it answered";
    EXPECT_TRUE(c.closedWithin(AnswerMs));
    const long resident = residentKiB(host->pid());
    // A reading of zero or less would pass the upper bound below without showing anything, so it
    // is ruled out first.
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, 64 * 1024) << "the host's resident memory in KiB";
    // The greeting is looked for under the session that sent the login. Had the page run on the
    // first chunk, this session's request could show it.
    EXPECT_EQ(get("/default.asp", id).body.find("欢迎您"), std::string::npos) << "the login page ran";

    // Nothing takes a body where there is no page: the answer comes before the body is sent at all.
    struct Case
    {
        const char* name;
        std::string head;
        int status;
    };
    // 1048577 is 1 MiB and one byte. The cases with a length send no byte of their body, and the
    // chunked one sends a single chunk without the closing one, so a host that waited for the
    // whole body would not answer in time.
    const Case cases[] = {
        {"a length past the limit", "POST /member/login.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n",
         413},
        {"a body to no page", "POST /nothing.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", 404},
        {"a chunked body to no page", "POST /nothing.asp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                          chunk("a=1"),
         404},
        {"a body to a static file", "POST /robots.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n", 404},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection r(port());
        ASSERT_TRUE(r.send(k.head));
        EXPECT_EQ(r.readReply(AnswerMs).status, k.status);
        EXPECT_TRUE(r.closedWithin(AnswerMs)) << "the unread body cannot be taken for the next request";
    }
    // A client that waits for leave to send its body gets it, and the page its body whole.
    const std::string memberId = visit();
    // The token comes from the form opened under memberId, and the 2,000 bytes of padding follow
    // it, so a body cut short or not waited for would not match its stated length.
    const std::string form = "name=member&password=" + std::string(MemberPassword) +
                             "&token=" + token(get("/member/login.asp", memberId)) + "&pad=" + std::string(2000, 'p');
    RawConnection e(port());
    // Only the head goes out here. The form follows once the interim 100 has been read, so that
    // the next reply read from the connection is the page's own.
    ASSERT_TRUE(e.send("POST /member/login.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + memberId +
                       "\r\nContent-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\n"
                       "Content-Length: " +
                       std::to_string(form.size()) + "\r\n\r\n"));
    EXPECT_EQ(e.readReply(AnswerMs).status, 100);
    ASSERT_TRUE(e.send(form));
    const HttpReply signedIn = e.readReply(AnswerMs);
    EXPECT_EQ(signedIn.status, 302);
    // The greeting is asked for with the session cookie of the login's answer, not with memberId,
    // because the signed-in session is the one that answer names.
    EXPECT_NE(get("/default.asp", signedIn.sessionCookie()).body.find("欢迎您，member"), std::string::npos);
    EXPECT_EQ(get("/robots.txt").status, 200);
}

TEST_F(HostTest, HeaderBlocksAreBoundedInBytesAndFields)
{
    start();
    // Each field is "X-Line-n: ", the value and a line end, so a one-digit line with 8,000 bytes
    // of value takes 8,012 bytes.
    auto lines = [](int count, size_t length) {
        std::string block;
        for (int n = 0; n < count; ++n)
            block += "X-Line-" + std::to_string(n) + ": " + std::string(length, 'v') + "\r\n";
        return block;
    };
    struct Case
    {
        const char* name;
        std::string fields;
        int status;
    };
    // The Host line counts as a field too: 100 made lines are 101 fields and 98 are 99. The byte
    // limit is tried apart from the count: nine long lines pass 72,000 bytes, over the 65,536 of
    // 64 KiB, while seven come to about 56,000. The 1,000 short lines take under 15,000 bytes, so
    // only their number can get them refused.
    const Case cases[] = {
        {"1,000 short lines", lines(1000, 1), 431},
        {"1,000 lines of 8,000 bytes", lines(1000, 8000), 431},
        {"101 fields", lines(100, 1), 431},
        {"nine lines of 8,000 bytes (past 64 KiB)", lines(9, 8000), 431},
        {"99 fields", lines(98, 1), 200},
        {"seven lines of 8,000 bytes", lines(7, 8000), 200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(port());
        // The send's result is left unchecked, because the host may refuse and close before a
        // block of 8 MB has all gone out. The reply decides the case.
        c.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n" + k.fields + "\r\n");
        const HttpReply r = c.readReply(AnswerMs);
        EXPECT_EQ(r.status, k.status);
        // An accepted block must bring the file whole. After a refused one the connection has to
        // close, since the rest of the block could otherwise be read as a new request.
        if (k.status == 200)
            EXPECT_EQ(r.body, readFile(www() + "/robots.txt"));
        else
            EXPECT_TRUE(c.closedWithin(AnswerMs));
    }
    EXPECT_EQ(get("/robots.txt").status, 200);
}

// Clients that trickle their header lines, a line every 200 ms until they are closed (or `stop`).
class Tricklers
{
public:
    // Every client is connected and has sent its request line and Host before the thread starts.
    // The blank line that would end the headers is never sent, so each request stays unfinished.
    Tricklers(int port, int count)
    {
        for (int n = 0; n < count; ++n) {
            m_clients.push_back(std::make_unique<RawConnection>(port));
            m_clients.back()->send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n");
        }
        m_thread = std::thread([this] {
            // The flag is looked at once a round, so the destructor may wait for a sleep of 200 ms
            // and one round of sends.
            for (int line = 0; !m_stop; ++line) {
                std::this_thread::sleep_for(200ms);
                for (auto& c : m_clients)
                    c->send("X-Slow-" + std::to_string(line) + ": y\r\n");
            }
        });
    }
    // The thread uses the clients and the flag, so it is joined before the members go. Destroying
    // a std::thread that is still joinable would also end the whole program.
    ~Tricklers()
    {
        m_stop = true;
        m_thread.join();
    }
    // Whether each was closed (its whole header block's deadline), however steadily its lines came.
    bool allClosed()
    {
        bool all = true;
        // closedWithin stands before "&& all" so that it is called for every client, even after
        // one has failed. The thread keeps sending lines during the wait, which is what makes this
        // a test of the block's deadline and not of an idle one.
        for (auto& c : m_clients)
            all = c->closedWithin(AnswerMs) && all;
        return all;
    }

private:
    // Filled before the thread starts and not changed until it has been joined, so both threads
    // may walk it without a lock.
    std::vector<std::unique_ptr<RawConnection>> m_clients;
    // Written by the destructor's thread and read by the sending one, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(HostTest, SlowAndIdleClientsCannotHoldTheSite)
{
    // Eight clients trickle their header lines, sixteen keep their connections open doing nothing,
    // none of them near a deadline: another client is served beside them all.
    start("[limits]\nheader_timeout = 600\nkeep_alive_timeout = 600\n");
    {
        // The inner scope ends these clients, and joins their thread, before the host is stopped
        // below.
        Tricklers slow(port(), 8);
        std::vector<std::unique_ptr<RawConnection>> idle;
        // Each idle client is served once first, which shows that the host has taken its
        // connection. A mere connect could still be waiting in the listen queue and hold nothing.
        for (int n = 0; n < 16; ++n) {
            idle.push_back(std::make_unique<RawConnection>(port()));
            ASSERT_TRUE(idle.back()->send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
            ASSERT_EQ(idle.back()->readReply(AnswerMs).status, 200);
        }
        // Three fresh connections in turn, so that one lucky slot among the busy ones is not
        // enough to pass.
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            RawConnection ninth(port());
            ninth.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n");
            EXPECT_EQ(ninth.readReply(AnswerMs).status, 200) << "served only once others were closed";
        }
    }
    // The first host goes before another starts with a short deadline, as the settings are given
    // at the start.
    host.reset();

    // The whole header block has its deadline, however steadily its lines come.
    start("[limits]\nheader_timeout = 2\n");
    Tricklers slow(port(), 8);
    EXPECT_TRUE(slow.allClosed());
}

TEST_F(HostTest, ConnectionsPastTheLimitAreAnswered503AndClosed)
{
    start("[limits]\nmax_connections = 4\n");
    // This string hides the fixture's get() for the rest of the test, so all requests here go over
    // raw connections. It does not ask for a close, so under HTTP/1.1 the connection stays open
    // after the answer.
    const std::string get = "GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> kept;
    // Each answer is read before the next connection is made, so all four are known to be held
    // when the fifth comes.
    for (int n = 0; n < 4; ++n) {
        kept.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(kept.back()->send(get));
        ASSERT_EQ(kept.back()->readReply(AnswerMs).status, 200);
    }
    RawConnection fifth(port());
    fifth.send(get);
    EXPECT_EQ(fifth.readReply(AnswerMs).status, 503) << "served past the limit, or closed without a word";
    EXPECT_TRUE(fifth.closedWithin(AnswerMs));
    // The first connection is used a second time: turning the fifth away must not cost an earlier
    // one its place.
    EXPECT_TRUE(kept.front()->send(get)) << "the kept ones go on";
    EXPECT_EQ(kept.front()->readReply(AnswerMs).status, 200);

    // A connection that goes makes room for the next.
    kept.pop_back();
    EXPECT_EQ(statusOnceServed(get), 200);
}

TEST_F(HostTest, CookielessFloodsSignNobodyOut)
{
    // Each flooding client sends 5,000 requests over one connection, so the allowance per
    // connection is set well above that.
    start("[limits]\nkeep_alive_requests = 100000\n");
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    // A visitor half-way through a login: the form's session came back once already.
    const std::string visitor = visit();
    const std::string formToken = token(get("/member/login.asp", visitor));
    ASSERT_FALSE(formToken.empty());

    // Four threads add to this, and it is read only after all of them have been joined.
    std::atomic<int> answered{0};
    std::vector<std::thread> flood;
    for (int n = 0; n < 4; ++n) {
        // No request carries a cookie, and an answer counts only if it sets a session cookie, so
        // every counted answer gave out a session. A thread that meets a failure just returns, and
        // the total then falls short.
        flood.emplace_back([&] {
            RawConnection c(port());
            for (int k = 0; k < 5000; ++k) {
                if (!c.send("GET /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\n\r\n"))
                    return;
                const HttpReply r = c.readReply(AnswerMs);
                if (r.status != 200 || r.sessionCookie().empty())
                    return;
                ++answered;
            }
        });
    }
    for (auto& t : flood)
        t.join();
    // Four clients with 5,000 requests each. A smaller number would mean the flood was cut short
    // and the checks below proved less than they claim.
    EXPECT_EQ(answered, 20000);

    const HttpReply menu = get("/admin/default.asp", admin);
    EXPECT_EQ(menu.status, 200);
    EXPECT_NE(menu.body.find("网站管理"), std::string::npos) << "the administrator was signed out";
    // The old session and the token taken before the flood are posted together. A redirect means
    // that both outlasted 20,000 newer sessions.
    const HttpReply in = request("/member/login.asp", {"-b", "wjsid=" + visitor, "-d", "name=member", "-d",
                                                       std::string("password=") + MemberPassword, "-d",
                                                       "token=" + formToken});
    EXPECT_EQ(in.status, 302) << "the visitor's form went stale";
}

TEST_F(HostTest, GeneratedPagesAreServedInTheirOwnEncoding)
{
    // This file is put in the folder directly, without the page that makes files.
    writeFile(www() + "/files/hand.html", "<p>made by hand</p>");
    start();
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    const std::string t = token(get("/admin/default.asp", admin));
    struct Case
    {
        const char* name;
        std::string content;
        const char* type;
    };
    const Case cases[] = {
        {"news.html", "<h1>工资新闻</h1><p>本月工资已于十五日发放，请查收。</p>", "text/html; charset=GBK"},
        {"notice.htm", "<p>通知：年终奖金</p>", "text/html; charset=GBK"},
        {"readme.txt", "工资条说明：应发合计、扣款合计、实发合计。", "text/plain; charset=GBK"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // --form-string sends a value as it stands. With -F, curl would take the leading "<" of
        // "<h1>" as an order to read the value from a file.
        const HttpReply made = request("/admin/makefile.asp",
                                       {"-b", "wjsid=" + admin, "--form-string", std::string("FileName=") + k.name,
                                        "--form-string", "FileInfo=" + k.content, "-F", "token=" + t});
        // If the file was not made, fetching it would only add misleading failures, so the test
        // ends here.
        ASSERT_NE(made.body.find("文件已生成"), std::string::npos) << made.body;
        const HttpReply served = get(std::string("/files/") + k.name);
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.header("content-type"), k.type);
        // The bytes on the wire are compared first, then turned back to UTF-8. The second check
        // would catch a character lost in the conversion, which the first would miss because both
        // of its sides would have lost it.
        EXPECT_EQ(served.body, text::toCp936(k.content));
        EXPECT_EQ(text::fromCp936(served.body), k.content);
    }
    // The rest of the document root is the site's own, in UTF-8.
    EXPECT_EQ(get("/about.html").header("content-type"), "text/html; charset=UTF-8");
    // The charset goes with the folder and not with the way a file came there. This one was never
    // converted, but its plain ASCII has the same bytes in both encodings.
    EXPECT_EQ(get("/files/hand.html").header("content-type"), "text/html; charset=GBK");
}

TEST_F(HostTest, SmallerRulesOfMailFilesAndPasswordsHold)
{
    namespace fs = std::filesystem;
    constexpr const char* smtpPassword = "smtp-pass-5150";
    // The listener is made before the host starts because its address goes into the host's
    // settings.
    SmtpListener smtp("site@example.com", smtpPassword);
    start("[smtp]\nurl = " + smtp.url() + "\nuser = site@example.com\npassword = " + smtpPassword +
          "\nsender = site@example.com\n[limits]\nlogin_attempts_per_minute = 4\n");
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword); // the first attempt
    ASSERT_FALSE(admin.empty());
    const std::string t = token(get("/admin/default.asp", admin));
    // Adds the administrator's session and token to every post. The -F makes the form multipart,
    // and the other fields go as literal strings, so a mail body that begins with "<p>" is not
    // taken for a file name.
    auto post = [&](const std::string& page, std::vector<std::string> fields) {
        std::vector<std::string> args = {"-b", "wjsid=" + admin, "-F", "token=" + t};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--form-string", f});
        return request(page, args);
    };
    auto mail = [&](const std::string& kind, const std::string& subject, const std::string& body) {
        return post("/admin/sendmail.asp", {"kind=" + kind, "MailFrom=visitor@example.org",
                                            "Mailto=boss@example.com", "MailSubject=" + subject, "Mailbody=" + body});
    };
    const std::string notSendable = "主题或正文含有不能发送的字符";
    // In CP936 these two characters are the bytes B9 A4 D7 CA. B9 cannot begin a character in
    // UTF-8, so the text is invalid from its first byte.
    const std::string gbk = text::toCp936("工资");

    struct Case
    {
        const char* name;
        std::function<void()> check;
    };
    // The cases share one host, one mail listener and one files folder, and they run in this
    // order. Several rely on what the earlier ones left, so a new case must clean up its files and
    // must not spend sign-in attempts that the last one counts.
    const Case cases[] = {
        {"a subject that is no UTF-8 is refused before connecting, with the page's error",
         [&] {
             // The count is compared with its value just before, so connections made earlier do
             // not matter.
             const int before = smtp.connections();
             EXPECT_NE(mail("SendMail", gbk, "<p>x</p>").body.find(notSendable), std::string::npos);
             EXPECT_EQ(smtp.connections(), before);
         }},
        {"a body that is no UTF-8 is refused before connecting",
         [&] {
             const int before = smtp.connections();
             // This kind of mail has " Send wrong" after the notice, so the longer text also shows
             // which form of the error page was given.
             EXPECT_NE(mail("SendMail1", "工资", "<p>" + gbk + "</p>").body.find(notSendable + " Send wrong"),
                       std::string::npos);
             EXPECT_EQ(smtp.connections(), before);
         }},
        {"a UTF-8 mail still goes out",
         [&] {
             EXPECT_NE(mail("SendMail", "工资", "<p>本月工资</p>").body.find("邮件已发出"), std::string::npos);
             // One message after three posted mails: the two refused above left none with the
             // listener.
             EXPECT_EQ(smtp.messages(1).size(), 1u);
         }},
        {"a control character in a file name is refused",
         [&] {
             // Each hex escape ends at a character that is no hex digit, "n" or ".", so every name
             // holds just one control character.
             for (const char* name : {"bad\x01name.html", "tab\tname.html", "bell\x07.txt"}) {
                 EXPECT_NE(post("/admin/makefile.asp", {std::string("FileName=") + name, "FileInfo=x"})
                               .body.find("文件名含有不允许的字符"),
                           std::string::npos)
                     << name;
             }
             // The folder must be empty here, so no case before this one may leave a file in it.
             // The next case removes the files it writes.
             EXPECT_TRUE(fs::is_empty(www() + "/files"));
         }},
        {"names of 236 and 255 bytes are written",
         [&] {
             // 255 bytes is the longest name that common Linux file systems take. The ending
             // ".html" uses five of them, so 250 letters go before it, and 231 for the name of
             // 236.
             for (const size_t length : {size_t{236}, size_t{255}}) {
                 const std::string name = std::string(length - 5, 'n') + ".html";
                 EXPECT_NE(post("/admin/makefile.asp", {"FileName=" + name, "FileInfo=长名"}).body.find("文件已生成"),
                           std::string::npos)
                     << length;
                 EXPECT_EQ(readFile(www() + "/files/" + name), text::toCp936("长名")) << length;
                 fs::remove(www() + "/files/" + name);
             }
         }},
        {"a FileInfo sent as a file part is refused, nothing written",
         [&] {
             writeFile(folder.file("upload.txt"), "uploaded");
             // With "@", curl sends the file's content as a file part with a name of its own. The
             // token and FileName are good, so the kind of part is all that is wrong with the
             // request.
             const HttpReply r =
                 request("/admin/makefile.asp", {"-b", "wjsid=" + admin, "-F", "token=" + t, "-F", "FileName=up.html",
                                                 "-F", "FileInfo=@" + folder.file("upload.txt")});
             EXPECT_EQ(r.status, 400);
             EXPECT_EQ(r.body.find("文件已生成"), std::string::npos);
             EXPECT_FALSE(fs::exists(www() + "/files/up.html"));
         }},
        {"static files may not be framed either",
         [&] {
             // Both ways of asking are tried: the first is a GET, and -I makes curl send a HEAD.
             EXPECT_EQ(get("/robots.txt").header("x-frame-options"), "DENY");
             EXPECT_EQ(request("/about.html", {"-I"}).header("x-frame-options"), "DENY");
         }},
        {"refused file names stay out of the log",
         [&] {
             // Two names try to leave the folder and the third has an ending other than those of
             // the files made above. "leak-77" is common to all three, so one search covers them.
             post("/admin/makefile.asp", {"FileName=../leak-7731.html", "FileInfo=x"});
             post("/admin/deletefile.asp", {"FileName=../leak-7731.html"});
             post("/admin/makefile.asp", {"FileName=leak-7732.php", "FileInfo=x"});
             // The refusal must be in the log, or the search for the names would also pass on a
             // log that held nothing.
             EXPECT_NE(readFile(hostLog()).find("MakeFile refused"), std::string::npos);
             EXPECT_EQ(readFile(hostLog()).find("leak-77"), std::string::npos);
         }},
        {"wrong passwords are counted per address and account",
         [&] {
             // The administrator's right password took none of his; four wrong ones use up the
             // member's attempts this minute, the right password included. The forms are opened
             // first, so that the posts come well within the minute on a loaded machine too.
             std::vector<std::pair<std::string, std::string>> forms;
             // Four forms are for the wrong passwords and the fifth for the right one, each with a
             // session of its own, so the count cannot hang on a single session.
             for (int n = 0; n < 5; ++n) {
                 const std::string id = visit();
                 forms.emplace_back(id, token(get("/member/login.asp", id)));
             }
             for (int n = 0; n < 4; ++n) {
                 const HttpReply r = request("/member/login.asp", {"-b", "wjsid=" + forms[n].first, "-d", "name=member",
                                                                   "-d", "password=wrong", "-d", "token=" + forms[n].second});
                 EXPECT_NE(r.body.find("用户名或密码错误"), std::string::npos) << n;
             }
             const auto& [id, formToken] = forms.back();
             const HttpReply refused = request("/member/login.asp", {"-b", "wjsid=" + id, "-d", "name=member", "-d",
                                                                     std::string("password=") + MemberPassword,
                                                                     "-d", "token=" + formToken});
             // The right password meets the limit before it can sign in: the answer names the wait
             // and sets no session cookie.
             EXPECT_EQ(refused.status, 429);
             EXPECT_EQ(refused.header("retry-after"), "60");
             EXPECT_EQ(refused.sessionCookie(), "");
             // Neither the administrator nor the download password is locked out with him.
             EXPECT_FALSE(login("/admin/login.asp", "admin", AdminPassword).empty());
             // Sent from the same address and under the very session just refused, so only the
             // kind of password differs.
             const HttpReply download = request("/download.asp", {"-b", "wjsid=" + id, "-d",
                                                                  std::string("downpass=") + DownloadPassword, "-d",
                                                                  "token=" + token(get("/download.asp", id))});
             EXPECT_EQ(download.status, 200);
             EXPECT_NE(download.body.find("密码正确"), std::string::npos);
         }},
    };
    // The checks use EXPECT, so a failing case is reported under its name and the later ones still
    // run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

} // namespace
} // namespace wjweb::test
