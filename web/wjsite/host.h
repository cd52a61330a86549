#pragma once

#include "hostconfig.h"

#include <memory>
#include <string>

namespace wjweb::host {

class DeviceCookies;

// The HTTP host of the site: the demo pages over the component, the document root's static files,
// the sessions, the limits and the request log. Connections are served by a few threads that never
// wait on a client; pages run on a pool of their own, so a slow page holds no connection's reading.
class SiteHost
{
public:
    static constexpr const char* CookieName = "wjsid";

    SiteHost(HostConfig config, std::unique_ptr<DeviceCookies> devices);
    ~SiteHost();
    SiteHost(const SiteHost&) = delete;
    SiteHost& operator=(const SiteHost&) = delete;

    // Binds the configured address; the port (the one chosen for port 0), or -1 with `error` set.
    int bind(std::string& error);
    // Serves until stop(); false when it could not.
    bool listen();
    // Any thread may call it.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace wjweb::host
