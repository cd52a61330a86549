#include "shell/ui/taskcls.h"

#include "platform/core/log.h"
#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"
#include "shell/statustexts.h"


namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

TaskCls::TaskCls(portal::PortalLogin& login, QString machine)
    : m_login(login)
    , m_machine(std::move(machine))
{
}

namespace {

// Why a function or a lock is held: the portal's words naming the other
// workstation, or the module's when it is held in another window here.
QString heldElsewhereText(const QString& portalText, const QString& machine)
{
    if (machine.isEmpty() || portalText.contains(machine, Qt::CaseInsensitive))
        return u"本功能需在退出其它功能后才可运行！  "_s;
    return portalText;
}

void refuse(portal::PortalLogin& login, const QString& message)
{
    MessageService::current().message(message, MessageService::Icon::Warning, u"工资管理"_s);
    login.ClearError();
}

} // namespace

bool TaskCls::TaskBegin(const QString& functionId)
{
    m_login.ClearError();
    if (!m_login.Task(portal::PortalLogin::TaskRight, functionId)) {
        refuse(m_login, u"您没有执行此项功能的权限！"_s);
        return false;
    }
    if (m_login.Task(portal::PortalLogin::TaskBegin, functionId))
        return true;
    refuse(m_login, heldElsewhereText(m_login.ErrText(), m_machine));
    return false;
}

bool takeNamedLock(portal::PortalLogin& login, const QString& machine, const QString& name, int tries,
                   const std::function<void()>& pause)
{
    login.ClearError();
    for (int i = 1;; ++i) {
        if (login.Task(portal::PortalLogin::TaskBegin, name))
            return true;
        if (i >= tries)
            break;
        login.ClearError();
        if (pause)
            pause();
    }
    refuse(login, heldElsewhereText(login.ErrText(), machine));
    return false;
}

bool TaskCls::TaskEnd(const QString& functionId)
{
    if (m_login.Task(portal::PortalLogin::TaskEnd, functionId))
        return true;
    m_login.ClearError();
    return false;
}

bool TaskCls::HasRight(const QString& functionId)
{
    m_login.ClearError();
    const bool ok = m_login.Task(portal::PortalLogin::TaskRight, functionId);
    m_login.ClearError();
    return ok;
}

// A statement fails as busy only after the database kit's lock wait (10 s):
// the operator is asked at once, in the module's words, whether to wait once
// more; the database's reason goes to the log.
LockDecision RetryOnLock::operator()(db::ErrorClass errorClass, const QString& description)
{
    qCWarning(lcShell).noquote() << "save not done:" << description;
    auto& msg = MessageService::current();
    if (errorClass == db::ErrorClass::Busy || errorClass == db::ErrorClass::RowConflict) {
        const QString text =
            errorClass == db::ErrorClass::Busy ? rowHeldElsewhereText() : rowChangedElsewhereText();
        const auto a =
            msg.message(text, MessageService::Icon::Critical, u"工资管理"_s, MessageService::Buttons::RetryCancel);
        return a == MessageService::Answer::Retry ? LockDecision::RetryNow : LockDecision::GiveUp;
    }
    msg.message(saveFailedText(), MessageService::Icon::Critical, u"工资管理"_s);
    return LockDecision::GiveUp;
}

QString RetryOnLock::saveFailedText()
{
    return u"数据存盘失败，请稍后再试。  "_s;
}

RetryOnLock& retryOnLock()
{
    static RetryOnLock retry;
    return retry;
}

} // namespace wj::shell
