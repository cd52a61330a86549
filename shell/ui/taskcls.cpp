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

bool TaskCls::TaskBegin(const QString& functionId)
{
    m_login.ClearError();
    QString message;
    if (!m_login.Task(portal::PortalLogin::TaskRight, functionId)) {
        message = u"您没有执行此项功能的权限！"_s;
    } else if (m_login.Task(portal::PortalLogin::TaskBegin, functionId)) {
        return true;
    } else {
        message = m_login.ErrText();
        if (m_machine.isEmpty() || message.contains(m_machine, Qt::CaseInsensitive))
            message = u"本功能需在退出其它功能后才可运行！  "_s;
    }
    MessageService::current().message(message, MessageService::Icon::Warning, u"工资管理"_s);
    m_login.ClearError();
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
