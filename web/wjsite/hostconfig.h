#pragma once

#include "sessionstore.h"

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
    SessionStore::Budgets sessionBudgets; // anonymous, visitors', signed in
    bool behindTls = false; // the session cookie gets Secure

    std::size_t bodyLimit = 1024 * 1024; // chunked or not: past it 413 and the connection closed
    std::size_t headerBytes = 64 * 1024; // the request line and every header line together
    std::size_t headerFields = 100;
    int headerTimeoutSeconds = 10; // the whole header block, from the connection or the last answer
    // The body's deadline: this plus a second per 64 KiB it announces (the body limit when chunked).
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 5; // an answer's deadline, likewise plus a second per 64 KiB
    std::size_t keepAliveRequests = 100;
    int keepAliveSeconds = 5; // idle between requests
    int workerThreads = 8;    // the pages' threads; the connections share as many of their own
    std::size_t maxConnections = 1000;
    int loginAttemptsPerMinute = 10; // login and download-password checks per address

    std::string requestLog; // a file; standard error when empty
};

// Reads and checks the file; nullopt with the reason in `error` (which names the file).
std::optional<HostConfig> loadHostConfig(const std::string& path, std::string& error);

} // namespace wjweb::host
