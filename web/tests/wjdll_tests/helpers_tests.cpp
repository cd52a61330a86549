/*
 * Runs the component's small helpers, the text functions and the response headers against tables
 * of input and expected answers. Helpers that take no settings are called on a bare wjdll, while
 * those that depend on settings or the session run inside page() of the fixture. The error state
 * behind Err() is shared, so some tests raise a stale error first and expect the call to clear it.
 * The SiteTextTest and ResponseTest cases need neither a database nor a page.
 */
#include "pagefixture.h"

#include "wjdll/sitetext.h"

#include <algorithm>

namespace wjweb::test {
namespace {

using HelpersTest = PageTest;

// The rules are narrower than the mail standards: a plus tag is refused, and so is a last label of
// one letter (example.c) or four (example.info). Dots may not lead, trail or double on either side
// of the @.
TEST_F(HelpersTest, IsValidEmailKeepsTheSitesAddressRules)
{
    const std::pair<std::string, bool> cases[] = {
        {"abc@example.com", true},
        {"ABC@EXAMPLE.COM", true},
        {"a.b-c_d@ex-ample.com.cn", true},
        {"x@example.org", true},
        {"a@b@c.com", false},
        {".abc@example.com", false},
        {"abc.@example.com", false},
        {"abc@.example.com", false},
        {"abc@example.com.", false},
        {"a..b@example.com", false},
        {"abc@example", false},
        {"abc@example.c", false},
        {"abc@example.info", false},
        {"ab c@example.com", false},
        {"张三@example.com", false},
        {"abc@example.com\r\nBcc: x@example.org", false},
        {"abc@example.com, x@example.org", false},
        {"abc+tag@example.com", false},
        {"@example.com", false},
        {"abc@", false},
        {"", false},
    };
    wjdll w;
    for (const auto& [address, valid] : cases)
        EXPECT_EQ(w.IsValidEmail(Variant(address)), Variant(valid)) << address;
    EXPECT_EQ(w.IsValidEmail(Variant()), Variant(false));
}

TEST_F(HelpersTest, OutsideCp936NamesWhatBecameAQuestionMarkOnce)
{
    using List = std::vector<std::string>;
    // In the first text ¥ stands twice but is listed once, in order of first appearance. The last
    // text is joined from two literals because "\xffb" would be read as one hex escape.
    const std::pair<std::string, List> cases[] = {
        {"价格：¥100，©20，又¥5 😀", List{"¥", "©", "😀"}},
        {"中文 abc ？? ￥ €", List{}},
        {"", List{}},
        {std::string("a\xff") + "b", List{"\xff"}},
    };
    for (const auto& [text, outside] : cases) {
        SCOPED_TRACE(text);
        // The loop variable has the namespace's name; this compiles because a name before :: is
        // looked up only among namespaces and types.
        EXPECT_EQ(text::outsideCp936(text), outside);
        // Exactly what toCp936 turned into "?" beyond the question marks the text had.
        size_t marks = 0;
        // The search moves on by the length of the match, so an empty entry in the list would loop
        // for ever. The first text gives 2 + 1 + 1 = 4 marks.
        for (const std::string& c : outside)
            for (size_t at = 0; (at = text.find(c, at)) != std::string::npos; at += c.size())
                ++marks;
        // Counting bytes works because the second byte of a CP936 character starts at 0x40, above
        // "?" (0x3F).
        const std::string bytes = text::toCp936(text);
        EXPECT_EQ(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '?')),
                  marks + std::count(text.begin(), text.end(), '?'));
    }
}

TEST_F(HelpersTest, StrLengthCountsDoubleByteCharactersTwiceAndClearsTheErrorState)
{
    const std::pair<std::string, long long> cases[] = {
        {"张三abc", 7},
        {"", 0},
        {"abc", 3},
        {"ａ，", 4},       // full-width letter and comma: two bytes each
        {"é", 2},          // in the code page as a double-byte character
        {"😀", 2},         // two UTF-16 units, no code in the code page
        {"\xff" "a", 2},   // a byte that is no UTF-8 counts as one
    };
    wjdll w;
    for (const auto& [text, length] : cases) {
        Err().raise(errors::DatabaseFailed, "left over");
        EXPECT_EQ(w.strLength(Variant(text)), Variant(length)) << text;
        EXPECT_EQ(Err().number, 0);
    }
    // A number is measured by its text: 12345 has five digits.
    EXPECT_EQ(w.strLength(Variant(12345)), Variant(5));
}

TEST_F(HelpersTest, IsObjInstalledAnswersFromTheFixedTableAndClearsTheErrorState)
{
    const char* always[] = {"wj.wjdll", "WJ.WJDLL", "ADODB.Connection", "adodb.recordset"};
    const char* mail[] = {"CDONTS.NewMail", "jmail.message"};
    const char* files = "Scripting.FileSystemObject";
    const char* never[] = {"Scripting.Dictionary", "MSXML2.XMLHTTP", "WScript.Shell", "", "wj.wjdll2"};

    // The unconfigured pass must come first, since the settings belong to the fixture and nothing
    // resets them between passes.
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "mail and files configured" : "nothing configured");
        if (configured) {
            settings.mail = {"smtp://127.0.0.1:25", "user", "secret", "site@example.com"};
            settings.filesFolder = folder.path();
        }
        page([&](PageContext&, wjdll& w) {
            // Raises a stale error before each question, so every name proves the clearing by
            // itself. EXPECT is needed here: a fatal ASSERT returns void, which a lambda returning
            // bool cannot do.
            auto installed = [&w](const char* name) {
                Err().raise(errors::DatabaseFailed, "left over");
                const bool answer = w.IsObjInstalled(Variant(name)) == Variant(true);
                EXPECT_EQ(Err().number, 0) << name;
                return answer;
            };
            for (const char* name : always)
                EXPECT_TRUE(installed(name)) << name;
            for (const char* name : mail)
                EXPECT_EQ(installed(name), configured) << name;
            EXPECT_EQ(installed(files), configured);
            for (const char* name : never)
                EXPECT_FALSE(installed(name)) << name;
        });
    }
}

// The site is picked by "sysyz" in the session, and the page makes no Conndb call before asking.
TEST_F(HelpersTest, CheckDownPassComparesWithTheHashOfTheSessionsSite)
{
    session.set("sysyz", Variant(1));
    const PageResult r = page([](PageContext&, wjdll& w) {
        EXPECT_EQ(w.CheckDownPass(Variant(DownloadPassword)), Variant(true));
        EXPECT_EQ(w.CheckDownPass(Variant("download-secret")), Variant(false));
        EXPECT_EQ(w.CheckDownPass(Variant("")), Variant(false));
    });
    EXPECT_TRUE(r.ranToTheEnd);

    // The right password still fails when "sysyz" names no site: text that merely begins with 1 is
    // not cut down to 1, and 99 has no row.
    session.set("sysyz", Variant("1 or 1=1"));
    page([](PageContext&, wjdll& w) { EXPECT_EQ(w.CheckDownPass(Variant(DownloadPassword)), Variant(false)); });
    session.set("sysyz", Variant(99));
    page([](PageContext&, wjdll& w) { EXPECT_EQ(w.CheckDownPass(Variant(DownloadPassword)), Variant(false)); });
}

} // namespace
} // namespace wjweb::test

namespace wjweb::test {
namespace {

// Mail goes without TLS only to a server on this machine: what counts as one.
TEST(SiteTextTest, OnlyLoopbackHostsCountAsThisMachine)
{
    // All of 127.x.x.x counts, and ::1 with or without brackets. Names are compared whole, so
    // 127.0.0.1.example.com is a remote host despite its beginning.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},   {"127.8.9.1", true},          {"::1", true},          {"[::1]", true},
        {"localhost", true},   {"128.0.0.1", false},         {"10.0.0.1", false},    {"::2", false},
        {"example.com", false}, {"127.0.0.1.example.com", false}, {"localhost.example.com", false}, {"", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(text::isLoopbackHost(host), loopback) << host;
}

TEST(SiteTextTest, HtmlEscapeLeavesNoMarkupOrAttributeBreak)
{
    // The ampersand of an existing &amp; is escaped again, so text must pass through only once.
    EXPECT_EQ(text::htmlEscape("<a href=\"x\" title='y'>&amp;</a> 中文"),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt; 中文");
}

} // namespace
} // namespace wjweb::test

namespace wjweb::test {
namespace {

// A value from outside that reaches a header line cannot start a header of its own.
TEST(ResponseTest, RedirectAndAddHeaderKeepValuesOnTheirLine)
{
    Response response;
    // Redirect can leave by throwing ResponseEnded, and no page runs around it here to take that.
    try {
        response.Redirect("/a b.asp?x=1\r\nSet-Cookie: wjsid=evil&q=中");
    } catch (const ResponseEnded&) {
    }
    EXPECT_EQ(response.status(), 302);
    EXPECT_EQ(response.location(), "/a%20b.asp?x=1%0D%0ASet-Cookie:%20wjsid=evil&q=%E4%B8%AD");
    EXPECT_TRUE(response.ended());

    // A header with a line break in its name or value, or a colon in its name, is dropped whole
    // rather than cleaned, so only X-Ok remains.
    response.AddHeader("X-Ok", "fine");
    response.AddHeader("X-Bad", "a\r\nSet-Cookie: x=y");
    response.AddHeader("X-Bad\nTwo", "b");
    response.AddHeader("X:Colon", "c");
    ASSERT_EQ(response.headers().size(), 1u);
    EXPECT_EQ(response.headers()[0], std::make_pair(std::string("X-Ok"), std::string("fine")));
}

} // namespace
} // namespace wjweb::test
