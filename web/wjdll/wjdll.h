#pragma once

#include "export.h"
#include "pagecontext.h"
#include "variant.h"

#include <array>
#include <optional>
#include <string_view>

namespace wjweb {

class SiteDatabase;
struct FileOutcome;
struct MailMessage;

// The web component: one object per page, created through the host's object factory by its ProgID,
// given the page in OnStartPage. Every method reports failure through the thread's error state (Err());
// a method that ends the response throws ResponseEnded, which the host catches.
class WJDLL_EXPORT wjdll : public VariantObject
{
public:
    static constexpr std::string_view ProgId = "wj.wjdll";
    static constexpr std::string_view Clsid = "{45649A55-F008-47CD-B57E-C7254D07EF96}";
    static constexpr std::string_view Iid = "{9FD7BB69-F720-45E1-B0EF-61F2B5244296}";

    // The not-opened message of a second-level domain and the texts the pages' scripts show.
    static constexpr std::string_view NotOpenedText = "此二级域名尚未开通！";
    static constexpr std::string_view NoConnectionText = "数据库连接不正确!";
    // The guard's answer. "Default.asp" stays relative: from the administrator's pages it is their
    // own folder's, which offers the login to whoever is not signed in (and never guards again).
    static constexpr std::string_view LoginFirstScript =
        "<SCRIPT language=JavaScript>alert('对不起,请先登陆本系统再进行操作！');"
        "this.location.href='Default.asp';</SCRIPT>";
    static constexpr std::string_view SendWrongText = " Send wrong";
    // ErrInfo's message, before the site's e-mail address ("\n" a line break of the alert).
    static constexpr std::string_view ErrInfoText =
        "对不起\n系统现在无法完成操作,请稍候再试\n谢谢您使用本系统,如有任何疑问请联系";
    // The current-time expression of the site database's SQL, for the pages' queries.
    static constexpr std::string_view SqlNow = "datetime('now','localtime')";

    // The public properties, in their order. Rs, sql, info, Action, fso and Fout are used by the
    // methods; the rest are plain storage for the pages.
    Variant SiteName, esitename, url, zz, ezz, Email, email1, tel, fax, icq, msn, code, gsdz, egsdz, wantsenmail,
        ssyq, copy, qzcs, qzcs1, Rs, sql, rs1, sql1, rs2, sql2, rs3, sql3, rs4, sql4, info, Action, AccessErr,
        LoginErr, i, ChkStr, MailFrom, Mailto, MailSubject, Mailbody, ErrCode, fso, Fout, ErrLogin;

    static const std::array<std::string_view, 43> PropertyNames;
    // A property by name, any letter case (as a page's late-bound call finds it); nullptr if none.
    Variant* property(std::string_view name);

    void OnStartPage(PageContext& PassedScriptingContext);
    void OnEndPage();

    Variant Conndb();
    Variant closedb();
    Variant qzbl();

    Variant ery();
    Variant loginout();
    Variant ht();
    void ShowMsgBox(const Variant& message, const Variant& scriptAction);
    void ErrInfo();

    Variant SendMail(const Variant& from, const Variant& to, const Variant& subject, const Variant& body);
    Variant SendMail1(const Variant& to, const Variant& subject, const Variant& msg);
    Variant IsValidEmail(const Variant& address);
    Variant IsObjInstalled(const Variant& strClassString);
    Variant strLength(const Variant& Str);
    void DeleteFile(const Variant& FileName);
    void MakeFile(const Variant& FileName, const Variant& FileInfo);

    // Whether a typed download password matches the settings row of the session's "sysyz".
    Variant CheckDownPass(const Variant& password);
    // What ery would put into "sysyz" for the request's host, found without answering: the id of
    // its settings row (1 for the main site and the bare domain); Empty for a host that is no host
    // name or names no open second-level domain (ery's message then leads to the main site).
    Variant SiteOfHost();
    // The name of the session's administrator as the table has it now; Empty when nobody is signed
    // in (what ht lets pass).
    Variant AdminName();
    // Whether the files folder holds the file; a name MakeFile and DeleteFile would refuse raises
    // its refusal (the error state says why) and gives False.
    Variant FileExists(const Variant& FileName);

private:
    // The page, or nullptr with the error state set (a method called before OnStartPage).
    PageContext* page();
    // The request's connection, opened without Conndb's side effects when the page has none.
    SiteDatabase* connection();
    bool sendMail(const MailMessage& message);
    // The settings row of an open second-level domain named `label`; nullopt without one (or with
    // the error state set).
    std::optional<long long> lookupSite(SiteDatabase& db, std::string_view label);
    void raiseFileError(const FileOutcome& outcome, std::string_view path, std::string_view method,
                        std::string_view failure);

    PageContext* m_page = nullptr;
};

} // namespace wjweb
