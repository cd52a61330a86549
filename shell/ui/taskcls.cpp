#include "shell/ui/taskcls.h"

#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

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

// The old error numbers: 3197 a row changed by another user, 3260 a row locked by one.
LockDecision RetryOnLock::operator()(db::ErrorClass errorClass, const QString& description)
{
    auto& msg = MessageService::current();
    if (errorClass == db::ErrorClass::RowConflict) {
        const auto a = msg.message(u"3197:"_s + description, MessageService::Icon::Critical, u"工资管理"_s,
                                   MessageService::Buttons::RetryCancel);
        return a == MessageService::Answer::Retry ? LockDecision::RetryNow : LockDecision::GiveUp;
    }
    if (errorClass != db::ErrorClass::Busy) {
        msg.message(description, MessageService::Icon::Critical, u"工资管理"_s);
        return LockDecision::GiveUp;
    }
    ++m_counter;
    if (m_counter > 2) {
        const auto a = msg.message(u"3260:"_s + description, MessageService::Icon::Critical, u"工资管理"_s,
                                   MessageService::Buttons::RetryCancel);
        if (a != MessageService::Answer::Retry)
            return LockDecision::GiveUp;
        m_counter = 1;
    }
    QCoreApplication::processEvents();
    // A wait that grows with the counter and differs between workstations, so
    // that two of them do not meet again at once: 1 to 16 ms.
    const int passes = m_counter * m_counter * (QRandomGenerator::global()->bounded(3000) + 1000);
    QThread::usleep(static_cast<unsigned long>(passes));
    return LockDecision::RetryAfterWait;
}

RetryOnLock& retryOnLock()
{
    static RetryOnLock retry;
    return retry;
}

} // namespace wj::shell
