#pragma once

#include "hostconfig.h"
#include "sessionstore.h"
#include "staticfiles.h"

#include "wjdll/pagecontext.h"

#include <httplib.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace wjweb::host {

// The HTTP host of the site: the demo pages over the component, the document root's static files,
// the sessions, the limits and the request log.
class SiteHost
{
public:
    static constexpr const char* CookieName = "wjsid";

    explicit SiteHost(HostConfig config);
    ~SiteHost();

    // Binds the configured address; the port (the one chosen for port 0), or -1 with `error` set.
    int bind(std::string& error);
    // Serves until stop(); false when it could not.
    bool listen();
    void stop();

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    void logRequest(const httplib::Request& request, const httplib::Response& response);
    void logLine(std::string_view text);

    HostConfig m_config;
    SessionStore m_sessions;
    Application m_application;
    StaticFiles m_static;
    httplib::Server m_server;
    std::FILE* m_requestLog = nullptr;
    std::mutex m_logMutex;
};

} // namespace wjweb::host
