#pragma once

#include "platform/db/dialect.h"
#include "shell/portalports.h"

#include <QString>

#include <functional>

namespace wj::portal {
class PortalLogin;
}

namespace wj::shell {

// Guards a function by its id through the portal: the operator's right, then
// registration as running, so that mutually exclusive functions refuse.
class TaskCls final : public TaskGate
{
public:
    // machine: this computer's name (gcMachine); a refusal naming it means the
    // function runs in another window here.
    TaskCls(portal::PortalLogin& login, QString machine);

    bool TaskBegin(const QString& functionId) override;
    bool TaskEnd(const QString& functionId) override;
    bool HasRight(const QString& functionId) override;

private:
    portal::PortalLogin& m_login;
    QString m_machine;
};

// Takes a named lock of the portal (the report dictionary's "WARPTDEF"),
// trying again after each pause() while another run holds it, tries times in
// all; false when it is still held, the refusal said as TaskBegin says that a
// function runs elsewhere. Named locks need no right.
bool takeNamedLock(portal::PortalLogin& login, const QString& machine, const QString& name, int tries,
                   const std::function<void()>& pause);

// What a writer does after a statement failed on a lock.
enum class LockDecision { RetryNow = 0, GiveUp = 2 };

// Decides with the operator whether a statement that met a lock or a changed
// row is tried again.
class RetryOnLock
{
public:
    LockDecision operator()(db::ErrorClass errorClass, const QString& description);
    // Any other failure: the operator is told this, the reason is in the log.
    static QString saveFailedText();
};

RetryOnLock& retryOnLock();

// Kept for callers of the old lock calls: locks are the database's and the portal's now.
inline bool FuncLock(const QString& /*lockName*/, int /*mode*/) { return true; }
inline void NotifyFuncEnd(int /*functionCode*/) {}

} // namespace wj::shell
