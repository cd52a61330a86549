#pragma once

#include "webtestsupport.h"

#include "wjdll/errorstate.h"
#include "wjdll/pagecontext.h"
#include "wjdll/sitedatabase.h"
#include "wjdll/wjdll.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wjweb::test {

// What a page left behind.
struct PageResult
{
    int status = 0;
    std::string location;
    std::string body;
    bool ended = false;
    bool ranToTheEnd = false; // the page's last line ran: nothing ended it
    long error = 0;           // the error state afterwards
};

// A site database in a folder of its own and the page objects of one visitor, with no HTTP.
class PageTest : public ::testing::Test
{
protected:
    PageTest()
    {
        settings.siteDatabase = folder.file("site.db");
        settings.defaultDomain = "example.com";
        copySiteDatabase(settings.siteDatabase);
        Err().clear();
    }

    // Runs `body` as a page with one component object; the request is set up by `request`.
    PageResult page(const std::function<void(PageContext&, wjdll&)>& body,
                    const std::function<void(Request&)>& request = {})
    {
        PageContext ctx(settings, session, application, [this](std::string_view line) { log.emplace_back(line); });
        ctx.request.setServerVariable("REMOTE_ADDR", "127.0.0.1");
        if (request)
            request(ctx.request);
        PageResult result;
        ctx.run([&](PageContext& c) {
            auto w = std::static_pointer_cast<wjdll>(c.server.CreateObject("wj.wjdll"));
            last = w;
            body(c, *w);
            result.ranToTheEnd = true;
        });
        result.status = ctx.response.status();
        result.location = ctx.response.location();
        result.body = ctx.response.body();
        result.ended = ctx.response.ended();
        result.error = Err().number;
        return result;
    }

    // A statement on the site database, outside any page.
    void sql(const std::string& text)
    {
        std::string error;
        auto db = SiteDatabase::open(settings.siteDatabase, error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(db->exec(text)) << db->lastError();
    }

    bool logHas(const std::string& part) const
    {
        for (const auto& line : log) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    TempFolder folder;
    SiteSettings settings;
    Session session;
    Application application;
    std::vector<std::string> log;
    std::shared_ptr<wjdll> last; // the page's object, for its properties afterwards
};

} // namespace wjweb::test
