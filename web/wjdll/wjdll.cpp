/*
 * The object a page's script calls: it picks the site from the host name, loads that site's
 * settings into the session, checks logins, shows messages, sends mail and handles files.
 * OnStartPage has to come first, since it stores the page that the public methods fetch through
 * page(); connection, lookupSite, sendMail and raiseFileError use the stored pointer directly and
 * count on their caller having checked it. The session's "sysyz" links the calls: ery writes the
 * site's id there, qzbl and CheckDownPass read it. Failures mostly go two ways, a description in
 * Err() for the page and a reason in the log.
 */
#include "wjdll.h"

#include "errorstate.h"
#include "sitedatabase.h"
#include "sitefiles.h"
#include "sitetext.h"
#include "smtpmailer.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace wjweb {

namespace {

// What the settings row gives to the session: column → key.
constexpr std::pair<std::string_view, std::string_view> kSettingsKeys[] = {
    {"name", "SiteName"}, {"ename", "esitename"}, {"url", "url"},     {"zz", "zz"},     {"Ezz", "ezz"},
    {"email", "Email"},   {"email1", "email1"},   {"tel", "tel"},     {"icq", "icq"},   {"fax", "fax"},
    {"msn", "msn"},       {"code", "code"},       {"gsdz", "gsdz"},   {"egsdz", "egsdz"}, {"gg", "isgg"},
};

// A recordset while it is read, and the text a file gets, as the properties Rs and Fout hold them.
struct Recordset : VariantObject
{
    explicit Recordset(Statement s) : statement(std::move(s)) {}
    Statement statement;
};
struct TextStream : VariantObject
{
    std::string bytes;
};

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// Host, or host:port, without the port.
std::string_view withoutPort(std::string_view host)
{
    const size_t colon = host.rfind(':');
    if (colon == std::string_view::npos)
        return host;
    // Only digits after the last colon count as a port: "shop.cn:8080" and "shop.cn:" both give
    // "shop.cn", while "[::1]" stays whole because "1]" is no number.
    const std::string_view port = host.substr(colon + 1);
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return host;
    return host.substr(0, colon);
}

// A location the message script may go to: a path of this site, or an http(s) address of a proper
// host name. No scheme of its own (javascript:), no "//" to another host, nothing that ends the string.
bool isSafeLocation(std::string_view url)
{
    if (url.empty())
        return false;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is out as well because browsers read "/\" at the start like "//". Bytes
        // from 0x80 up pass, so a path may hold Chinese characters.
        if (u <= 0x20 || u == 0x7F || c == '\'' || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    }
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (startsWithNoCase(url, scheme)) {
            const std::string_view rest = url.substr(scheme.size());
            const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
            return text::isHostName(withoutPort(host));
        }
    }
    if (url.substr(0, 2) == "//")
        return false;
    const size_t colon = url.find(':');
    // A colon before any "/", "?" or "#" would end a scheme: "javascript:x" is refused, while
    // "a.asp?t=1:2" passes because its "?" comes first.
    return colon == std::string_view::npos || colon > url.find_first_of("/?#");
}

// The request's host as ery reads it: every "http://" and the port taken away.
std::string requestHost(const PageContext& page)
{
    std::string host = page.request.ServerVariables("HTTP_HOST");
    for (size_t at; (at = host.find("http://")) != std::string::npos;)
        host.erase(at, 7);
    return std::string(withoutPort(host));
}

// The labels are views into the caller's text, which has to outlive them.
std::vector<std::string_view> labelsOf(std::string_view host)
{
    std::vector<std::string_view> labels;
    // With "<=" the end of the text still yields a label, so the result is never empty and
    // labels[0] exists even for an empty host. "shop.abc.cn" is cut at 4 and 8 into "shop", "abc"
    // and "cn"; start is then 12 and the loop ends.
    for (size_t start = 0; start <= host.size();) {
        const size_t end = std::min(host.find('.', start), host.size());
        labels.push_back(host.substr(start, end - start));
        start = end + 1;
    }
    return labels;
}

// The main site and the bare domain need no lookup (and the main site no row named "www").
bool isMainSite(const std::vector<std::string_view>& labels)
{
    return labels.size() == 2 || equalsNoCase(labels[0], "www");
}

// The folder part of a path a page gave, for the message that it does not exist.
std::string folderOf(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

// What the administrator reads when a file is refused or fails: the component's error description.
std::string describe(const FileOutcome& outcome, std::string_view path, const SiteSettings& settings,
                     std::string_view failure)
{
    using Problem = FileOutcome::Problem;
    // None and System have no text of their own and fall through to the caller's failure text.
    // Without a default label a compiler can warn when a new Problem is left out here.
    switch (outcome.problem) {
    case Problem::None:
        break;
    case Problem::NoFilesFolder:
        return "网站没有设置文件目录";
    case Problem::NoName:
        return "没有填写文件名";
    case Problem::BadName:
        return "文件名含有不允许的字符（控制字符、反斜杠或以“.”开头的部分）";
    case Problem::Outside:
        return "文件名指向文件目录之外";
    case Problem::Extension: {
        std::string allowed;
        for (const std::string& e : settings.fileExtensions)
            allowed += (allowed.empty() ? "" : "、") + e;
        return "只能使用以下扩展名的文件：" + allowed;
    }
    case Problem::SymbolicLink:
        return "该文件名是一个符号链接";
    case Problem::SiteDatabase:
        return "不能改写或删除网站数据库";
    case Problem::FolderMissing:
        return "文件夹“" + folderOf(path) + "”不存在";
    case Problem::System:
        break;
    }
    return std::string(failure);
}

std::string describe(MailOutcome::Problem problem)
{
    using Problem = MailOutcome::Problem;
    // None and Server share the general text below, so a caller gets a description for whatever
    // problem it passes.
    switch (problem) {
    case Problem::NoAccount:
        return "网站没有设置邮件账户";
    case Problem::Settings:
        return "网站的邮件设置不正确";
    case Problem::Recipient:
        return "收件人地址不正确";
    case Problem::ReplyTo:
        return "回复地址不正确";
    case Problem::Content:
        return "主题或正文含有不能发送的字符";
    case Problem::RecipientRefused:
        return "邮件服务器拒绝了收件人地址";
    case Problem::LoginRefused:
        return "邮件服务器拒绝了网站邮件账户的登录";
    case Problem::Unreachable:
        return "无法连接邮件服务器";
    case Problem::None:
    case Problem::Server:
        break;
    }
    return "邮件服务器没有接受这封邮件";
}

} // namespace

// The order has to be that of storage in property(): a name and its member are paired by position
// alone.
const std::array<std::string_view, 43> wjdll::PropertyNames = {
    "SiteName", "esitename", "url",    "zz",       "ezz",       "Email",     "email1",      "tel",     "fax",
    "icq",      "msn",       "code",   "gsdz",     "egsdz",     "wantsenmail", "ssyq",      "copy",    "qzcs",
    "qzcs1",    "Rs",        "sql",    "rs1",      "sql1",      "rs2",       "sql2",        "rs3",     "sql3",
    "rs4",      "sql4",      "info",   "Action",   "AccessErr", "LoginErr",  "i",           "ChkStr",  "MailFrom",
    "Mailto",   "MailSubject", "Mailbody", "ErrCode", "fso",     "Fout",      "ErrLogin"};

Variant* wjdll::property(std::string_view name)
{
    Variant* const storage[] = {&SiteName, &esitename, &url,    &zz,     &ezz,       &Email,    &email1,  &tel,
                                &fax,      &icq,       &msn,    &code,   &gsdz,      &egsdz,    &wantsenmail,
                                &ssyq,     &copy,      &qzcs,   &qzcs1,  &Rs,        &sql,      &rs1,     &sql1,
                                &rs2,      &sql2,      &rs3,    &sql3,   &rs4,       &sql4,     &info,    &Action,
                                &AccessErr, &LoginErr, &i,      &ChkStr, &MailFrom,  &Mailto,   &MailSubject,
                                &Mailbody, &ErrCode,   &fso,    &Fout,   &ErrLogin};
    // Checks only that the counts agree; two entries swapped in one of the lists would still
    // compile.
    static_assert(std::size(storage) == PropertyNames.size());
    for (size_t n = 0; n < PropertyNames.size(); ++n) {
        if (equalsNoCase(PropertyNames[n], name))
            return storage[n];
    }
    // An unknown name gives null and raises no error: the caller has to test for it.
    return nullptr;
}

void wjdll::OnStartPage(PageContext& PassedScriptingContext)
{
    // Only the address is kept, so the page has to live until OnEndPage drops it.
    m_page = &PassedScriptingContext;
}

void wjdll::OnEndPage()
{
    m_page = nullptr;
}

PageContext* wjdll::page()
{
    // Raising the error does not leave the method: null is still returned, and each caller has to
    // test it and give up.
    if (!m_page)
        Err().raise(errors::ObjectNotSet, "the object has no page: OnStartPage was not called");
    return m_page;
}

// Reuses the page's open connection or opens one on demand. A failure is logged but not raised in
// Err(), so the caller decides what null means: SiteOfHost raises an error, AdminName and
// CheckDownPass answer as if nobody had passed.
SiteDatabase* wjdll::connection()
{
    if (SiteDatabase* db = m_page->database())
        return db;
    std::string why;
    if (!m_page->openDatabase(why)) {
        m_page->log("the site database could not be opened: " + why);
        return nullptr;
    }
    return m_page->database();
}

Variant wjdll::Conndb()
{
    Err().clear();
    PageContext* p = page();
    if (!p)
        return {};
    p->session.set("sqlnow", Variant(SqlNow));
    std::string why;
    if (!p->openDatabase(why)) {
        // The log gets the reason, the visitor only the fixed text, and the response ends: ery and
        // qzbl use the connection afterwards without testing it.
        p->log("the site database could not be opened: " + why);
        p->response.Write(NoConnectionText);
        p->response.End();
    }
    return {};
}

Variant wjdll::closedb()
{
    PageContext* p = page();
    if (!p)
        return {};
    // Closing what is not open counts as an error for the page, not as a step to skip.
    if (!p->database()) {
        Err().raise(errors::ObjectNotSet, "there is no database connection to close");
        return {};
    }
    p->closeDatabase();
    return {};
}

Variant wjdll::qzbl()
{
    Conndb();
    PageContext* p = page();
    if (!p)
        return {};
    long long id = 0;
    // Empty or a text such as "abc" is refused, so a site has to be chosen before the settings are
    // loaded.
    if (!p->session.get("sysyz").toInteger(id)) {
        Err().raise(errors::TypeMismatch, "the session's \"sysyz\" is no whole number");
        return {};
    }
    SiteDatabase* db = p->database();
    auto st = db->prepare("SELECT name, ename, url, zz, Ezz, email, email1, tel, icq, fax, msn, code, gsdz, "
                          "egsdz, gg FROM config WHERE id = ? LIMIT 1");
    if (!st) {
        Err().raise(errors::DatabaseFailed, db->lastError());
        p->log("reading the site settings failed: " + db->lastError());
        return {};
    }
    st->bind(1, id);
    // The local pointer and Rs share the recordset, so rows stays valid down to the end even after
    // Rs is set to Nothing.
    auto recordset = std::make_shared<Recordset>(std::move(*st));
    Rs = Variant(recordset);
    Statement& rows = recordset->statement;
    if (rows.step()) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            const std::string column = rows.columnName(c);
            // The reported column name has to match kSettingsKeys exactly, case included; a column
            // with no match is passed over. "gg" reaches the session as "isgg".
            for (const auto& [name, key] : kSettingsKeys) {
                if (name == column)
                    p->session.set(key, rows.value(c));
            }
        }
        p->session.set("zwzurl", Variant(p->settings().defaultDomain));
    } else if (rows.failed()) {
        Err().raise(errors::DatabaseFailed, rows.error());
        p->log("reading the site settings failed: " + rows.error());
    }
    Rs = Variant::nothing();
    return {};
}

// Finds the id for the first label among the sites whose sh is not 0, ignoring case. The label is
// bound as a parameter, so no part of the host becomes SQL. No row and a failed query both give
// nullopt; only the failure leaves an error in Err(), which is how ery tells them apart.
std::optional<long long> wjdll::lookupSite(SiteDatabase& db, std::string_view label)
{
    sql = Variant("SELECT id FROM config WHERE sh <> 0 AND lower(ej) = lower(?)");
    auto st = db.prepare(sql.toText());
    if (!st) {
        Err().raise(errors::DatabaseFailed, db.lastError());
        m_page->log("the second-level domain lookup failed: " + db.lastError());
        return std::nullopt;
    }
    st->bind(1, label);
    if (st->step())
        return st->integer(0);
    if (st->failed()) {
        Err().raise(errors::DatabaseFailed, st->error());
        m_page->log("the second-level domain lookup failed: " + st->error());
    }
    return std::nullopt;
}

// Sends the visitor on by host name: a malformed host goes to the main site's address, the main
// site and a known second-level name to default.asp, an unknown name gets a message first. "sysyz"
// is stored before each of these ends the response, with 1 standing for the main site.
Variant wjdll::ery()
{
    Conndb();
    PageContext* p = page();
    if (!p)
        return {};
    const std::string host = requestHost(*p);
    // The visitor's own scheme: behind a TLS proxy the main site is https too.
    const std::string www =
        (equalsNoCase(p->request.ServerVariables("HTTPS"), "on") ? "https://www." : "http://www.") +
        p->settings().defaultDomain;

    // A host that is no host name is never looked up: the visitor goes to the main site.
    if (!text::isHostName(host)) {
        p->session.set("sysyz", 1);
        p->response.Redirect(www);
    }
    const std::vector<std::string_view> labels = labelsOf(host);
    if (labels.size() >= 3) {
        // The labels come from the request, hence the escaping: "shop.abc.cn" writes
        // "shop---abc------cn".
        p->response.Write(text::htmlEscape(labels[0]) + "---" + text::htmlEscape(labels[1]) + "------" +
                          text::htmlEscape(labels[2]));
    }
    if (isMainSite(labels)) {
        p->session.set("sysyz", 1);
        p->response.Redirect("default.asp");
    }

    const std::optional<long long> id = lookupSite(*p->database(), labels[0]);
    if (id) {
        p->session.set("sysyz", Variant(*id));
        closedb();
        p->response.Redirect("default.asp");
    }
    // A failed lookup stops here with its error still set, so a database fault is not shown to the
    // visitor as a site that is not open.
    if (Err())
        return {};
    // ShowMsgBox ends the response: "sysyz" is set before it runs.
    p->session.set("sysyz", 1);
    info = Variant(NotOpenedText);
    // The spelling has to be exactly location='...', the form ShowMsgBox takes apart; any other is
    // dropped and the visitor would stay where they are.
    Action = Variant("location='" + www + "'");
    ShowMsgBox(info, Action);
    return {};
}

// Makes the same choice as ery but only returns the id: it writes no output, redirects nowhere and
// leaves the session alone. Empty means a malformed host, an unknown name or a database failure,
// the last also leaving an error in Err().
Variant wjdll::SiteOfHost()
{
    PageContext* p = page();
    if (!p)
        return {};
    const std::string host = requestHost(*p);
    if (!text::isHostName(host))
        return {};
    const std::vector<std::string_view> labels = labelsOf(host);
    if (isMainSite(labels))
        return Variant(1LL);
    SiteDatabase* db = connection();
    if (!db) {
        Err().raise(errors::DatabaseFailed, "the site database could not be opened");
        return {};
    }
    const std::optional<long long> id = lookupSite(*db, labels[0]);
    return id ? Variant(*id) : Variant();
}

Variant wjdll::loginout()
{
    PageContext* p = page();
    if (!p)
        return {};
    // Exactly "True": "true" or "1" does not log anyone out.
    if (p->request("Logout") != "True")
        return {};
    p->session.set("Velnor_MemberID", Variant(""));
    p->session.set("Velnor_MemberName", Variant(""));
    p->session.Abandon();
    p->response.Redirect("Default.asp");
}

// Asks the admin table on each call instead of relying on the session's id alone, so an account
// deleted meanwhile no longer counts. Empty stands for no login, no such row and a failed query
// alike; failures here are only logged.
Variant wjdll::AdminName()
{
    PageContext* p = page();
    if (!p)
        return {};
    long long id = 0;
    if (!p->session.get("Velnor_AdminUID").toInteger(id))
        return {};
    SiteDatabase* db = connection();
    if (!db)
        return {};
    auto st = db->prepare("SELECT name FROM admin WHERE id = ?");
    if (!st) {
        p->log("the administrator check failed: " + db->lastError());
        return {};
    }
    st->bind(1, id);
    if (st->step())
        return Variant(st->text(0));
    if (st->failed())
        p->log("the administrator check failed: " + st->error());
    return {};
}

Variant wjdll::ht()
{
    PageContext* p = page();
    if (!p)
        return {};
    // Only Empty turns the visitor away, so a database that cannot be read closes the page to
    // administrators too. An account whose name is "" still passes, as that is a text.
    if (!AdminName().isEmpty())
        return {};
    // A page the browser runs: a redirect's body is never shown, and the alert with it.
    p->response.Write(LoginFirstScript);
    p->response.End();
}

// Writes a script that shows the message and then runs one of three allowed actions: closing the
// window, going back, or changing the location. The action text is never copied as it stands
// except where it equals a fixed form. The response ends here, so whatever the caller wants stored
// must be stored before.
void wjdll::ShowMsgBox(const Variant& message, const Variant& scriptAction)
{
    PageContext* p = page();
    if (!p)
        return;
    const std::string action = scriptAction.toText();
    std::string script;
    if (action == "window.close()") {
        // A browser closes only a window a script opened (or one with nothing to go back to): any
        // other stays open, and goes back to the page the visitor came from; opened first (typed,
        // a bookmark), it stays on its own page, which says the message and leads on.
        script = "window.close();if(!window.closed&&document.referrer)history.back()";
    } else if (action == "history.back()") {
        script = action;
    } else if (action.size() > 11 && action.compare(0, 10, "location='") == 0 && action.back() == '\'' &&
               isSafeLocation(std::string_view(action).substr(10, action.size() - 11))) {
        // Ten characters precede the address and one quote follows it, so "location='a.asp'" with
        // its 16 gives the 5 from position 10. The length test above rules out an empty address.
        script = "location='" + text::jsString(std::string_view(action).substr(10, action.size() - 11)) + "'";
    } else if (!action.empty()) {
        // Only the action is dropped; the alert is still shown.
        p->log("a message action outside the allowed forms was left out");
    }
    p->response.Write("<SCRIPT language=JavaScript>alert('" + text::jsString(message.toText()) + "');");
    // Inside a script "javascript:" is merely a statement label, so the action after it runs as
    // usual.
    if (!script.empty())
        p->response.Write("javascript:" + script + ";");
    p->response.Write("</SCRIPT>");
    p->response.End();
}

// Does nothing unless an error is pending. The error is cleared once it is taken up, and the
// visitor gets a general text with the session's "email" instead of its details.
void wjdll::ErrInfo()
{
    PageContext* p = page();
    if (!p || !Err())
        return;
    Err().clear();
    info = Variant(std::string(ErrInfoText) + p->session.get("email").toText());
    Action = Variant("window.close()");
    ShowMsgBox(info, Action);
}

bool wjdll::sendMail(const MailMessage& message)
{
    const SiteSettings& settings = m_page->settings();
    // SmtpMailer would refuse this too, but only as MailRefused; testing here gives the page an
    // error code of its own for a missing account.
    if (!settings.mail.configured()) {
        Err().raise(errors::MailNotConfigured, describe(MailOutcome::Problem::NoAccount));
        m_page->log("a mail was refused: no mail account is configured");
        return false;
    }
    const MailOutcome outcome = SmtpMailer(settings.mail).send(message);
    switch (outcome.kind) {
    case MailOutcome::Sent:
        return true;
    case MailOutcome::Refused:
        Err().raise(errors::MailRefused, describe(outcome.problem));
        m_page->log("a mail was refused: " + outcome.reason);
        return false;
    case MailOutcome::Failed:
        break;
    }
    // Reached for Failed only: a connection or curl itself failed, whereas MailRefused means the
    // mail was turned down beforehand.
    Err().raise(errors::MailFailed, describe(outcome.problem));
    m_page->log("a mail could not be sent: " + outcome.reason);
    return false;
}

Variant wjdll::SendMail(const Variant& from, const Variant& to, const Variant& subject, const Variant& body)
{
    if (!page())
        return {};
    MailMessage message;
    // The from argument becomes the Reply-To address, since From is fixed to the configured
    // sender; left empty, the header is omitted. The return value says nothing about success: the
    // page has to look at Err().
    message.replyTo = from.toText();
    message.to = to.toText();
    message.subject = subject.toText();
    message.htmlBody = body.toText();
    message.headers = {{"Importance", "High"}, {"X-Priority", "1"}};
    sendMail(message);
    return {};
}

Variant wjdll::SendMail1(const Variant& to, const Variant& subject, const Variant& msg)
{
    // Only this call's own failure is reported, not one an earlier call left behind.
    Err().clear();
    PageContext* p = page();
    if (!p)
        return {};
    MailMessage message;
    message.to = to.toText();
    message.subject = subject.toText();
    message.htmlBody = msg.toText();
    message.headers = {{"X-Priority", "1"}};
    if (p->settings().originatingIp)
        message.headers.emplace_back("Originating-IP", p->request.ServerVariables("REMOTE_ADDR"));
    // Unlike SendMail, a failure is written straight into the page, starting with the description
    // sendMail has just raised.
    if (!sendMail(message))
        p->response.Write(Err().description + std::string(SendWrongText));
    return {};
}

Variant wjdll::IsValidEmail(const Variant& address)
{
    return Variant(text::isValidEmail(address.toText()));
}

Variant wjdll::IsObjInstalled(const Variant& strClassString)
{
    Err().clear();
    const std::string name = strClassString.toText();
    // No object is created: the answer is a comparison of names. The three names here hold without
    // any page; those for mail and files count only when an account or a files folder is
    // configured.
    bool installed = equalsNoCase(name, ProgId) || equalsNoCase(name, "ADODB.Connection") ||
                     equalsNoCase(name, "ADODB.Recordset");
    // Tests the pointer itself because page() would raise an error, and this question may be asked
    // without a page.
    if (m_page) {
        const SiteSettings& settings = m_page->settings();
        if (settings.mail.configured())
            installed = installed || equalsNoCase(name, "CDONTS.NewMail") || equalsNoCase(name, "JMail.Message");
        if (!settings.filesFolder.empty())
            installed = installed || equalsNoCase(name, "Scripting.FileSystemObject");
    }
    Err().clear();
    return Variant(installed);
}

Variant wjdll::strLength(const Variant& Str)
{
    // "ab中" gives 4: three UTF-16 units, plus one because the last character takes two bytes in
    // CP936.
    const long long length = text::displayLength(Str.toText());
    Err().clear();
    return Variant(length);
}

void wjdll::DeleteFile(const Variant& FileName)
{
    PageContext* p = page();
    if (!p)
        return;
    const SiteSettings& s = p->settings();
    auto files = std::make_shared<SiteFiles>(s.filesFolder, s.fileExtensions, s.siteDatabase);
    fso = Variant(Variant::Object(files));
    const std::string path = FileName.toText();
    const FileOutcome outcome = files->remove(path);
    // fso holds the object only while the deletion runs and is Nothing again before an error is
    // raised. A success leaves Err() untouched, so an older error stays visible.
    fso = Variant::nothing();
    raiseFileError(outcome, path, "DeleteFile", "文件无法删除");
}

void wjdll::MakeFile(const Variant& FileName, const Variant& FileInfo)
{
    PageContext* p = page();
    if (!p)
        return;
    const SiteSettings& s = p->settings();
    auto files = std::make_shared<SiteFiles>(s.filesFolder, s.fileExtensions, s.siteDatabase);
    auto stream = std::make_shared<TextStream>();
    fso = Variant(Variant::Object(files));
    Fout = Variant(Variant::Object(stream));
    // The file gets CP936 bytes, not UTF-8: a character without a code there is stored as "?" and
    // no error is raised for it.
    stream->bytes = text::toCp936(FileInfo.toText());
    const std::string path = FileName.toText();
    const FileOutcome outcome = files->write(path, stream->bytes);
    Fout = Variant::nothing();
    fso = Variant::nothing();
    raiseFileError(outcome, path, "MakeFile", "文件无法写入");
}

Variant wjdll::FileExists(const Variant& FileName)
{
    PageContext* p = page();
    if (!p)
        return Variant(false);
    const SiteSettings& s = p->settings();
    const std::string path = FileName.toText();
    bool exists = false;
    // find reports through exists, which stays false unless it is set. False can therefore also
    // mean a refused path or a failure, and only Err() tells these from a file that is not there.
    const FileOutcome outcome = SiteFiles(s.filesFolder, s.fileExtensions, s.siteDatabase).find(path, exists);
    raiseFileError(outcome, path, "FileExists", "无法查看文件");
    return Variant(exists);
}

void wjdll::raiseFileError(const FileOutcome& outcome, std::string_view path, std::string_view method,
                           std::string_view failure)
{
    // The path came from a form: the log says why, not what was typed.
    if (outcome.kind == FileOutcome::Refused) {
        Err().raise(errors::PathRefused, describe(outcome, path, m_page->settings(), failure));
        m_page->log(std::string(method) + " refused a path: " + outcome.reason);
    } else if (outcome.kind == FileOutcome::Failed) {
        // A refused path and a failed operation get separate error codes, so a page can tell a
        // name to correct from a fault of the system. Any other kind raises and logs nothing.
        Err().raise(errors::FileFailed, describe(outcome, path, m_page->settings(), failure));
        m_page->log(std::string(method) + " failed: " + outcome.reason);
    }
}

// Answers False whenever the check cannot be made: no page, no site in the session, no connection,
// no row. Database failures are only logged, so to the page they look the same as a wrong
// password.
Variant wjdll::CheckDownPass(const Variant& password)
{
    PageContext* p = page();
    if (!p)
        return Variant(false);
    long long id = 0;
    if (!p->session.get("sysyz").toInteger(id))
        return Variant(false);
    SiteDatabase* db = connection();
    if (!db)
        return Variant(false);
    auto st = db->prepare("SELECT downpass FROM config WHERE id = ?");
    if (!st) {
        p->log("reading the download password failed: " + db->lastError());
        return Variant(false);
    }
    st->bind(1, id);
    if (!st->step()) {
        // step returns false both for a missing row and for a failure; only the failure is worth a
        // log entry.
        if (st->failed())
            p->log("reading the download password failed: " + st->error());
        return Variant(false);
    }
    return Variant(verifyPassword(st->text(0), password.toText()));
}

} // namespace wjweb
