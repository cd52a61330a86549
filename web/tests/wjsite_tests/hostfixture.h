#pragma once

#include "webtestsupport.h"

#include "wjdll/sitedatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <regex>
#include <string>
#include <vector>

namespace wjweb::test {

// Password checks the tests' own host held (running), and queued.
struct CheckCounts
{
    size_t held = 0;
    size_t queued = 0;
};

// wjsite started on 127.0.0.1 (a free port) over a copy of the demo site, driven with curl.
class HostTest : public ::testing::Test
{
protected:
    HostTest()
    {
        namespace fs = std::filesystem;
        fs::copy(WEB_SITE_DIR "/www", www(), fs::copy_options::recursive);
        fs::create_directories(www() + "/files");
        fs::create_directories(folder.file("data"));
        copySiteDatabase(database());
    }

    ~HostTest() override
    {
        // Held checks hold the host's threads, which it waits for as it stops.
        if (!holding.empty())
            std::filesystem::remove(holding);
        host.reset();
    }

    std::string www() const { return folder.file("www"); }
    std::string database() const { return folder.file("data/site.db"); }
    std::string configPath() const { return folder.file("wjsite.ini"); }
    std::string hostLog() const { return folder.file("host.log"); }
    std::string requestLog() const { return folder.file("requests.log"); }

    // The configuration file with the test's own lines under each section header.
    void writeConfig(const std::string& extra = {}, unsigned mode = 0600)
    {
        writeFile(configPath(),
                  "[site]\ndocument_root = www\ndatabase = data/site.db\nfiles_folder = www/files\n"
                  "default_domain = example.com\ndownload_file = data/demo.zip\n[log]\nrequests = requests.log\n" +
                      extra,
                  mode);
    }

    // `wrapper` runs the host through another program (prlimit, …).
    // program: wjsite, or the tests' own host whose password checks a test can hold.
    void start(const std::string& extra = {}, std::vector<std::string> wrapper = {},
               const std::string& program = WJSITE_PROGRAM)
    {
        writeConfig(extra);
        wrapper.insert(wrapper.end(), {program, "--config", configPath(), "--port", "0"});
        host = std::make_unique<ChildProcess>(wrapper, hostLog());
        const std::string line = host->readLine();
        const size_t at = line.find("http://");
        ASSERT_NE(at, std::string::npos) << "wjsite did not start: " << line << readFile(hostLog());
        base = line.substr(at);
        if (!base.empty() && base.back() == '/')
            base.pop_back();
    }

    // One request; `args` are curl's own (headers, data, cookies); the path is sent as it is.
    HttpReply request(const std::string& path, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--path-as-is", base + path});
        return curl(args);
    }
    HttpReply get(const std::string& path, const std::string& sessionId = {}, const std::string& hostHeader = {})
    {
        std::vector<std::string> args;
        if (!sessionId.empty())
            args.insert(args.end(), {"-b", "wjsid=" + sessionId});
        if (!hostHeader.empty())
            args.insert(args.end(), {"-H", "Host: " + hostHeader});
        return request(path, args);
    }

    int port() const { return std::stoi(base.substr(base.rfind(':') + 1)); }

    // `raw` sent on a new connection from `from` (the default address when "") and again, until the
    // host serves it (200), for as long as the host may take to see that room was made: its status.
    int statusOnceServed(const std::string& raw, const std::string& from = {})
    {
        int status = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
             status != 200 && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            RawConnection next(port(), from);
            next.send(raw);
            status = next.readReply(AnswerMs).status;
        }
        return status;
    }

    static std::string token(const HttpReply& form)
    {
        std::smatch m;
        const std::regex re("name=\"token\" value=\"([0-9a-f]{32})\"");
        return std::regex_search(form.body, m, re) ? m[1].str() : std::string();
    }

    // The 退出 link of a page ("" when it has none), as the browser follows it.
    static std::string signOutLink(const HttpReply& page)
    {
        std::smatch m;
        const std::regex re("href=\"(/logout\\.asp\\?Logout=True)&amp;(token=[0-9a-f]{32})\"");
        return std::regex_search(page.body, m, re) ? m[1].str() + "&" + m[2].str() : std::string();
    }

    // A session that went through the domain dispatch of the main site.
    std::string visit()
    {
        return get("/", {}, "www.example.com").sessionCookie();
    }

    // Logs in on a fresh session; the new session id, or "" when refused.
    std::string login(const std::string& page, const std::string& name, const std::string& password)
    {
        const std::string id = visit();
        const std::string t = token(get(page, id));
        const HttpReply r = request(page, {"-b", "wjsid=" + id, "--data-urlencode", "name=" + name,
                                           "--data-urlencode", "password=" + password, "-d", "token=" + t});
        return r.status == 302 ? r.sessionCookie() : std::string();
    }

    // A login form's post as it goes over the wire; `extra` are header lines of its own.
    static std::string loginPost(const std::string& page, const std::string& name, const std::string& password,
                                 const std::string& token, const std::string& extra = {})
    {
        const std::string form = "name=" + name + "&password=" + password + "&token=" + token;
        return "POST " + page + " HTTP/1.1\r\nHost: www.example.com\r\n" + extra +
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
               "\r\n\r\n" + form;
    }

    // The same from a browser: on the session its form's page began, whose cookie it sends back.
    std::string browserLoginPost(const std::string& page, const std::string& name, const std::string& password,
                                 const std::string& extra = {})
    {
        const std::string id = visit();
        return loginPost(page, name, password, token(get(page, id)), "Cookie: wjsid=" + id + "\r\n" + extra);
    }

    // The tests' own host, whose password checks wait while the file `hold` exists (only those of the
    // password it holds, when it holds one); with WJSITE_TEST_HOLD_PAGES, its pages (only those of
    // the path it holds), holding their session's turn.
    void startHolding(const std::string& hold, const std::string& extra = {},
                      const std::string& variable = "WJSITE_TEST_HOLD_CHECKS")
    {
        holding = hold;
        start(extra, {"/usr/bin/env", variable + "=" + hold}, WJSITE_TESTING_PROGRAM);
    }

    // How often the host's log says `what` so far.
    size_t logged(const std::string& what) const
    {
        const std::string log = readFile(hostLog());
        size_t count = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++count;
        return count;
    }
    // The checks the tests' own host has held, and queued, so far.
    CheckCounts checkCounts() const
    {
        return {logged("a password check is held for the test"), logged("a password check waits for its turn")};
    }

    // Waits until `done` holds, for as long as the host may take to get there.
    void awaitHost(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(done()) << readFile(hostLog());
    }

    // Waits until the tests' own host has held `held` checks and queued `queued` since `since`.
    void awaitChecks(size_t held, size_t queued = 0, CheckCounts since = {})
    {
        awaitHost([&] {
            const CheckCounts now = checkCounts();
            return now.held >= since.held + held && now.queued >= since.queued + queued;
        });
    }

    // Waits until the host's log has said `what` `count` times.
    void awaitLogged(const std::string& what, size_t count)
    {
        awaitHost([&] { return logged(what) >= count; });
    }

    void sql(const std::string& text)
    {
        std::string error;
        auto db = SiteDatabase::open(database(), error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(db->exec(text)) << db->lastError();
    }

    TempFolder folder;
    std::unique_ptr<ChildProcess> host;
    std::string base;
    std::string holding; // the hold file of the tests' own host
};

} // namespace wjweb::test
