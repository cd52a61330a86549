// wjsite: the HTTP host of the web component.
//   wjsite --config FILE [--port N]   serve the site the configuration file describes
//   wjsite --init-db FILE             create a site database; three lines on standard input give
//                                     the passwords of "admin", of "member" and the download password
#include "devicecookies.h"
#include "host.h"
#include "hostconfig.h"

#include "wjdll/sitedatabase.h"

#include <charconv>
#include <csignal>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

constexpr const char* kUsage = "usage: wjsite --config FILE [--port N]\n"
                               "       wjsite --init-db FILE   (passwords of admin, member and the download on "
                               "three lines of standard input)\n";

// Returns the process exit status: 2 when standard input runs short, 1 when the database cannot be
// created, 0 on success.
int initDatabase(const std::string& path)
{
    wjweb::SitePasswords passwords;
    std::string* const lines[] = {&passwords.admin, &passwords.member, &passwords.download};
    // Input order is fixed by this array: line one fills admin, line two member, line three
    // download.
    for (std::string* line : lines) {
        // Only a missing line fails here; an empty line reads successfully and is passed on as an
        // empty password.
        if (!std::getline(std::cin, *line)) {
            std::cerr << "wjsite: three passwords are needed on standard input (admin, member, download)\n";
            return 2;
        }
        // getline removes the "\n" alone, so input with CRLF line ends would otherwise leave "\r"
        // as part of the password.
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    }
    std::string error;
    if (!wjweb::createSiteDatabase(path, passwords, error)) {
        std::cerr << "wjsite: " << error << "\n";
        return 1;
    }
    std::cout << "wjsite: created " << path << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string config;
    std::string initDb;
    // -1 stands for "no --port given", since 0 is an accepted value.
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last without its value matches no branch below and is reported as
        // an unknown argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--config" && hasValue) {
            config = argv[++i];
        } else if (arg == "--init-db" && hasValue) {
            initDb = argv[++i];
        } else if (arg == "--port" && hasValue) {
            const std::string value = argv[++i];
            // The end check refuses trailing text: "80x" parses as 80 but stops at "x". "-1"
            // parses whole and falls to the range check; "70000" does too.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                std::cerr << "wjsite: --port takes a number from 0 to 65535\n" << kUsage;
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "wjsite: unknown argument " << arg << "\n" << kUsage;
            return 2;
        }
    }
    // --init-db wins over --config when both are given, and no server starts.
    if (!initDb.empty())
        return initDatabase(initDb);
    if (config.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    std::string error;
    auto settings = wjweb::host::loadHostConfig(config, error);
    if (!settings) {
        std::cerr << "wjsite: " << error << "\n";
        return 1;
    }
    if (port >= 0)
        settings->port = port;
    auto devices = wjweb::host::DeviceCookies::open(settings->deviceKeyFile, error);
    if (!devices) {
        std::cerr << "wjsite: " << error << "\n";
        return 1;
    }

    // SIGINT and SIGTERM stop the server from a thread of their own; the workers never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this must come before the host
    // and the waiter are made.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise end the whole process;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    wjweb::host::SiteHost host(*settings, std::move(devices));
    const int bound = host.bind(error);
    if (bound < 0) {
        std::cerr << "wjsite: " << error << "\n";
        return 1;
    }
    const std::string& address = settings->listenAddress;
    const bool v6 = address.find(':') != std::string::npos;
    std::cout << "wjsite listening on http://" << (v6 ? "[" + address + "]" : address) << ":" << bound << "/"
              << std::endl;

    // The lambda holds host by reference, so the thread must be joined before main returns and
    // destroys host.
    std::thread waiter([&host, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        host.stop();
    });
    const bool ok = host.listen();
    // SIGTERM is blocked in the waiter too, so sigwait collects it and the process is not killed.
    if (!ok) {
        // listen returned on its own: wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    return ok ? 0 : 1;
}
