#include "pages.h"

#include "siteaccounts.h"

#include "wjdll/errorstate.h"
#include "wjdll/pagecontext.h"
#include "wjdll/sitetext.h"
#include "wjdll/wjdll.h"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace wjweb::host {

namespace {

using text::htmlEscape;

std::shared_ptr<wjdll> component(PageContext& ctx)
{
    return std::static_pointer_cast<wjdll>(ctx.server.CreateObject(wjdll::ProgId));
}

std::string pageStart(std::string_view title)
{
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           htmlEscape(title) + "</title><link rel=\"stylesheet\" href=\"/site.css\"></head><body><main>";
}

constexpr std::string_view kPageEnd = "</main></body></html>\n";

std::string layout(std::string_view title, std::string_view body)
{
    return pageStart(title) + std::string(body) + std::string(kPageEnd);
}

constexpr std::string_view kHome = "/default.asp";

// Where a refusal leads back to: the form that was refused (or the menu), under its own name.
struct Back
{
    std::string_view href;
    std::string_view caption;
};
constexpr Back kHomeBack{kHome, "返回首页"};

// The links at the foot of a refusal: back to the form, and home.
std::string backLinks(const Back& back)
{
    std::string links = "<nav><a href=\"" + htmlEscape(back.href) + "\">" + htmlEscape(back.caption) + "</a>";
    if (back.href != kHome)
        links += " <a href=\"" + std::string(kHome) + "\">返回首页</a>";
    return links + "</nav>";
}

// A refusal as a page of its own: under the form's name, why in words (HTML), and the way back.
[[noreturn]] void refuse(PageContext& ctx, int status, std::string_view title, const std::string& why,
                         const Back& back, std::string_view more = {})
{
    ctx.response.setStatus(status);
    ctx.response.Write(layout(title, "<h1>" + htmlEscape(title) + "</h1>" + why + std::string(more) + backLinks(back)));
    ctx.response.End();
}

// A refusal that asks the visitor to come back: `Retry-After` for the browser, and in words.
[[noreturn]] void refuseForNow(PageContext& ctx, int status, std::string_view title, std::string_view text,
                               int seconds, const Back& back, std::string_view more = {})
{
    ctx.response.AddHeader("Retry-After", std::to_string(seconds));
    refuse(ctx, status, title,
           "<p>" + std::string(text) + "</p><p>请在 " + std::to_string(seconds) + " 秒后再试。</p>", back, more);
}

// A page's form as its refusals name it, by the page's path without the leading "/": its title, and
// where they lead back to.
struct Form
{
    std::string_view title;
    Back back;
};

constexpr std::string_view kMenu = "/admin/default.asp";
constexpr Back kMenuBack{kMenu, "返回网站管理"};

Form formOf(std::string_view path)
{
    constexpr std::pair<std::string_view, Form> forms[] = {
        {"member/login.asp", {"会员登录", {"/member/login.asp", "返回会员登录"}}},
        {"admin/login.asp", {"管理员登录", {"/admin/login.asp", "返回管理员登录"}}},
        {"download.asp", {"下载中心", {"/download.asp", "返回下载中心"}}},
    };
    for (const auto& [page, form] : forms) {
        if (equalsNoCase(page, path))
            return form;
    }
    if (equalsNoCase(path.substr(0, 6), "admin/"))
        return {"网站管理", kMenuBack};
    return {"系统提示", kHomeBack};
}

// Thrown where a page finds the site database unavailable (missing, unreadable, locked by another
// program): the page ends, and runSitePage answers that the site cannot be reached.
struct SiteUnavailable
{
};

[[noreturn]] void siteUnavailable(PageContext& ctx, std::string_view why)
{
    ctx.log(why);
    throw SiteUnavailable{};
}

void requireDatabase(PageContext& ctx)
{
    std::string why;
    if (ctx.database() || ctx.openDatabase(why))
        return;
    siteUnavailable(ctx, "the site database could not be opened: " + why);
}

// Said where the site needs its cookie (a login, a form's token) to a visitor whose browser did not
// send it: one that refuses it, or a frame of another site, which gets no Lax cookie.
constexpr std::string_view kCookieNeeded =
    "本页需要浏览器接受本站的 Cookie。您的浏览器这次没有送回本站的 Cookie：如果它拒绝了本站的 Cookie，"
    "或本页是在其他网站的框架中打开的，请允许本站的 Cookie，或直接打开本站后再试。";
// Whether `url` ("scheme://host[:port]/…") names this host, as the request's Host does.
bool namesThisHost(const PageContext& ctx, std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return false;
    const std::string_view rest = url.substr(scheme + 3);
    return equalsNoCase(rest.substr(0, rest.find('/')), ctx.request.ServerVariables("HTTP_HOST"));
}

// The browser comes from a page of this site: had it kept the site's cookie, it would have sent it. A
// first visit (typed, a bookmark, a link from elsewhere) has had no cookie to send yet. A browser
// that says whence it comes (Sec-Fetch-Site) is taken at its word: another site's redirect keeps the
// Referer of the page that linked to it. An older one is judged by its Origin or Referer.
bool cameFromThisSite(const PageContext& ctx)
{
    const std::string fetchSite = ctx.request.ServerVariables("HTTP_SEC_FETCH_SITE");
    if (!fetchSite.empty())
        return fetchSite == "same-origin";
    return namesThisHost(ctx, ctx.request.ServerVariables("HTTP_ORIGIN")) ||
           namesThisHost(ctx, ctx.request.ServerVariables("HTTP_REFERER"));
}

std::string cookieNote(const PageContext& ctx, const PageEnv& env)
{
    if (env.cookieCame || !cameFromThisSite(ctx))
        return {};
    return "<p class=\"note\">" + std::string(kCookieNeeded) + "</p>";
}

std::string tokenField(const PageEnv& env)
{
    return "<input type=\"hidden\" name=\"token\" value=\"" + env.entry->token + "\">";
}

bool isSessionToken(const PageEnv& env, std::string_view sent)
{
    return sent.size() == env.entry->token.size() &&
           sodium_memcmp(sent.data(), env.entry->token.data(), sent.size()) == 0;
}

bool tokenMatches(const PageContext& ctx, const PageEnv& env)
{
    return isSessionToken(env, ctx.request.Form("token"));
}

// 退出 as the site's pages link it: with the session's form token, which another site cannot read.
std::string signOutLink(const PageEnv& env, std::string_view caption)
{
    return "<a href=\"" + htmlEscape("/logout.asp?Logout=True&token=" + env.entry->token) + "\">" +
           std::string(caption) + "</a>";
}

// Pages that change something: POST only, with the session's form token; otherwise nothing is done.
// `more` goes onto the refusal's page.
void requirePostWithToken(PageContext& ctx, const PageEnv& env, std::string_view title, const Back& back,
                          std::string_view more = {})
{
    if (env.method != "POST") {
        ctx.response.AddHeader("Allow", "POST");
        refuse(ctx, 405, title, "<p>此页面只接受表单提交，请从表单提交。</p>", back);
    }
    if (!tokenMatches(ctx, env)) {
        refuse(ctx, 403, title,
               "<p>" + std::string(env.cookieCame ? "表单已失效，请重新打开页面后再提交。" : kCookieNeeded) + "</p>",
               back, more);
    }
}

// A message the component shows in an alert before its script leads on, as a whole page: the text stays
// on the screen, and a link leads on where the script does not run. `action` is ShowMsgBox's.
void beginPage(PageContext& ctx, std::string_view title)
{
    ctx.response.Write(pageStart(title) + "<h1>" + htmlEscape(title) + "</h1>");
}

// A message's text as it stands on the page, its line breaks kept.
std::string messageParagraph(const std::string& text)
{
    std::string shown;
    for (const char c : htmlEscape(text))
        shown += c == '\n' ? std::string("<br>") : std::string(1, c);
    return "<p class=\"message\">" + shown + "</p>";
}

[[noreturn]] void endWithMessage(PageContext& ctx, wjdll& w, const std::string& text,
                                 const std::string& action, std::string_view link)
{
    ctx.response.Write(messageParagraph(text) + "<p><a href=\"" + htmlEscape(link) + "\">继续</a></p>");
    w.ShowMsgBox(Variant(text), Variant(action));
    ctx.response.End();
}

[[noreturn]] void showMessage(PageContext& ctx, wjdll& w, std::string_view title, const std::string& text,
                              const std::string& action, std::string_view link)
{
    beginPage(ctx, title);
    endWithMessage(ctx, w, text, action, link);
}

// Whose wrong passwords a check counts: an address's, for one account (the download's, or a sign-in
// that is not known; a known one's count under its device cookie, AttemptLimiter::takeKnown).
struct Attempt
{
    std::string by;
    std::string account;
};

// A password check the visitor has used up its attempts for (for this account, or for all of them):
// answered without the check.
void requireAttemptLeft(PageContext& ctx, PageEnv& env, std::string_view title, const Back& back,
                        const Attempt& attempt)
{
    // A page run again with its check's turn, or with its wait run out, took its attempt the first time.
    if (env.turn || env.turn.expired() || env.attempts.take(attempt.by, attempt.account))
        return;
    ctx.log("a password attempt was refused: too many from one address or device");
    refuseForNow(ctx, 429, title, "尝试次数过多，请稍后再试。", 60, back);
}

#ifdef WJSITE_TESTING_HOST
// The tests' own host program (never wjsite itself) waits at a step while the file the environment
// variable `variable` names exists, so that a test holds the step for as long as it needs instead of
// racing its speed. A file that holds a text holds only the step of that text (a password, a page's
// path), so that a test holds what it floods or watches and nothing else.
void holdForTest(PageContext& ctx, const char* variable, std::string_view what, std::string_view said)
{
    const char* const file = std::getenv(variable);
    if (!file || !std::filesystem::exists(file))
        return;
    std::string held;
    if (FILE* f = std::fopen(file, "rb")) {
        char buf[256];
        held.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    while (!held.empty() && (held.back() == '\n' || held.back() == '\r'))
        held.pop_back();
    if (!held.empty() && held != what)
        return;
    ctx.log(said);
    while (std::filesystem::exists(file))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Its password checks, once running.
void holdCheckForTest(PageContext& ctx, std::string_view password)
{
    holdForTest(ctx, "WJSITE_TEST_HOLD_CHECKS", password, "a password check is held for the test");
}

// Its pages, holding their session's turn, before they run.
void holdPageForTest(PageContext& ctx)
{
    holdForTest(ctx, "WJSITE_TEST_HOLD_PAGES", ctx.request.ServerVariables("SCRIPT_NAME"),
                "a page is held for the test");
}

// ... and it says when a check waits in a queue, so that a test knows the queue's state.
void tellQueuedForTest(PageContext& ctx)
{
    ctx.log("a password check waits for its turn");
}
#else
void holdCheckForTest(PageContext&, std::string_view) {}
void holdPageForTest(PageContext&) {}
void tellQueuedForTest(PageContext&) {}
#endif

// The turn of the page's password check. A page whose turn has not come ends here unanswered and
// runs again from its start once it has, holding it, or once its wait has run out: the wait holds
// neither a page thread nor the session. A full queue, or a wait run out, asks the visitor to come
// back; no password was checked, so the attempt is given back (`giveBackAttempt`, whichever
// allowance it came from) and the refusal draws on the address's polling allowance instead, which
// lengthens the wait it is asked for, never locks it out. A known sign-in's check counts for
// `account`, the one its device cookie vouched for, however many browsers and addresses it has.
CheckQueue::Turn awaitCheckTurn(PageContext& ctx, PageEnv& env, std::string_view title, const Back& back,
                                CheckQueue::Kind kind, const std::string& account,
                                const std::function<void()>& giveBackAttempt)
{
    if (env.turn)
        return std::move(env.turn);
    CheckQueue::Outcome outcome = CheckQueue::Outcome::Full;
    CheckQueue::Turn turn;
    if (!env.turn.expired())
        outcome = env.checks.enter(env.from, kind, account, env.resume, turn);
    if (outcome == CheckQueue::Outcome::Granted)
        return turn;
    if (outcome == CheckQueue::Outcome::Queued) {
        tellQueuedForTest(ctx);
        env.waiting = true;
        ctx.response.End();
    }
    ctx.log(env.turn.expired() ? "a password check was refused: its wait ran out"
                               : "a password check was refused: its queue is full");
    giveBackAttempt();
    refuseForNow(ctx, 503, title, "服务器繁忙，请稍后再试。", env.attempts.refusedForNow(env.from.address), back);
}


// A login form's token stands on its own, its expiry and a MAC over it: a flood that pushes the
// form's session out cannot make the form stale. Another site cannot make a visitor sign in with
// one it fetched: a login posted from another origin is refused.
constexpr auto kLoginFormLifetime = std::chrono::hours(1);

std::string loginMac(std::string_view key, std::string_view expiry)
{
    return macHex(key, "login\n" + std::string(expiry), 12);
}

long long unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// 32 hex digits like the session's token: 8 of expiry, 24 of MAC.
std::string loginToken(const PageEnv& env)
{
    char expiry[9];
    std::snprintf(expiry, sizeof expiry, "%08llx",
                  unixNow() + std::chrono::duration_cast<std::chrono::seconds>(kLoginFormLifetime).count());
    return expiry + loginMac(env.formKey, expiry);
}

bool loginTokenMatches(const PageContext& ctx, const PageEnv& env)
{
    const std::string sent = ctx.request.Form("token");
    if (sent.size() != 32)
        return false;
    const std::string expiry = sent.substr(0, 8);
    const std::string mac = loginMac(env.formKey, expiry);
    if (sodium_memcmp(mac.data(), sent.data() + 8, mac.size()) != 0)
        return false;
    return std::strtoll(expiry.c_str(), nullptr, 16) >= unixNow();
}

// The Origin a browser sends with a form names this host.
bool originIsThisHost(const PageContext& ctx)
{
    return namesThisHost(ctx, ctx.request.ServerVariables("HTTP_ORIGIN"));
}

// ... or none came (not a browser's post).
bool sameOrigin(const PageContext& ctx)
{
    return ctx.request.ServerVariables("HTTP_ORIGIN").empty() || originIsThisHost(ctx);
}

// The settings key shown on the home page, with its caption.
constexpr std::pair<std::string_view, std::string_view> kShownSettings[] = {
    {"esitename", "英文名称"}, {"url", "网址"},       {"zz", "单位"},      {"ezz", "英文单位"},
    {"Email", "电子邮件"},     {"email1", "电子邮件 2"}, {"tel", "电话"},   {"fax", "传真"},
    {"icq", "ICQ"},            {"msn", "MSN"},        {"code", "邮政编码"}, {"gsdz", "地址"},
    {"egsdz", "英文地址"},     {"isgg", "公告"},       {"zwzurl", "默认域名"},
};

// The site's settings in the session, whichever page the visit begins on. A visitor without them (a
// session just begun, or a browser that does not send the cookie back) has his host dispatched here
// in place: sent to "/", whose dispatch sends him here, he would go round without end.
bool siteFound(PageContext& ctx, wjdll& w)
{
    if (ctx.session.contains("sysyz"))
        return true;
    const Variant site = w.SiteOfHost();
    w.ErrInfo();
    if (site.isEmpty())
        return false;
    ctx.session.set("sysyz", site);
    return true;
}

void requireSite(PageContext& ctx, wjdll& w)
{
    // No site of its own: "/" says so, and leads to the main site, which always has one.
    if (!siteFound(ctx, w))
        ctx.response.Redirect("/");
}

std::string shownSetting(std::string_view key, const Variant& value)
{
    if (key != "isgg")
        return htmlEscape(value.toText());
    long long on = 0;
    return value.toInteger(on) && on != 0 ? "开启" : "关闭";
}

void rootPage(PageContext& ctx, PageEnv&)
{
    requireDatabase(ctx);
    auto w = component(ctx);
    // A domain that names no open site: ery writes its labels and its alert, which leads to the main
    // site. They stand on a page that says the same in words and links there, for a browser that
    // runs no script.
    const std::string host = ctx.request.ServerVariables("HTTP_HOST");
    const bool notOpened =
        w->SiteOfHost().isEmpty() && !Err() && text::isHostName(std::string_view(host).substr(0, host.find(':')));
    Err().clear();
    if (!notOpened) {
        w->ery();
        w->ErrInfo();
        return;
    }
    const std::string www = (ctx.request.ServerVariables("HTTPS") == "on" ? "https://www." : "http://www.") +
                            ctx.settings().defaultDomain;
    beginPage(ctx, "系统提示");
    ctx.response.Write(messageParagraph(std::string(wjdll::NotOpenedText)) + "<p><a href=\"" + htmlEscape(www) +
                       "\">前往主站</a></p><p class=\"who\">");
    try {
        w->ery();
    } catch (const ResponseEnded&) {
        // A host that is no host name is sent on by a redirect, whose body nobody sees.
        if (ctx.response.location().empty())
            ctx.response.Write("</p>" + std::string(kPageEnd));
        throw;
    }
}

void homePage(PageContext& ctx, PageEnv&)
{
    requireDatabase(ctx);
    auto w = component(ctx);
    requireSite(ctx, *w);
    w->qzbl();
    w->ErrInfo();

    const Variant visits = ctx.application.update("visits", [](const Variant& v) {
        long long n = 0;
        v.toInteger(n);
        return Variant(n + 1);
    });
    std::string body = "<h1>" + htmlEscape(ctx.session.get("SiteName").toText()) + "</h1>";
    const Variant admin = ctx.session.contains("Velnor_AdminUID") ? w->AdminName() : Variant();
    const std::string member = ctx.session.get("Velnor_MemberName").toText();
    body += "<p class=\"who\">";
    if (!admin.isEmpty()) {
        body += "欢迎您，管理员 " + htmlEscape(admin.toText()) +
                "。<a href=\"/admin/default.asp\">网站管理</a> <a href=\"/logout.asp\">退出登录</a>";
    } else if (!member.empty()) {
        body += "欢迎您，" + htmlEscape(member) + "。<a href=\"/logout.asp\">退出登录</a>";
    } else {
        body += "您好，游客。<a href=\"/member/login.asp\">会员登录</a>";
    }
    body += "</p><table class=\"settings\">";
    for (const auto& [key, caption] : kShownSettings) {
        body += "<tr><th>" + htmlEscape(caption) + "</th><td>" + shownSetting(key, ctx.session.get(key)) +
                "</td></tr>";
    }
    body +=
        "</table><nav><a href=\"/download.asp\">下载中心</a> <a href=\"/tools/email.asp\">邮件地址检查</a> "
        "<a href=\"/about.html\">关于本站</a> <a href=\"/admin/login.asp\">管理登录</a></nav>";
    body += "<p class=\"visits\">本站访问次数：" + visits.toText() + "</p>";
    ctx.response.Write(layout(ctx.session.get("SiteName").toText(), body));
}

// The Set-Cookie line of a browser's device cookie of that kind: `value`, or its end when "".
std::string deviceCookieHeader(const PageEnv& env, AccountKind kind, const std::string& value)
{
    const long long lifetime = std::chrono::duration_cast<std::chrono::seconds>(DeviceCookies::Lifetime).count();
    std::string header = std::string(DeviceCookies::cookieName(kind)) + "=" + value +
                         "; Path=/; Max-Age=" + std::to_string(value.empty() ? 0 : lifetime) +
                         "; HttpOnly; SameSite=Strict";
    if (env.config.behindTls)
        header += "; Secure";
    return header;
}

// The browser's device cookie of that kind without the account that signs out, when the browser
// sent it: a cookie held back (another site's link, SameSite=Strict) is left as it is.
void forgetDevice(PageEnv& env, AccountKind kind, const std::string& name)
{
    const std::string value = env.cookie(DeviceCookies::cookieName(kind));
    if (name.empty() || value.empty())
        return;
    const std::string rest = env.devices.without(kind, name, value);
    if (rest != value)
        env.setCookies.push_back(deviceCookieHeader(env, kind, rest));
}

// The session's sign-in, whoever's it was, ends: the page goes on as for a visitor.
void endSignIn(PageContext& ctx, PageEnv& env)
{
    for (const std::string_view key : {"Velnor_AdminUID", "Velnor_MemberID", "Velnor_MemberName"})
        ctx.session.set(key, Variant(""));
    env.entry->signIn.reset();
}

// Where a sign-out lands: this page, which needs nothing of the site database either.
constexpr std::string_view kSignedOutPage = "/logout.asp";

// A sign-out asked for on the site's own pages: their links carry the session's form token, and a
// browser that says it follows a link of a page of this site needs none. Another site's link, which
// the browser follows with the session's cookie (SameSite=Lax), only asks whether to sign out.
bool signOutAsked(const PageContext& ctx, const PageEnv& env)
{
    return isSessionToken(env, ctx.request.QueryString("token")) || cameFromThisSite(ctx);
}

// Signing out reads nothing of the site database: it ends the sign-in whether or not the database
// can be read, and whatever it holds now. The component sends the visitor home, whose page needs the
// database: he lands here instead, told that he signed out, with the ways back into the site.
void logoutPage(PageContext& ctx, PageEnv& env)
{
    if (ctx.request("Logout") == "True") {
        if (signOutAsked(ctx, env)) {
            if (env.entry->signIn)
                forgetDevice(env, env.entry->signIn->kind, env.entry->signIn->name);
            // On the session's entry itself, whoever else holds it: the component empties a member's
            // values only.
            endSignIn(ctx, env);
            try {
                component(ctx)->loginout();
            } catch (const ResponseEnded&) {
            }
            ctx.response.Redirect(kSignedOutPage);
        }
        ctx.log("a sign-out was asked from no page of the site, without the session's token: it is only offered");
    }
    if (env.entry->signIn) {
        ctx.response.Write(layout("退出登录", "<h1>退出登录</h1><p>" + signOutLink(env, "确认退出") +
                                                 " <a href=\"/default.asp\">返回首页</a></p>"));
        return;
    }
    ctx.response.Write(layout("退出登录", "<h1>退出登录</h1><p>您已退出登录。</p>"
                                         "<nav><a href=\"/default.asp\">返回首页</a> "
                                         "<a href=\"/member/login.asp\">会员登录</a> "
                                         "<a href=\"/admin/login.asp\">管理登录</a></nav>"));
}

// Which of the checks' queues a sign-in waits in. One that presents the device cookie of the name
// it posts is known and waits for checks nobody else takes; any other waits with everyone, except
// posts to the administrators' login while no administrator holds a device cookie (the first
// sign-in), which have the administrators' own. Neither depends on whether the name posted is an
// account's: a full queue tells nothing of which names are administrators'.
CheckQueue::Kind checkKind(const PageEnv& env, AccountKind kind, bool known)
{
    const bool admin = kind == AccountKind::Administrator;
    if (known)
        return admin ? CheckQueue::Kind::KnownAdministrator : CheckQueue::Kind::Known;
    return admin && !env.devices.administratorsHold() ? CheckQueue::Kind::Administrator : CheckQueue::Kind::Common;
}

// A browser that signed in rightly keeps the account in its device cookie, long after its session.
void giveDeviceCookie(PageContext& ctx, PageEnv& env, AccountKind kind, std::string_view name,
                      std::string_view passwordHash)
{
    std::string failure;
    const std::string value =
        env.devices.issue(kind, name, passwordHash, env.cookie(DeviceCookies::cookieName(kind)), failure);
    if (!failure.empty())
        ctx.log(failure);
    env.setCookies.push_back(deviceCookieHeader(env, kind, value));
}

// The device cookie's entry of the account the browser posts, when it is valid for the account's
// password as the database holds it now: whoever changed it, the entries given before count for
// nothing. No cookie, no such account: none.
DeviceCookies::Known knownBrowser(PageContext& ctx, PageEnv& env, AccountKind kind, const std::string& name)
{
    const std::string value = env.cookie(DeviceCookies::cookieName(kind));
    if (value.empty())
        return {};
    std::string why;
    const std::optional<std::string> hash = storedPasswordHash(*ctx.database(), kind, name, why);
    if (!why.empty())
        siteUnavailable(ctx, "a login could not read the site database: " + why);
    return hash ? env.devices.verify(kind, name, *hash, value) : DeviceCookies::Known{};
}

// Said on the sign-in page to a browser whose sign-in a password change ended.
constexpr std::string_view kSignInEnded = "您的登录已结束：账号的密码已更改（或账号已不存在），请重新登录。";

// Said to a sign-in whose password was right but whose post came without the session's cookie: a
// browser that refuses it, or one that lost it after the form. Either way it is not signed in.
constexpr std::string_view kSignInNotKept =
    "您的用户名和密码正确，但浏览器没有送回本站的 Cookie，本站无法保持您的登录，所以这次没有登录。"
    "如果浏览器在打开登录页之后清除了本站的 Cookie，请重新登录；如果它拒绝本站的 Cookie（或本页是在其他网站的"
    "框架中打开的），请允许本站的 Cookie（或直接打开本站），然后重新登录。";

// Said on the sign-in form given again to a sign-in whose session ended while it waited.
constexpr std::string_view kSessionEndedMeanwhile =
    "这次登录没有进行：在它等候期间，您的会话已经结束（例如已退出登录），请重新登录。";

// The sign-in form, with `note` above it (none when "").
void writeLoginForm(PageContext& ctx, const PageEnv& env, const std::string& title, std::string_view note)
{
    const std::string shown = note.empty() ? std::string() : "<p class=\"note\">" + std::string(note) + "</p>";
    ctx.response.Write(layout(title, "<h1>" + title + "</h1>" + shown + "<form method=\"post\" class=\"login\">" +
                                         "<input type=\"hidden\" name=\"token\" value=\"" + loginToken(env) + "\">" +
                                         "<label>用户名 <input name=\"name\" autocomplete=\"username\"></label>"
                                         "<label>密码 <input name=\"password\" type=\"password\" "
                                         "autocomplete=\"current-password\"></label>"
                                         "<button type=\"submit\">登录</button></form>" +
                                         cookieNote(ctx, env)));
}

void loginPage(PageContext& ctx, PageEnv& env, AccountKind kind)
{
    const bool admin = kind == AccountKind::Administrator;
    const std::string title = admin ? "管理员登录" : "会员登录";
    const Back back{admin ? "/admin/login.asp" : "/member/login.asp", admin ? "返回管理员登录" : "返回会员登录"};
    if (env.method != "POST") {
        writeLoginForm(ctx, env, title, env.entry->signInEnded ? kSignInEnded : std::string_view());
        return;
    }
    if (!sameOrigin(ctx) || !loginTokenMatches(ctx, env))
        requirePostWithToken(ctx, env, title, back);
    requireDatabase(ctx);
    const std::string name = ctx.request.Form("name");
    const std::string password = ctx.request.Form("password");
    // No account name is longer than 64 bytes: a longer one cannot grow the limiter's table.
    const std::string account = (admin ? "admin:" : "member:") + name.substr(0, 64);
    // A browser that signed in under this name before counts its wrong passwords against its own
    // cookie and the account's known browsers together; any other against its address. One whose
    // account's known browsers have used theirs up signs in as any other browser would (OWASP's
    // way for a device cookie that does not count): its own guesses then cost its address's.
    DeviceCookies::Known known = knownBrowser(ctx, env, kind, name);
    // The run again (with its check's turn, or with its wait run out) goes the way the first run
    // went, which took the attempt.
    const bool ranAgain = env.turn || env.turn.expired();
    if (ranAgain && env.carried != "known")
        known = {};
    const auto refund = [&] {
        if (known)
            env.attempts.refundKnown(known.cookie, known.account);
        else
            env.attempts.refund(env.from.address, account);
    };
    // Its session ended while it waited (its turn behind a sign-out, or its check's): made now, the
    // sign-in would outlive a sign-out asked after it was posted. It goes as a request of an ended
    // session: the form again, nobody signed in, no password checked.
    if (env.sessionEnded) {
        if (ranAgain)
            refund();
        ctx.log("a sign-in whose session ended while it waited was not made: the form is shown again");
        writeLoginForm(ctx, env, title, kSessionEndedMeanwhile);
        return;
    }
    if (!ranAgain && known) {
        switch (env.attempts.takeKnown(known.cookie, known.account)) {
        case AttemptLimiter::Known::Taken:
            break;
        case AttemptLimiter::Known::CookieSpent:
            ctx.log("a password attempt was refused: too many from one address or device");
            refuseForNow(ctx, 429, title, "尝试次数过多，请稍后再试。", 60, back);
        case AttemptLimiter::Known::AccountSpent:
            ctx.log("a known browser signs in as any other: its account's known browsers have used their attempts up");
            known = {};
            break;
        }
    }
    if (!known)
        requireAttemptLeft(ctx, env, title, back, {env.from.address, account});
    env.carried = known ? "known" : "";
    std::string why;
    std::optional<SiteAccount> found;
    {
        const CheckQueue::Turn turn =
            awaitCheckTurn(ctx, env, title, back, checkKind(env, kind, bool(known)), known.account, refund);
        holdCheckForTest(ctx, password);
        found = checkLogin(*ctx.database(), kind, name, password, why);
    }
    if (!why.empty()) {
        refund();
        siteUnavailable(ctx, "a login could not read the site database: " + why);
    }
    if (!found) {
        ctx.log(admin ? "an administrator login failed" : "a member login failed");
        showMessage(ctx, *component(ctx), title, "用户名或密码错误！", "history.back()", back.href);
    }
    refund();
    // A browser that did not send the form's cookie back cannot keep a sign-in: none is made, so it
    // takes no place among the signed-in sessions and mints no device cookie. The visitor is told so;
    // the answer's new cookie lets a browser that only lost the old one sign in again.
    if (!env.cookieCame) {
        ctx.log("a login came without the session cookie: the browser is told it was not signed in");
        refuse(ctx, 200, title, "<p class=\"note\">" + std::string(kSignInNotKept) + "</p>",
               Back{back.href, "重新登录"});
    }
    // A new id at every login: an id somebody knew before cannot ride on it. The account's own
    // oldest session, or the least recently used of the account holding most, makes room.
    if (!env.sessions.renew(env.entry, admin ? SessionStore::Tier::Administrator : SessionStore::Tier::SignedIn,
                            account)) {
        ctx.log("a login was refused: the signed-in sessions are at their budget");
        refuseForNow(ctx, 503, title, "登录人数已满，请稍后再试。", 60, back);
    }
    env.renewed = true;
    giveDeviceCookie(ctx, env, kind, name, found->passwordHash);
    // One sign-in a session: another account's, administrator or member, ends as this one starts.
    endSignIn(ctx, env);
    env.entry->signIn = SessionStore::Entry::SignIn{kind, found->id, found->passwordHash, name};
    env.entry->signInEnded = false;
    if (admin) {
        ctx.session.set("Velnor_AdminUID", Variant(found->id));
    } else {
        ctx.session.set("Velnor_MemberID", Variant(found->id));
        ctx.session.set("Velnor_MemberName", Variant(name));
    }
    ctx.response.Redirect(admin ? "/admin/default.asp" : kHome);
}

void memberLoginPage(PageContext& ctx, PageEnv& env)
{
    loginPage(ctx, env, AccountKind::Member);
}

void adminLoginPage(PageContext& ctx, PageEnv& env)
{
    loginPage(ctx, env, AccountKind::Administrator);
}

// What the menu's forms sent, kept in the browser's tab when the administrator's login has run out
// (or the form's token has gone stale): the menu's form takes it back after the login. Only a post
// of this site's own is kept, so that no other site can fill the menu's forms.
std::string keptDraft(const PageContext& ctx, const PageEnv& env, std::string_view form,
                      std::initializer_list<std::string_view> fields)
{
    if (env.method != "POST" || !originIsThisHost(ctx))
        return {};
    std::string values;
    for (const std::string_view field : fields) {
        values += (values.empty() ? "\"" : ",\"") + std::string(field) + "\":\"" +
                  text::jsString(ctx.request.Form(field)) + "\"";
    }
    return "<script>try{sessionStorage.setItem('wjdraft:" + std::string(form) + "',JSON.stringify({" +
           values + "}));}catch(e){alert('您填写的内容未能保存，请重新填写。');}</script>";
}

// Fills the menu's forms from what keptDraft kept, once, and says so in the note above them.
constexpr std::string_view kRestoredNote =
    "<p id=\"draft\" class=\"note\" hidden>您上次未能提交的内容已恢复，请检查后再提交。</p>";
constexpr std::string_view kRestoreDrafts =
    "<script>"
    "(function(){var shown=false;document.querySelectorAll('form[action]').forEach(function(f){"
    "var key='wjdraft:'+f.getAttribute('action'),kept=null;"
    "try{kept=sessionStorage.getItem(key);sessionStorage.removeItem(key);}catch(e){}"
    "if(kept===null)return;var values=JSON.parse(kept);Object.keys(values).forEach(function(name){"
    "var field=f.elements.namedItem(name);"
    "if(field&&field.type!=='hidden'){field.value=values[name];shown=true;}});});"
    "if(shown)document.getElementById('draft').hidden=false;})();</script>";

void adminMenuPage(PageContext& ctx, PageEnv& env)
{
    requireDatabase(ctx);
    auto w = component(ctx);
    // Whoever is not signed in is offered the login: the guard's script leads here, and a guard
    // here would alert again without end.
    if (w->AdminName().isEmpty())
        ctx.response.Redirect("/admin/login.asp");
    const std::string token = tokenField(env);
    std::string body = "<h1>网站管理</h1>" + std::string(kRestoredNote);
    body += "<section><h2>生成文件</h2><form method=\"post\" action=\"/admin/makefile.asp\" "
            "enctype=\"multipart/form-data\">" +
            token +
            "<label>文件名 <input name=\"FileName\" placeholder=\"news/today.html\"></label>"
            "<label>内容 <textarea name=\"FileInfo\" rows=\"5\"></textarea></label>"
            "<button type=\"submit\">生成</button></form></section>";
    body += "<section><h2>删除文件</h2><form method=\"post\" action=\"/admin/deletefile.asp\">" + token +
            "<label>文件名 <input name=\"FileName\"></label><button type=\"submit\">删除</button></form></section>";
    body += "<section><h2>发送邮件</h2><form method=\"post\" action=\"/admin/sendmail.asp\" "
            "enctype=\"multipart/form-data\">" +
            token +
            "<label>方式 <select name=\"kind\"><option value=\"SendMail\">SendMail（回复到访客）</option>"
            "<option value=\"SendMail1\">SendMail1（网站邮箱）</option></select></label>"
            "<label>回复地址 <input name=\"MailFrom\"></label><label>收件人 <input name=\"Mailto\"></label>"
            "<label>主题 <input name=\"MailSubject\"></label>"
            "<label>正文 <textarea name=\"Mailbody\" rows=\"5\"></textarea></label>"
            "<button type=\"submit\">发送</button></form></section>";
    body += "<nav><a href=\"/default.asp\">返回首页</a> " + signOutLink(env, "退出") + "</nav>";
    body += kRestoreDrafts;
    ctx.response.Write(layout("网站管理", body));
}

// A menu action under way: the component, and what its form sent, kept in the browser's tab for
// the menu's form to take back should the action be refused.
struct AdminAction
{
    std::shared_ptr<wjdll> w;
    std::string draft;
};

// The menu's actions: the guard first (a login that ran out keeps what was typed), then the form's
// token, then the site's settings, which the messages take the site's address from whichever page
// the visit began on.
AdminAction adminAction(PageContext& ctx, PageEnv& env, std::string_view form,
                        std::initializer_list<std::string_view> fields)
{
    requireDatabase(ctx);
    auto w = component(ctx);
    std::string draft = keptDraft(ctx, env, form, fields);
    if (w->AdminName().isEmpty())
        ctx.response.Write(pageStart("网站管理") + draft +
                           "<p><a href=\"/admin/login.asp\">管理员登录</a></p>");
    w->ht();
    requirePostWithToken(ctx, env, "网站管理", kMenuBack, draft);
    // Reached by an address the site's domain does not name (the host's own, say), the
    // administrator works with the main site's settings.
    if (!siteFound(ctx, *w))
        ctx.session.set("sysyz", 1);
    w->qzbl();
    w->ErrInfo();
    return {std::move(w), std::move(draft)};
}

[[noreturn]] void backToMenu(PageContext& ctx, wjdll& w, const std::string& text, bool begun = false)
{
    if (!begun)
        beginPage(ctx, "网站管理");
    endWithMessage(ctx, w, text, "location='" + std::string(kMenu) + "'", kMenu);
}

// An action the component refused or could not do: its reason, and whom to ask; the menu's form
// gets back what was typed.
[[noreturn]] void actionRefused(PageContext& ctx, const AdminAction& action, std::string_view what, bool begun = false)
{
    const std::string text = "对不起，" + std::string(what) + "：" + Err().description +
                             "。\n如有任何疑问请联系" + ctx.session.get("email").toText();
    Err().clear();
    if (!begun)
        beginPage(ctx, "网站管理");
    ctx.response.Write(action.draft);
    backToMenu(ctx, *action.w, text, true);
}

void makeFilePage(PageContext& ctx, PageEnv& env)
{
    const AdminAction action = adminAction(ctx, env, "/admin/makefile.asp", {"FileName", "FileInfo"});
    wjdll* w = action.w.get();
    const std::string info = ctx.request.Form("FileInfo");
    w->MakeFile(Variant(ctx.request.Form("FileName")), Variant(info));
    if (Err())
        actionRefused(ctx, action, "文件没有生成");
    std::string text = "文件已生成！";
    // The file is in the Chinese code page: what it has no code for was written as "?".
    std::string replaced;
    for (const std::string& c : text::outsideCp936(info))
        replaced += (replaced.empty() ? "" : " ") + c;
    if (!replaced.empty())
        text += "\n以下字符不在 GBK 字符集中，已替换为“?”：" + replaced;
    backToMenu(ctx, *w, text);
}

void deleteFilePage(PageContext& ctx, PageEnv& env)
{
    const AdminAction action = adminAction(ctx, env, "/admin/deletefile.asp", {"FileName"});
    wjdll* w = action.w.get();
    const Variant name(ctx.request.Form("FileName"));
    const bool there = w->FileExists(name) == Variant(true);
    if (Err())
        actionRefused(ctx, action, "文件没有删除");
    if (!there) {
        beginPage(ctx, "网站管理");
        ctx.response.Write(action.draft);
        backToMenu(ctx, *w, "文件不存在：" + name.toText() + "\n没有删除任何文件。", true);
    }
    w->DeleteFile(name);
    if (Err())
        actionRefused(ctx, action, "文件没有删除");
    backToMenu(ctx, *w, "文件已删除！");
}

void sendMailPage(PageContext& ctx, PageEnv& env)
{
    const AdminAction action =
        adminAction(ctx, env, "/admin/sendmail.asp", {"kind", "MailFrom", "Mailto", "MailSubject", "Mailbody"});
    wjdll* w = action.w.get();
    const Request& r = ctx.request;
    if (r.Form("kind") == "SendMail1") {
        // SendMail1 writes its own words of a failure: they stand on the page with the reason.
        beginPage(ctx, "网站管理");
        ctx.response.Write("<p class=\"message\">");
        w->SendMail1(Variant(r.Form("Mailto")), Variant(r.Form("MailSubject")), Variant(r.Form("Mailbody")));
        ctx.response.Write("</p>");
        if (Err())
            actionRefused(ctx, action, "邮件没有发出", true);
        backToMenu(ctx, *w, "邮件已发出！", true);
    }
    w->SendMail(Variant(r.Form("MailFrom")), Variant(r.Form("Mailto")), Variant(r.Form("MailSubject")),
                Variant(r.Form("Mailbody")));
    if (Err())
        actionRefused(ctx, action, "邮件没有发出");
    backToMenu(ctx, *w, "邮件已发出！");
}

void downloadPage(PageContext& ctx, PageEnv& env)
{
    constexpr std::string_view title = "下载中心";
    constexpr Back back{"/download.asp", "返回下载中心"};
    requireDatabase(ctx);
    auto w = component(ctx);
    requireSite(ctx, *w);
    if (env.method != "POST") {
        ctx.response.Write(
            layout(title, "<h1>下载中心</h1><form method=\"post\">" + tokenField(env) +
                              "<label>下载密码 <input name=\"downpass\" type=\"password\"></label>"
                              "<button type=\"submit\">下载</button></form>" +
                              cookieNote(ctx, env) + backLinks(kHomeBack)));
        return;
    }
    requirePostWithToken(ctx, env, title, back);
    const Attempt attempt{env.from.address, "download"};
    requireAttemptLeft(ctx, env, title, back, attempt);
    bool right = false;
    {
        const CheckQueue::Turn turn = awaitCheckTurn(ctx, env, title, back, CheckQueue::Kind::Common, {},
                                                     [&] { env.attempts.refund(attempt.by, attempt.account); });
        right = w->CheckDownPass(Variant(ctx.request.Form("downpass"))) == Variant(true);
    }
    // Unread, the password is neither right nor wrong.
    if (ctx.databaseUnavailable()) {
        env.attempts.refund(attempt.by, attempt.account);
        siteUnavailable(ctx, "the download password could not be read: the site database is unavailable");
    }
    if (!right)
        showMessage(ctx, *w, title, "下载密码不正确！", "history.back()", back.href);
    env.attempts.refund(attempt.by, attempt.account);
    const std::string& file = env.config.downloadFile;
    if (file.empty() || ::access(file.c_str(), R_OK) != 0)
        refuse(ctx, 200, title, "<p>密码正确，但本站暂无可下载的文件。</p>", kHomeBack);
    const std::string name = file.substr(file.find_last_of('/') + 1);
    ctx.response.setContentType("application/octet-stream");
    ctx.response.AddHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    env.sendFile = file;
}

// No address is longer than this (RFC 5321's path limit): the page takes no more of the field, so
// what it echoes stays small whatever is sent.
constexpr std::size_t kMaxEmailBytes = 254;

void emailToolPage(PageContext& ctx, PageEnv&)
{
    auto w = component(ctx);
    std::string email = ctx.request("Email");
    const bool tooLong = email.size() > kMaxEmailBytes;
    if (tooLong)
        email.clear();
    std::string body = "<h1>邮件地址检查</h1><form method=\"get\"><label>地址 <input name=\"Email\" value=\"" +
                       htmlEscape(email) + "\"></label><button type=\"submit\">检查</button></form>";
    if (tooLong)
        body += "<p>地址过长：邮件地址不超过 254 个字节。</p>";
    if (!email.empty()) {
        const bool valid = w->IsValidEmail(Variant(email)) == Variant(true);
        body += "<table class=\"settings\"><tr><th>地址</th><td>" + htmlEscape(email) + "</td></tr><tr><th>有效</th><td>" +
                (valid ? std::string("是") : std::string("否")) + "</td></tr><tr><th>长度</th><td>" +
                w->strLength(Variant(email)).toText() + "</td></tr></table>";
    }
    ctx.response.Write(layout("邮件地址检查", body));
}

void errorPage(PageContext& ctx, PageEnv&)
{
    requireDatabase(ctx);
    auto w = component(ctx);
    // A visit that begins here reads the site's settings first: the message names the site's address.
    if (!ctx.session.contains("email") && siteFound(ctx, *w))
        w->qzbl();
    // What the page reports is the component's failure to close a connection it does not hold.
    ctx.closeDatabase();
    w->closedb();
    // ErrInfo's alert, on a page of its own that says it too and stays readable where its window
    // neither closes nor has a page to go back to.
    beginPage(ctx, "系统提示");
    if (Err())
        ctx.response.Write(messageParagraph(std::string(wjdll::ErrInfoText) + ctx.session.get("email").toText()));
    ctx.response.Write(backLinks(kHomeBack));
    w->ErrInfo();
    ctx.response.Write(kPageEnd);
}

// A signed-in session's sign-in holds while its account's password hash, as the site database holds
// it now, is the one it signed in with: whatever changed it since (another program writing the
// database, a file put in its place) or removed the account, the sign-in ends on the session's next
// page, under a new session id. A page read then is the sign-in page, which says why; a form
// posted goes its way as after a sign-in that ran out (the menu's keep what was typed). The page
// thread's kept connection reads it, which the page itself then uses.
void endChangedSignIn(PageContext& ctx, PageEnv& env)
{
    if (!env.entry->signIn)
        return;
    requireDatabase(ctx);
    const SessionStore::Entry::SignIn signIn = *env.entry->signIn;
    std::string why;
    const std::optional<std::string> hash = storedPasswordHash(*ctx.database(), signIn.kind, signIn.id, why);
    if (!why.empty())
        siteUnavailable(ctx, "a sign-in could not be checked against the site database: " + why);
    if (hash == signIn.passwordHash)
        return;
    const bool admin = signIn.kind == AccountKind::Administrator;
    ctx.log(admin ? "an administrator's sign-in ended: the account's password changed or it is gone"
                  : "a member's sign-in ended: the account's password changed or it is gone");
    endSignIn(ctx, env);
    env.sessions.renew(env.entry, SessionStore::Tier::Visitor, {});
    env.renewed = true;
    env.entry->signInEnded = true;
    if (env.method != "POST")
        ctx.response.Redirect(admin ? "/admin/login.asp" : "/member/login.asp");
}

// The site cannot be reached now: 503 under the name of the page asked for, in place of whatever it
// answered. Signing out needs no database: a signed-in visitor is offered 退出.
[[noreturn]] void answerSiteUnavailable(PageContext& ctx, PageEnv& env)
{
    ctx.response.reset();
    env.sendFile.clear();
    std::string path = ctx.request.ServerVariables("SCRIPT_NAME");
    path.erase(0, path.find_first_not_of('/'));
    const Form form = formOf(path);
    const std::string signOut = env.entry->signIn ? "<p>" + signOutLink(env, "退出") + "</p>" : std::string();
    refuseForNow(ctx, 503, form.title, "网站暂时无法访问，请稍后再试。", 60, form.back, signOut);
}

constexpr std::pair<std::string_view, PageHandler> kPages[] = {
    {"", rootPage},
    {"index.asp", rootPage},
    {"default.asp", homePage},
    {"logout.asp", logoutPage},
    {"member/login.asp", memberLoginPage},
    {"admin/login.asp", adminLoginPage},
    {"admin/default.asp", adminMenuPage},
    {"admin/makefile.asp", makeFilePage},
    {"admin/deletefile.asp", deleteFilePage},
    {"admin/sendmail.asp", sendMailPage},
    {"download.asp", downloadPage},
    {"tools/email.asp", emailToolPage},
    {"error.asp", errorPage},
};

} // namespace

bool postedFromAnotherSite(const PageContext& ctx)
{
    return ctx.request.ServerVariables("REQUEST_METHOD") == "POST" && !sameOrigin(ctx);
}

void sessionBusy(PageContext& ctx, std::string_view path, int seconds)
{
    const Form form = formOf(path);
    ctx.log("a request was refused: its session has every place taken by its requests waiting");
    refuseForNow(ctx, 503, form.title, "服务器繁忙，请稍后再试。", seconds, form.back);
}

PageHandler findPage(std::string_view path)
{
    for (const auto& [name, handler] : kPages) {
        if (equalsNoCase(name, path))
            return handler;
    }
    return nullptr;
}

void runSitePage(PageHandler page, PageContext& ctx, PageEnv& env)
{
    holdPageForTest(ctx);
    try {
        // Signing out ends the sign-in anyway, and must do so while the database cannot be read.
        if (page != logoutPage)
            endChangedSignIn(ctx, env);
        page(ctx, env);
    } catch (const SiteUnavailable&) {
        answerSiteUnavailable(ctx, env);
    } catch (const ResponseEnded&) {
        if (env.waiting || !ctx.databaseUnavailable())
            throw;
    }
    // Whatever the page made of a site database it could not read (the component's alert, its
    // "数据库连接不正确!", a guard that took the administrator for nobody), the site cannot be reached.
    if (ctx.databaseUnavailable()) {
        ctx.log("a page found the site database unavailable: it is answered as the site unreachable");
        answerSiteUnavailable(ctx, env);
    }
}

} // namespace wjweb::host
