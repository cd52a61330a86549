#pragma once

#include "wjdll/pagecontext.h"

#include <cstddef>
#include <optional>
#include <string>

namespace wjweb::host {

// The host's configuration file (INI): where it listens, what it serves, its limits and the mail
// account. It holds the SMTP password, so the host refuses a file that others may read.
struct HostConfig
{
    std::string listenAddress = "127.0.0.1";
    int port = 8080;
    std::string documentRoot;
    std::string downloadFile; // what download.asp hands out for the right password; optional
    SiteSettings site;

    int sessionIdleMinutes = 20;
    std::size_t sessionCap = 10000;
    bool behindTls = false; // the session cookie gets Secure

    std::size_t bodyLimit = 1024 * 1024;
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 5;
    std::size_t keepAliveRequests = 100;
    int keepAliveSeconds = 5;
    int workerThreads = 8;

    std::string requestLog; // a file; standard error when empty
};

// Reads and checks the file; nullopt with the reason in `error` (which names the file).
std::optional<HostConfig> loadHostConfig(const std::string& path, std::string& error);

} // namespace wjweb::host
