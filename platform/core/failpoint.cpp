/*
 * Reads one armed name and passage number from the environment once, then has reach() count the
 * calls with that name and kill the process at the chosen one.
 */
#include "platform/core/failpoint.h"

#include <QByteArray>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace wj::failpoint {

namespace {

struct Armed
{
    QByteArray name;
    int passage = 1;
};

Armed readArmed()
{
    Armed armed;
    const QByteArray value = qgetenv("WJ_FAILPOINT").trimmed();
    // "save@3" gives the name "save" and passage 3; "save" alone keeps passage 1.
    const qsizetype at = value.indexOf('@');
    armed.name = at < 0 ? value : value.left(at);
    if (at >= 0) {
        bool ok = false;
        const int n = value.mid(at + 1).toInt(&ok);
        // An unreadable count arms nothing rather than the wrong passage.
        armed.passage = ok && n > 0 ? n : 0;
    }
    return armed;
}

} // namespace

void reach(const char* name)
{
    static const Armed armed = readArmed();
    static std::atomic<int> passages{0};
    if (armed.name.isEmpty() || armed.passage == 0 || armed.name != name)
        return;
    if (++passages == armed.passage)
        ::kill(::getpid(), SIGKILL);
}

} // namespace wj::failpoint
