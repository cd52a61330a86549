#pragma once

#include "attemptlimiter.h"
#include "checkqueue.h"
#include "devicecookies.h"
#include "hostconfig.h"
#include "sessionstore.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wjweb {
class PageContext;
}

namespace wjweb::host {

// What a demo page gets besides its page objects.
struct PageEnv
{
    const HostConfig& config;
    SessionStore& sessions;
    std::shared_ptr<SessionStore::Entry> entry;
    std::string method;
    AttemptLimiter& attempts;
    AddressKeys from; // the visitor's address as the limits key it
    std::string_view formKey; // the host's secret for login forms, made at its start
    CheckQueue& checks;
    DeviceCookies& devices;
    // A cookie of the request by its name; "" when it did not come.
    std::function<std::string(std::string_view name)> cookie;
    // Runs the page again once its password check's turn has come, holding it (in `turn`).
    CheckQueue::Resume resume;
    CheckQueue::Turn turn;
    // What the page's first run leaves for its run again: set before its check waits.
    std::string& carried;
    // The request came with the session cookie (known to the store or not): without it, a browser
    // that refuses the cookie, or a frame of another site, cannot keep a login or a form's token.
    bool cookieCame = false;
    // The session the request came with ended while it waited (for its session's turn, or for its
    // password check's): it goes on under a new session, as a request of an ended session.
    bool sessionEnded = false;
    bool renewed = false; // the session got a new id (a login): the cookie goes out again
    bool waiting = false; // the page ended unanswered: it waits for its check's turn
    // A file the host sends as the answer's body from the disk, with the headers the page set: a
    // download is never held in memory however large it is or however slowly it is read.
    std::string sendFile = {};
    // Set-Cookie values of the page's own, beside the session's (a device cookie).
    std::vector<std::string> setCookies = {};
};

using PageHandler = void (*)(PageContext&, PageEnv&);

// A form posted from another site: the browser held the visitor's cookie back (SameSite=Lax), and
// the session made for the post must not take its place, signing the visitor out.
bool postedFromAnotherSite(const PageContext& ctx);

// A request whose session has every place taken by its requests waiting (SessionTurns): asked to
// come back in `seconds`, under the name of the page it asked for (its path as findPage takes it),
// and led back to it.
void sessionBusy(PageContext& ctx, std::string_view path, int seconds);

// The handler of a site page by its path without the leading "/", any letter case ("" is the site's
// root); nullptr for anything else, which is a static file or nothing.
PageHandler findPage(std::string_view path);

// Runs a site page, after ending the session's sign-in when its account's password has changed since.
void runSitePage(PageHandler page, PageContext& ctx, PageEnv& env);

} // namespace wjweb::host
