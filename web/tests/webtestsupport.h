#pragma once

#include "wjdll/pagecontext.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wjweb::test {

// A folder of its own for one test, removed with everything in it afterwards.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// How long a test waits for an answer a program owes it, or for what it waits on a program to do:
// long past what a machine loaded many times over takes, so that only what never comes runs it out.
// A verdict never rests on a shorter wait.
inline constexpr int AnswerMs = 120000;

// The demo passwords of every test site database.
inline constexpr const char* AdminPassword = "admin-secret-1";
inline constexpr const char* MemberPassword = "member-secret-2";
inline constexpr const char* DownloadPassword = "download-secret-3";

// A copy of a site database with the demo rows (made once per test program: hashing is slow).
void copySiteDatabase(const std::string& to);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);

// A child process whose standard output the test reads (its standard error goes to `errFile`, else
// nowhere); it gets SIGKILL if the test dies, and SIGTERM (then a wait) when the object goes.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& errFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // The next line of its output, or "" at its end.
    std::string readLine();
    // Waits for the end and gives the exit code (-1 if killed).
    int wait();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    std::string m_buffer;
    bool m_waited = false;
    int m_status = 0;
};

// The whole output of a program run to its end, and its exit code.
struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};
RunResult runProgram(const std::vector<std::string>& argv, const std::string& input = {});

// One exchange with the curl program.
struct HttpReply
{
    int status = 0;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string header(const std::string& name) const;
    // The session id the answer sets, or "".
    std::string sessionCookie() const;
};
HttpReply curl(const std::vector<std::string>& args);

// A plain TCP connection to a port of 127.0.0.1, for exchanges curl will not make: bodies and
// headers sent piece by piece, answers read with a deadline.
class RawConnection
{
public:
    // `source` binds the client's end to another loopback address (127.0.0.2, …; an IPv6 address
    // of this machine's connects to ::1); a `receiveBuffer` (bytes) keeps the kernel from taking more
    // of an answer than that ahead of reads.
    explicit RawConnection(int port, const std::string& source = {}, int receiveBuffer = 0);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool connected() const { return m_fd >= 0; }
    // False when the peer no longer takes bytes (closed, reset, or nothing taken for 5 s).
    bool send(std::string_view bytes);
    // Whether an answer (or the end) is waiting to be read.
    bool readable() const;
    // One answer; status 0 when none came whole within `timeoutMs`.
    HttpReply readReply(int timeoutMs);
    // Whether the peer closed the connection within `timeoutMs` (anything it still sends is dropped,
    // and counted in dropped()).
    bool closedWithin(int timeoutMs);
    size_t dropped() const { return m_dropped; }
    // What arrives, read at about `bytesPerSecond` in steps of `stepMs` (each reading what the rate
    // allows since the start), until `total` bytes, the end of the connection or `timeoutMs`.
    std::string readPaced(size_t bytesPerSecond, size_t total, int timeoutMs, int stepMs = 50);
    // Bytes sent and not yet taken by the peer's kernel.
    size_t unsent() const;
    // Ends the sending side (a half-close); the connection still reads.
    bool shutdownSending();
    // What arrives until `count` bytes have been read (or the end, or `timeoutMs`).
    std::string readUpTo(size_t count, int timeoutMs);
    // Everything up to the end; `graceful` tells an orderly end from a reset or a timeout.
    std::string readToEnd(int timeoutMs, bool& graceful);

private:
    int m_fd = -1;
    std::string m_buffer;
    size_t m_dropped = 0;
};

// The resident memory of a process in KiB, from its status in /proc; 0 when not found.
long residentKiB(pid_t pid);

// The TCP sockets of this machine whose own end is on `port` (a server's side of its connections,
// its listener, and what it closed but the kernel still holds), from /proc/net/tcp and tcp6.
struct TcpSocket
{
    int state = 0;       // the kernel's number: 1 established, 4 FIN-WAIT-1, 10 listening, …
    size_t sendQueue = 0; // bytes written and not yet acknowledged by the other end
    size_t receiveQueue = 0; // bytes arrived and not yet read by the program
};
std::vector<TcpSocket> tcpSocketsOn(int port);

// The throw-away SMTP server: 127.0.0.1, one login, messages written to a folder.
class SmtpListener
{
public:
    SmtpListener(const std::string& user, const std::string& password);
    int port() const { return m_port; }
    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(m_port); }
    // The messages taken so far (waits for `atLeast` of them, AnswerMs at most).
    std::vector<std::string> messages(size_t atLeast = 0) const;
    int connections() const;

private:
    TempFolder m_folder;
    ChildProcess m_process;
    int m_port = 0;
};

// A field of a message file written by the listener: "subject", "rcpt", "header Reply-To", …; "" if none.
std::string mailField(const std::string& message, const std::string& field);
std::string mailBody(const std::string& message);

} // namespace wjweb::test
