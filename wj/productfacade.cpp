/*
 * Connects the portal to one run of the payroll module. Portal calls go through the facade to the
 * run, while menu and login changes travel back through a mirror object to the portal's proxy.
 * Construction registers the modules into the run's registries, before any call can reach it.
 */
#include "wj/productfacade.h"

#include "platform/portal/portallogin.h"
#include "platform/portal/ui/logindialog.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "wj/registermodule.h"

namespace wj {

FrmProxy::~FrmProxy() = default;

void FrmProxy::LoginChanged() {}

namespace {

// The run keeps a pointer to this object, not to the portal's proxy; a null proxy simply drops the
// notifications.
class FrmProxyMirror final : public shell::MenuMirror
{
public:
    wj::FrmProxy* proxy = nullptr;
    void SetMenuVisible(const QString& functionId, bool enabled) override
    {
        if (proxy)
            proxy->SetMenuVisible(functionId, enabled);
    }
    void LoginChanged() override
    {
        if (proxy)
            proxy->LoginChanged();
    }
};

} // namespace

} // namespace wj

struct clsProductFacade::Impl
{
    // Declared before run, so destroyed after it: the run's pointer to the mirror stays valid
    // throughout its own destruction.
    wj::FrmProxyMirror mirror;
    wj::shell::ModuleRun run;
};

clsProductFacade::clsProductFacade()
    : d(std::make_unique<Impl>())
{
    // The login object of this module asks through its own dialog.
    wj::portal::installLoginDialog();
    wj::registerModule(d->run.registries());
}

clsProductFacade::~clsProductFacade()
{
    // The portal hears nothing of a module being torn down.
    d->mirror.proxy = nullptr;
}

int clsProductFacade::SetFrmProxy(wj::FrmProxy* oFrmMgr)
{
    d->mirror.proxy = oFrmMgr;
    d->run.SetFrmProxy(&d->mirror);
    return 0;
}

void clsProductFacade::SetWorkstation(const QString& name)
{
    d->run.setWorkstation(name);
}

QString clsProductFacade::Workstation() const
{
    return d->run.session().gcMachine;
}

bool clsProductFacade::SetCommandLine(const QString& cCmd)
{
    return d->run.SetCommandLine(cCmd);
}

int clsProductFacade::CallFunction(const QString& cMenuId, const QString&, const QString&, const QString&)
{
    d->run.CallFunction(cMenuId);
    return 0;
}

bool clsProductFacade::LogOff()
{
    return d->run.LogOff();
}

wj::LoginIdentity clsProductFacade::CurrentLogin() const
{
    wj::portal::PortalLogin* login = d->run.portalLogin();
    // Without a login the answer is a default identity, whose isEmpty() is true.
    if (!login || !login->isLoggedIn())
        return {};
    return {login->ServerName(), login->AccId(), login->AccYear().toInt(), login->UserId()};
}
