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

// Said where the site needs its cookie (a login, a form's token) to a visitor whose browser did not
// send it: one that refuses it, or a frame of another site, which gets no Lax cookie.
constexpr std::string_view kCookieNeeded =
    "本页需要浏览器接受本站的 Cookie。您的浏览器这次没有送回本站的 Cookie：如果它拒绝了本站的 Cookie，"
    "或本页是在其他网站的框架中打开的，请允许本站的 Cookie，或直接打开本站后再试。";

std::string cookieNote(const PageEnv& env)
{
    return env.cookieCame ? std::string() : "<p class=\"note\">" + std::string(kCookieNeeded) + "</p>";
}

std::string tokenField(const PageEnv& env)
{
    return "<input type=\"hidden\" name=\"token\" value=\"" + env.entry->token + "\">";
}

bool tokenMatches(const PageContext& ctx, const PageEnv& env)
{
    const std::string sent = ctx.request.Form("token");
    return sent.size() == env.entry->token.size() &&
           sodium_memcmp(sent.data(), env.entry->token.data(), sent.size()) == 0;
}

// Pages that change something: POST only, with the session's form token; otherwise nothing is done.
// `more` goes onto the refusal's page.
void requirePostWithToken(PageContext& ctx, const PageEnv& env, std::string_view more = {})
{
    if (env.method != "POST") {
        ctx.response.setStatus(405);
        ctx.response.AddHeader("Allow", "POST");
        ctx.response.Write(layout("405", "<p>此页面只接受表单提交。</p>"));
        ctx.response.End();
    }
    if (!tokenMatches(ctx, env)) {
        ctx.response.setStatus(403);
        ctx.response.Write(layout(
            "403", "<p>" +
                       std::string(env.cookieCame ? "表单已失效，请重新打开页面后再提交。" : kCookieNeeded) +
                       "</p>" + std::string(more)));
        ctx.response.End();
    }
}

// A message the component shows in an alert before its script leads on, as a whole page: the text stays
// on the screen, and a link leads on where the script does not run. `action` is ShowMsgBox's.
void beginPage(PageContext& ctx, std::string_view title)
{
    ctx.response.Write(pageStart(title) + "<h1>" + htmlEscape(title) + "</h1>");
}

[[noreturn]] void endWithMessage(PageContext& ctx, wjdll& w, const std::string& text,
                                 const std::string& action, std::string_view link)
{
    std::string shown;
    for (const char c : htmlEscape(text))
        shown += c == '\n' ? std::string("<br>") : std::string(1, c);
    ctx.response.Write("<p class=\"message\">" + shown + "</p><p><a href=\"" + htmlEscape(link) +
                       "\">继续</a></p>");
    w.ShowMsgBox(Variant(text), Variant(action));
    ctx.response.End();
}

[[noreturn]] void showMessage(PageContext& ctx, wjdll& w, std::string_view title, const std::string& text,
                              const std::string& action, std::string_view link)
{
    beginPage(ctx, title);
    endWithMessage(ctx, w, text, action, link);
}

[[noreturn]] void answerRefusedCheck(PageContext& ctx, std::string_view title, int status,
                                     std::string_view retryAfter, std::string_view text)
{
    ctx.response.setStatus(status);
    ctx.response.AddHeader("Retry-After", std::string(retryAfter));
    ctx.response.Write(layout(title, "<h1>" + htmlEscape(title) + "</h1><p>" + std::string(text) + "</p>"));
    ctx.response.End();
}

// A password check the visitor's address has used up its attempts for (for this account, or for
// all of them): answered without the check.
void requireAttemptLeft(PageContext& ctx, PageEnv& env, std::string_view title, std::string_view account)
{
    // A page run again with its check's turn took its attempt the first time.
    if (env.turn || env.attempts.take(env.address, account))
        return;
    ctx.log("a password attempt was refused: too many from one address");
    answerRefusedCheck(ctx, title, 429, "60", "尝试次数过多，请稍后再试。");
}

// The turn of the page's password check. A page whose turn has not come ends here unanswered and
// runs again from its start once it has, holding it: the wait holds neither a page thread nor the
// session. A queue that is full asks the visitor to come back, the attempt given back.
CheckQueue::Turn awaitCheckTurn(PageContext& ctx, PageEnv& env, std::string_view title, std::string_view account,
                                CheckQueue::Kind kind)
{
    if (env.turn)
        return std::move(env.turn);
    CheckQueue::Turn turn;
    const CheckQueue::Outcome outcome = env.checks.enter(env.address, env.group, kind, env.resume, turn);
    if (outcome == CheckQueue::Outcome::Granted)
        return turn;
    if (outcome == CheckQueue::Outcome::Queued) {
        env.waiting = true;
        ctx.response.End();
    }
    env.attempts.refund(env.address, account);
    ctx.log("a password check was refused: its queue is full");
    answerRefusedCheck(ctx, title, 503, "5", "服务器繁忙，请稍后再试。");
}

#ifdef WJSITE_TESTING_HOST
// The tests' own host program (never wjsite itself): its password checks wait, once running, while
// the file WJSITE_TEST_HOLD_CHECKS names exists, so a test holds every check's turn for as long as
// it needs instead of racing their speed.
void holdCheckForTest(PageContext& ctx)
{
    static const char* const file = std::getenv("WJSITE_TEST_HOLD_CHECKS");
    if (!file || !std::filesystem::exists(file))
        return;
    ctx.log("a password check is held for the test");
    while (std::filesystem::exists(file))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
#else
void holdCheckForTest(PageContext&) {}
#endif

// A login form's token stands on its own, its expiry and a MAC over it: a flood that pushes the
// form's session out cannot make the form stale. Another site cannot make a visitor sign in with
// one it fetched: a login posted from another origin is refused.
constexpr auto kLoginFormLifetime = std::chrono::hours(1);

std::string loginMac(std::string_view key, std::string_view expiry)
{
    const std::string message = "login\n" + std::string(expiry);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    char hex[2 * 12 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, 12);
    return std::string(hex, 24);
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
    const std::string origin = ctx.request.ServerVariables("HTTP_ORIGIN");
    const size_t scheme = origin.find("://");
    return scheme != std::string::npos &&
           equalsNoCase(origin.substr(scheme + 3), ctx.request.ServerVariables("HTTP_HOST"));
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
    auto w = component(ctx);
    w->ery();
    w->ErrInfo();
}

void homePage(PageContext& ctx, PageEnv&)
{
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

void logoutPage(PageContext& ctx, PageEnv&)
{
    component(ctx)->loginout();
    ctx.response.Write(layout("退出登录", "<h1>退出登录</h1><p><a href=\"/logout.asp?Logout=True\">确认退出</a> "
                                         "<a href=\"/default.asp\">返回首页</a></p>"));
}

void loginPage(PageContext& ctx, PageEnv& env, AccountKind kind)
{
    const bool admin = kind == AccountKind::Administrator;
    const std::string title = admin ? "管理员登录" : "会员登录";
    if (env.method != "POST") {
        ctx.response.Write(
            layout(title, "<h1>" + title + "</h1><form method=\"post\" class=\"login\">" +
                              "<input type=\"hidden\" name=\"token\" value=\"" + loginToken(env) + "\">" +
                              "<label>用户名 <input name=\"name\" autocomplete=\"username\"></label>"
                              "<label>密码 <input name=\"password\" type=\"password\" "
                              "autocomplete=\"current-password\"></label>"
                              "<button type=\"submit\">登录</button></form>" +
                              cookieNote(env)));
        return;
    }
    if (!sameOrigin(ctx) || !loginTokenMatches(ctx, env))
        requirePostWithToken(ctx, env);
    const std::string name = ctx.request.Form("name");
    // No account name is this long: a longer one cannot grow the limiter's table.
    const std::string account = (admin ? "admin:" : "member:") + name.substr(0, 64);
    requireAttemptLeft(ctx, env, title, account);
    std::string why;
    std::optional<long long> id;
    if (!ctx.database() && !ctx.openDatabase(why)) {
        ctx.log("a login could not reach the site database: " + why);
    } else {
        // Administrators' sign-ins have a check of their own, which no other name takes.
        const bool administrator = admin && isAccount(*ctx.database(), kind, name);
        const CheckQueue::Turn turn = awaitCheckTurn(
            ctx, env, title, account, administrator ? CheckQueue::Kind::Administrator : CheckQueue::Kind::Common);
        holdCheckForTest(ctx);
        id = checkLogin(*ctx.database(), kind, name, ctx.request.Form("password"), why);
        if (!why.empty())
            ctx.log("a login could not read the site database: " + why);
    }
    if (!id) {
        ctx.log(admin ? "an administrator login failed" : "a member login failed");
        showMessage(ctx, *component(ctx), title, "用户名或密码错误！", "history.back()",
                    admin ? "/admin/login.asp" : "/member/login.asp");
    }
    env.attempts.refund(env.address, account);
    // A new id at every login: an id somebody knew before cannot ride on it.
    if (!env.sessions.renew(env.entry, admin ? SessionStore::Tier::Administrator : SessionStore::Tier::SignedIn)) {
        ctx.log("a login was refused: the signed-in sessions are at their budget");
        ctx.response.setStatus(503);
        ctx.response.Write(layout(title, "<h1>" + title + "</h1><p>登录人数已满，请稍后再试。</p>"));
        ctx.response.End();
    }
    env.renewed = true;
    if (admin) {
        ctx.session.set("Velnor_AdminUID", Variant(*id));
        ctx.response.Redirect("/admin/default.asp");
    }
    ctx.session.set("Velnor_MemberID", Variant(*id));
    ctx.session.set("Velnor_MemberName", Variant(name));
    ctx.response.Redirect("/default.asp");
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
           values + "}));}catch(e){alert('您填写的内容未能保存，请登录后重新填写。');}</script>";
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

constexpr std::string_view kMenu = "/admin/default.asp";

void adminMenuPage(PageContext& ctx, PageEnv& env)
{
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
    body += "<nav><a href=\"/default.asp\">返回首页</a> <a href=\"/logout.asp?Logout=True\">退出</a></nav>";
    body += kRestoreDrafts;
    ctx.response.Write(layout("网站管理", body));
}

// The menu's actions: the guard first (a login that ran out keeps what was typed), then the form's
// token, then the site's settings, which the messages take the site's address from whichever page
// the visit began on.
std::shared_ptr<wjdll> adminAction(PageContext& ctx, PageEnv& env, std::string_view form,
                                   std::initializer_list<std::string_view> fields)
{
    auto w = component(ctx);
    const std::string draft = keptDraft(ctx, env, form, fields);
    if (w->AdminName().isEmpty())
        ctx.response.Write(pageStart("网站管理") + draft +
                           "<p><a href=\"/admin/login.asp\">管理员登录</a></p>");
    w->ht();
    requirePostWithToken(ctx, env, draft + "<p><a href=\"/admin/default.asp\">返回网站管理</a></p>");
    // Reached by an address the site's domain does not name (the host's own, say), the
    // administrator works with the main site's settings.
    if (!siteFound(ctx, *w))
        ctx.session.set("sysyz", 1);
    w->qzbl();
    w->ErrInfo();
    return w;
}

[[noreturn]] void backToMenu(PageContext& ctx, wjdll& w, const std::string& text, bool begun = false)
{
    if (!begun)
        beginPage(ctx, "网站管理");
    endWithMessage(ctx, w, text, "location='" + std::string(kMenu) + "'", kMenu);
}

// An action the component refused or could not do: its reason, and whom to ask.
[[noreturn]] void actionRefused(PageContext& ctx, wjdll& w, std::string_view what, bool begun = false)
{
    const std::string text = "对不起，" + std::string(what) + "：" + Err().description +
                             "。\n如有任何疑问请联系" + ctx.session.get("email").toText();
    Err().clear();
    backToMenu(ctx, w, text, begun);
}

void makeFilePage(PageContext& ctx, PageEnv& env)
{
    auto w = adminAction(ctx, env, "/admin/makefile.asp", {"FileName", "FileInfo"});
    const std::string info = ctx.request.Form("FileInfo");
    w->MakeFile(Variant(ctx.request.Form("FileName")), Variant(info));
    if (Err())
        actionRefused(ctx, *w, "文件没有生成");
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
    auto w = adminAction(ctx, env, "/admin/deletefile.asp", {"FileName"});
    const Variant name(ctx.request.Form("FileName"));
    const bool there = w->FileExists(name) == Variant(true);
    if (Err())
        actionRefused(ctx, *w, "文件没有删除");
    if (!there)
        backToMenu(ctx, *w, "文件不存在：" + name.toText() + "\n没有删除任何文件。");
    w->DeleteFile(name);
    if (Err())
        actionRefused(ctx, *w, "文件没有删除");
    backToMenu(ctx, *w, "文件已删除！");
}

void sendMailPage(PageContext& ctx, PageEnv& env)
{
    auto w = adminAction(ctx, env, "/admin/sendmail.asp",
                         {"kind", "MailFrom", "Mailto", "MailSubject", "Mailbody"});
    const Request& r = ctx.request;
    if (r.Form("kind") == "SendMail1") {
        // SendMail1 writes its own words of a failure: they stand on the page with the reason.
        beginPage(ctx, "网站管理");
        ctx.response.Write("<p class=\"message\">");
        w->SendMail1(Variant(r.Form("Mailto")), Variant(r.Form("MailSubject")), Variant(r.Form("Mailbody")));
        ctx.response.Write("</p>");
        if (Err())
            actionRefused(ctx, *w, "邮件没有发出", true);
        backToMenu(ctx, *w, "邮件已发出！", true);
    }
    w->SendMail(Variant(r.Form("MailFrom")), Variant(r.Form("Mailto")), Variant(r.Form("MailSubject")),
                Variant(r.Form("Mailbody")));
    if (Err())
        actionRefused(ctx, *w, "邮件没有发出");
    backToMenu(ctx, *w, "邮件已发出！");
}

void downloadPage(PageContext& ctx, PageEnv& env)
{
    auto w = component(ctx);
    requireSite(ctx, *w);
    if (env.method != "POST") {
        ctx.response.Write(
            layout("下载中心", "<h1>下载中心</h1><form method=\"post\">" + tokenField(env) +
                                   "<label>下载密码 <input name=\"downpass\" type=\"password\"></label>"
                                   "<button type=\"submit\">下载</button></form>" +
                                   cookieNote(env) + "<nav><a href=\"/default.asp\">返回首页</a></nav>"));
        return;
    }
    requirePostWithToken(ctx, env);
    requireAttemptLeft(ctx, env, "下载中心", "download");
    bool right = false;
    {
        const CheckQueue::Turn turn = awaitCheckTurn(ctx, env, "下载中心", "download", CheckQueue::Kind::Common);
        right = w->CheckDownPass(Variant(ctx.request.Form("downpass"))) == Variant(true);
    }
    if (!right)
        showMessage(ctx, *w, "下载中心", "下载密码不正确！", "history.back()", "/download.asp");
    env.attempts.refund(env.address, "download");
    const std::string& file = env.config.downloadFile;
    if (file.empty() || ::access(file.c_str(), R_OK) != 0) {
        ctx.response.Write(layout("下载中心", "<h1>下载中心</h1><p>密码正确，但本站暂无可下载的文件。</p>"));
        return;
    }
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
    auto w = component(ctx);
    // ErrInfo's alert on a page of its own, which stays readable where its window does not close.
    beginPage(ctx, "系统提示");
    ctx.response.Write("<p><a href=\"/default.asp\">返回首页</a></p>");
    w->closedb();
    w->ErrInfo();
    ctx.response.Write(kPageEnd);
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

PageHandler findPage(std::string_view path)
{
    for (const auto& [name, handler] : kPages) {
        if (equalsNoCase(name, path))
            return handler;
    }
    return nullptr;
}

} // namespace wjweb::host
