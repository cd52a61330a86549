#pragma once

#include "addresskey.h"
#include "sessionstore.h"

#include "wjdll/pagecontext.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wjweb::host {

// The host's configuration file (INI): where it listens, what it serves, its limits and the mail
// account. It holds the SMTP password, so the host refuses a file that others may read.
struct HostConfig
{
    std::string listenAddress = "127.0.0.1";
    int port = 8080;
    // Reverse proxies whose X-Forwarded-For names the visitor: the address the limits and the log
    // use for requests that come from them. Any other peer's forwarded address is ignored. An
    // IPv4-mapped IPv6 address is its IPv4 one, here as with the peers.
    std::vector<std::string> trustedProxies;
    std::string documentRoot;
    std::string downloadFile; // what download.asp hands out for the right password; optional
    SiteSettings site;

    int sessionIdleMinutes = 20;
    SessionStore::Budgets sessionBudgets; // anonymous, visitors', signed in, administrators
    bool behindTls = false; // the session cookie gets Secure
    // The key that signs the device cookies (DeviceCookies), made at the first start when missing;
    // outside the document root, mode 0600. Empty: "device.key" beside the configuration file.
    std::string deviceKeyFile;

    std::size_t bodyLimit = 1024 * 1024; // chunked or not: past it 413 and the connection closed
    std::size_t headerBytes = 64 * 1024; // the request line and every header line together
    std::size_t headerFields = 100;
    int headerTimeoutSeconds = 10; // the whole header block, from the connection or the last answer
    // A body and an answer keep up with minBytesPerSecond, judged at the end of each window of these
    // many seconds (ProgressJudge), else the connection is cut off: a trickle cannot hold it however
    // long it is. An answer has moved by what left the kernel's send queue, i.e. what the client took.
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 5;
    std::size_t minBytesPerSecond = 16 * 1024;
    // Each connection's kernel send buffer (SO_SNDBUF; the kernel doubles it): what a client that
    // stops reading can hold of the machine's memory, which no limit of the host's own would see.
    std::size_t sendBufferBytes = 64 * 1024;
    std::size_t keepAliveRequests = 100;
    int keepAliveSeconds = 5; // idle between requests
    int workerThreads = 8;    // the pages' threads; the connections share as many of their own
    std::size_t maxConnections = 1000; // lowered at start to what the descriptor limit allows
    std::size_t maxConnectionsPerAddress = 32;
    // The per-address limits (connections, password attempts and checks) take an IPv6 address by
    // its first `ipv6` bits: its holder has the rest to choose from. Bodies and the password checks
    // also group addresses by a wider prefix (`ipv6Group`, a subscriber's usual delegation; an IPv4
    // address is a group of its own), and the checks by a wider one still (`ipv6Network`,
    // `ipv4Network`): each group and each network holds a bounded part of them.
    AddressPrefixes prefixes;
    // Bodies being read and page answers being written, summed over every connection: a request or
    // an answer that would pass them gets 503 instead, so memory does not grow with the clients.
    // Bodies count as their bytes arrive, past each one's first few KiB; an address's share of
    // theirs shrinks as more addresses hold bodies (BodyBudget). At least four times bodyLimit.
    std::size_t bodyBytesInFlight = 64 * 1024 * 1024;
    std::size_t answerBytesInFlight = 64 * 1024 * 1024;
    int loginAttemptsPerMinute = 10; // wrong passwords per address and account (the download password is one)
    // Wrong passwords per address over all accounts; three times the above when not set (0).
    int addressLoginAttemptsPerMinute = 0;
    // How long a password check waits for its turn before the visitor is told to come back (503).
    int checkWaitSeconds = 20;

    std::string requestLog; // a file; standard error when empty
};

// Reads and checks the file; nullopt with the reason in `error` (which names the file).
std::optional<HostConfig> loadHostConfig(const std::string& path, std::string& error);

} // namespace wjweb::host
