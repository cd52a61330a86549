#pragma once

#include <QObject>
#include <QString>

#include <memory>

#define WJ_EXPORT __attribute__((visibility("default")))

namespace wj {

// Who is logged on where: the login's server field, account, year and
// operator; all empty while nobody is.
struct LoginIdentity
{
    QString server;
    QString accountId;
    int year = 0;
    QString userId;

    bool isEmpty() const { return userId.isEmpty(); }
};

// What the portal's form manager offers the module: the mirror of the
// module's menu items in the portal's menu, and the window in front.
class WJ_EXPORT FrmProxy
{
public:
    virtual ~FrmProxy();
    virtual void SetMenuVisible(const QString& functionId, bool enabled) = 0;
    virtual QObject* getActiveForm() = 0;
    // The module's login may have changed (log-on, 重新注册, log-off): what
    // clsProductFacade::CurrentLogin answers is to be read again.
    virtual void LoginChanged();
};

} // namespace wj

// The payroll module's one public class: the portal creates it, hands it its
// form manager and the command line, forwards each payroll menu command as a
// function id and logs it off at the end.
class WJ_EXPORT clsProductFacade
{
public:
    clsProductFacade();
    ~clsProductFacade();
    clsProductFacade(const clsProductFacade&) = delete;
    clsProductFacade& operator=(const clsProductFacade&) = delete;

    // Must come before SetCommandLine, whose start-up mirrors menus.
    int SetFrmProxy(wj::FrmProxy* oFrmMgr);
    // The workstation every claim of the run names; before SetCommandLine.
    // Unset, it is "user@host".
    void SetWorkstation(const QString& name);
    // The name the run logged on with (empty before start-up).
    QString Workstation() const;
    // Runs the start-up; true when the module is up.
    bool SetCommandLine(const QString& cCmd);
    // Only the function id is used.
    int CallFunction(const QString& cMenuId, const QString& cMenuName = QString(), const QString& cAuthID = QString(),
                     const QString& gcCmdLine = QString());
    // True only when every window closed and the run ended.
    bool LogOff();
    // The login the module runs under now, however it was made.
    wj::LoginIdentity CurrentLogin() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
