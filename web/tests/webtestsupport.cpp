/*
 * Gives web tests their surroundings: temporary folders, a prepared site database, child
 * processes, HTTP requests, a look at kernel socket tables and a mail listener. Child processes
 * start through spawn(), either as a ChildProcess that runs beside the test or through
 * runProgram(), which collects all output and which curl() builds on. RawConnection talks to a
 * loopback port directly. Its readReply() keeps bytes beyond the answer in m_buffer; readUpTo()
 * and readToEnd() hand those out first, while readable(), readPaced() and closedWithin() look at
 * the socket alone. Failed setup of folders, database, pipes or listener throws, whereas a failed
 * connection or a timeout shows in the returned value.
 */
#include "webtestsupport.h"

#include "wjdll/sitedatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/sockios.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wjweb::test {

namespace fs = std::filesystem;

// mkdtemp() fills in the X's of the array in place, so the name must be a writable array. The path
// is made canonical so that it holds no symbolic links and compares equal to paths that other code
// has resolved.
TempFolder::TempFolder()
{
    char name[] = "/tmp/wjweb-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    m_path = fs::canonical(name).string();
}

TempFolder::~TempFolder()
{
    // With an error code remove_all() reports failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// The database is created once per test process and each call copies that template, so a test can
// change its own copy without touching another's. The target must not exist yet, since copy_file()
// throws rather than overwrite.
void copySiteDatabase(const std::string& to)
{
    static TempFolder folder;
    static std::once_flag once;
    static std::string made;
    // If creation throws, the flag stays unset and the next call tries again. Callers on other
    // threads wait here until the template is complete.
    std::call_once(once, [] {
        made = folder.file("template.db");
        std::string error;
        if (!createSiteDatabase(made, {AdminPassword, MemberPassword, DownloadPassword}, error))
            throw std::runtime_error("the test site database could not be made: " + error);
    });
    fs::copy_file(made, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content. The stream is closed by the inner block before the mode is set, so
// the bytes are on file first and even a read-only mode does not hinder the writing. chmod() also
// sets the mode exactly, without the umask that applies at creation.
void writeFile(const std::string& path, const std::string& bytes, unsigned mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ::chmod(path.c_str(), mode);
}

namespace {

// Starts argv[0], which must be a path because execv() does not search PATH. The caller receives
// and must close the write end of the child's stdin and the read ends of its stdout and stderr.
// With errFile set, stderr is appended to that file and the err pipe carries nothing. A program
// that cannot be executed shows up only later, as exit code 127.
pid_t spawn(const std::vector<std::string>& argv, int& in, int& out, int& err, const std::string& errFile = {})
{
    int pin[2], pout[2], perr[2];
    // Close-on-exec keeps these ends out of the started program and of children started at the
    // same time. An inherited write end would keep a reader from ever seeing the end of the
    // stream.
    if (pipe2(pin, O_CLOEXEC) != 0 || pipe2(pout, O_CLOEXEC) != 0 || pipe2(perr, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child is killed when the thread that started it ends, so an aborted test leaves no
        // process behind. The parent may already have died before prctl() took effect, and no
        // signal would come then; the comparison with the pid taken before fork() catches that.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // dup2() clears close-on-exec on the copy, so descriptors 0, 1 and 2 survive execv() while
        // the original pipe ends close.
        dup2(pin[0], 0);
        dup2(pout[1], 1);
        if (errFile.empty()) {
            dup2(perr[1], 2);
        } else {
            const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit() leaves without running the exit handlers and static destructors copied from the
        // test process, which would, for example, remove its temporary folders.
        _exit(127);
    }
    // The child's ends must be closed here, or reading its output would never reach the end while
    // this process itself holds a write end.
    close(pin[0]);
    close(pout[1]);
    close(perr[1]);
    in = pin[1];
    out = pout[0];
    err = perr[0];
    return pid;
}

} // namespace

// Without an errFile, stderr goes to /dev/null. Nobody reads the err pipe of a ChildProcess, so a
// talkative child could otherwise fill it and block.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& errFile)
{
    int err = -1;
    m_pid = spawn(argv, m_in, m_out, err, errFile.empty() ? "/dev/null" : errFile);
    close(err);
}

// Closing stdin first lets a child that reads it see the end. One not yet waited for then gets
// SIGTERM, and the destructor blocks until it has exited, so that no zombie remains.
ChildProcess::~ChildProcess()
{
    if (m_in >= 0)
        close(m_in);
    if (!m_waited && m_pid > 0) {
        kill(m_pid, SIGTERM);
        wait();
    }
    if (m_out >= 0)
        close(m_out);
}

// Returns the next line without its newline. Bytes read beyond it stay in m_buffer for the next
// call. Waiting is limited to AnswerMs per read; on a timeout the result is empty and an
// unfinished line stays buffered. An empty line gives the same result as a timeout.
std::string ChildProcess::readLine()
{
    for (;;) {
        const size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return line;
        }
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, AnswerMs) <= 0)
            return {};
        char buf[4096];
        const ssize_t n = read(m_out, buf, sizeof buf);
        // At the end of the output, a last line without a newline is still handed out, once.
        if (n <= 0)
            return std::exchange(m_buffer, {});
        m_buffer.append(buf, static_cast<size_t>(n));
    }
}

// The process is reaped once and its status kept, so repeated calls are fine and the destructor
// knows not to signal a pid the system may have reused. A child ended by a signal gives -1.
int ChildProcess::wait()
{
    if (!m_waited) {
        waitpid(m_pid, &m_status, 0);
        m_waited = true;
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& input)
{
    int in = -1, out = -1, err = -1;
    const pid_t pid = spawn(argv, in, out, err);
    // The input is written on its own thread. If it were written before reading, a child whose
    // output fills its pipe would stop reading, and both sides would wait for each other. Closing
    // the pipe afterwards tells the child that its input is complete.
    std::thread feed([in, input] {
        size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = write(in, input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(in);
    });
    RunResult result;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    // Runs until both streams have ended. The 60 seconds limit each silence, not the whole run.
    while (open > 0 && poll(fds, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A stream that ended has fd -1, which poll() skips. A closed pipe may report POLLHUP
            // without POLLIN, and it takes a read returning 0 to count it as finished.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[8192];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    feed.join();
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Names are stored in lower case by curl() and readReply(), so ask for them that way. A missing
// header and an empty one both give an empty string.
std::string HttpReply::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpReply::sessionCookie() const
{
    const std::string cookie = header("set-cookie");
    if (cookie.rfind("wjsid=", 0) != 0)
        return {};
    // For "wjsid=abc; Path=/" the semicolon is at 9, so 9 - 6 = 3 characters from position 6 give
    // "abc". Without a semicolon the count becomes huge and substr() stops at the end of the
    // string.
    return cookie.substr(6, cookie.find(';') - 6);
}

// Runs curl with "-D -", which puts the headers on the same output as the body, and then splits
// the two. The exit code is not passed on: a request that got no answer returns a reply without
// headers or body.
HttpReply curl(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-S", "-D", "-", "--max-time",
                                     std::to_string(AnswerMs / 1000)};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = runProgram(argv);
    HttpReply reply;
    // A view into run.out, so run has to live as long as the parsing does.
    std::string_view rest = run.out;
    // The header block (several after a 100 Continue or followed redirects), then the body.
    for (;;) {
        const size_t end = rest.find("\r\n\r\n");
        if (end == std::string_view::npos || rest.substr(0, 5) != "HTTP/")
            break;
        std::string_view head = rest.substr(0, end);
        rest.remove_prefix(end + 4);
        // Only the last header block counts, so what an interim answer or a followed redirect
        // brought is dropped.
        reply.headers.clear();
        const size_t firstLine = head.find("\r\n");
        // In "HTTP/1.1 200 OK" nine characters precede the code, so positions 9 to 11 hold "200".
        reply.status = std::atoi(std::string(head.substr(9, 3)).c_str());
        head = firstLine == std::string_view::npos ? std::string_view() : head.substr(firstLine + 2);
        while (!head.empty()) {
            // The last header line has no line end of its own, as the cut at the blank line
            // removed it; the limit to head.size() covers that line here and when moving on below.
            const size_t eol = std::min(head.find("\r\n"), head.size());
            const std::string_view line = head.substr(0, eol);
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                std::string name(line.substr(0, colon));
                for (auto& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.remove_prefix(1);
                reply.headers.emplace(name, std::string(value));
            }
            head.remove_prefix(std::min(eol + 2, head.size()));
        }
        // A redirect curl followed (-L) is followed by the next answer's header block.
        const bool followed = reply.status >= 300 && reply.status < 400 && rest.substr(0, 5) == "HTTP/";
        // A final answer ends the loop at once, so a body that itself contains blank lines is left
        // whole.
        if (reply.status != 100 && !followed)
            break;
    }
    reply.body = std::string(rest);
    return reply;
}

// Connects to the loopback address, optionally from a given source address, with the system
// choosing the source port. On any failure, including a source that is no valid address, m_fd is
// -1 and the object can still be used: send() returns false and the reads return nothing.
RawConnection::RawConnection(int port, const std::string& source, int receiveBuffer)
{
    // From an IPv6 source to ::1, else to 127.0.0.1.
    const bool v6 = source.find(':') != std::string::npos;
    sockaddr_storage from{};
    sockaddr_storage to{};
    socklen_t size = 0;
    bool named = source.empty();
    if (v6) {
        auto& f = reinterpret_cast<sockaddr_in6&>(from);
        auto& t = reinterpret_cast<sockaddr_in6&>(to);
        f.sin6_family = t.sin6_family = AF_INET6;
        named = ::inet_pton(AF_INET6, source.c_str(), &f.sin6_addr) == 1;
        t.sin6_addr = in6addr_loopback;
        t.sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof(sockaddr_in6);
    } else {
        auto& f = reinterpret_cast<sockaddr_in&>(from);
        auto& t = reinterpret_cast<sockaddr_in&>(to);
        f.sin_family = t.sin_family = AF_INET;
        named = named || ::inet_pton(AF_INET, source.c_str(), &f.sin_addr) == 1;
        t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        t.sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof(sockaddr_in);
    }
    m_fd = named ? ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    // The buffer size has to be set before connecting, because the TCP window scale is settled in
    // the handshake.
    if (m_fd >= 0 && receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (m_fd >= 0 && ((!source.empty() && ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), size) != 0) ||
                      ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), size) != 0)) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0) {
        // A send() to a peer that has stopped reading fails after five seconds instead of hanging
        // the test. Set after connect(), it does not limit the connecting itself.
        timeval timeout{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
}

RawConnection::~RawConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// True means the kernel took all the bytes, not that the peer has read them. After false, part of
// them may already have gone out.
bool RawConnection::send(std::string_view bytes)
{
    while (m_fd >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the SIGPIPE would
        // otherwise end the test process.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return m_fd >= 0;
}

// Does not wait. It is also true when the peer has closed or reset the connection, and it does not
// count bytes already held in m_buffer.
bool RawConnection::readable() const
{
    pollfd p{m_fd, POLLIN, 0};
    return m_fd >= 0 && ::poll(&p, 1, 0) > 0;
}

// Reads one answer, with a single deadline for headers and body together. The status is set last,
// so a reply cut short by a timeout or a close keeps its initial status even if its headers are
// filled in. What was received then stays in m_buffer.
HttpReply RawConnection::readReply(int timeoutMs)
{
    HttpReply reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto fill = [&]() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{m_fd, POLLIN, 0};
        // The remaining time is checked first because poll() takes a negative timeout as waiting
        // without limit.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        m_buffer.append(buf, static_cast<size_t>(n));
        return true;
    };
    size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!fill())
            return reply;
    }
    // This view points into m_buffer, which fill() may reallocate. Status and headers are
    // therefore copied out before the body is read, and head is not used after that.
    std::string_view head = std::string_view(m_buffer).substr(0, end);
    if (head.substr(0, 5) != "HTTP/" || head.size() < 12)
        return reply;
    const int status = std::atoi(std::string(head.substr(9, 3)).c_str());
    // Stops in front of the line break, not after it: each round of the loop first skips the two
    // characters that end the previous line.
    head.remove_prefix(std::min(head.find("\r\n"), head.size()));
    while (!head.empty()) {
        head.remove_prefix(std::min<size_t>(2, head.size()));
        const size_t eol = std::min(head.find("\r\n"), head.size());
        const std::string_view line = head.substr(0, eol);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            reply.headers.emplace(name, std::string(value));
        }
        head.remove_prefix(eol);
    }
    // Without a Content-Length the length is 0: the body is empty and whatever follows the headers
    // stays in m_buffer.
    const size_t length = static_cast<size_t>(std::atoll(reply.header("content-length").c_str()));
    // The 4 is the blank line's "\r\n\r\n". With end = 100 and length = 20 the answer takes 124
    // bytes, and anything after them belongs to the next read.
    while (m_buffer.size() < end + 4 + length) {
        if (!fill())
            return reply;
    }
    reply.body = m_buffer.substr(end + 4, length);
    m_buffer.erase(0, end + 4 + length);
    reply.status = status;
    return reply;
}

// Reads and discards until the connection ends, adding the discarded bytes to m_dropped. A reset
// counts as closed just like an orderly end; false means that the time ran out first.
bool RawConnection::closedWithin(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
        m_dropped += static_cast<size_t>(n);
    }
}

// Plays a slow client that takes about bytesPerSecond until it has total bytes, the time is up or
// the connection ends. Bytes still in m_buffer from readReply() are not included.
std::string RawConnection::readPaced(size_t bytesPerSecond, size_t total, int timeoutMs, int stepMs)
{
    std::string got;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    const auto step = std::chrono::milliseconds(stepMs);
    for (auto next = start + step; m_fd >= 0 && got.size() < total && next < deadline; next += step) {
        std::this_thread::sleep_until(next);
        // Up to what the rate allows since the start: a step that found less is made up later.
        const double seconds = std::chrono::duration<double>(next - start).count();
        // With 1000 bytes per second and steps of 250 ms, the third step allows 750 bytes in all;
        // if only 400 have come so far, it asks for 350.
        const size_t allowed = std::min(total, static_cast<size_t>(seconds * static_cast<double>(bytesPerSecond)));
        for (size_t want = allowed > got.size() ? allowed - got.size() : 0; want > 0;) {
            pollfd p{m_fd, POLLIN, 0};
            // When nothing comes within 50 ms this step is given up, and its share is included in
            // what the next one may read.
            if (::poll(&p, 1, 50) <= 0)
                break;
            char buf[65536];
            const ssize_t n = ::recv(m_fd, buf, std::min(want, sizeof buf), 0);
            if (n <= 0)
                return got;
            got.append(buf, static_cast<size_t>(n));
            want -= static_cast<size_t>(n);
        }
    }
    return got;
}

// Bytes in the kernel's send queue that the peer's TCP has not yet acknowledged. Without a
// connection, or if the query fails, the result is 0.
size_t RawConnection::unsent() const
{
    int queued = 0;
    if (m_fd < 0 || ::ioctl(m_fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<size_t>(queued);
}

// Closes only the sending direction: the peer sees the end of the request, while its answer can
// still be read.
bool RawConnection::shutdownSending()
{
    return m_fd >= 0 && ::shutdown(m_fd, SHUT_WR) == 0;
}

namespace {

// One receive of at most `size` bytes before `deadline`: what came, 0 at the end, -1 on a reset or
// when nothing came in time.
ssize_t receiveBefore(int fd, char* buffer, size_t size, std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (fd < 0 || left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
        return -1;
    return ::recv(fd, buffer, size, 0);
}

} // namespace

// Takes buffered bytes first, then never asks the socket for more than is still wanted, so later
// bytes stay there for the next read. The result is shorter than count if the connection ends or
// the time runs out.
std::string RawConnection::readUpTo(size_t count, int timeoutMs)
{
    std::string got = m_buffer.substr(0, count);
    m_buffer.erase(0, got.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    ssize_t n = 0;
    while (got.size() < count && (n = receiveBefore(m_fd, buf, std::min(count - got.size(), sizeof buf), deadline)) > 0)
        got.append(buf, static_cast<size_t>(n));
    return got;
}

std::string RawConnection::readToEnd(int timeoutMs, bool& graceful)
{
    std::string got = std::exchange(m_buffer, {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    ssize_t n = 0;
    while ((n = receiveBefore(m_fd, buf, sizeof buf, deadline)) > 0)
        got.append(buf, static_cast<size_t>(n));
    // Only an orderly close gives 0. A reset or a timeout gives -1, so graceful is false for both,
    // though the bytes received until then are still returned.
    graceful = n == 0;
    return got;
}

// Lists the sockets whose own port is the given one, over IPv4 and IPv6, listening ones included.
// For a loopback connection this gives the end that owns the port, not the other end, which has it
// as the remote port.
std::vector<TcpSocket> tcpSocketsOn(int port)
{
    std::vector<TcpSocket> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the column names
        while (std::getline(in, line)) {
            // "  0: 0100007F:1F90 0100007F:D2A4 01 00000000:00000000 …": the own end, the other, the
            // state, then the send and receive queues, all in hex.
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues;
            fields >> slot >> local >> remote >> state >> queues;
            // The port follows the last colon in hex: "0100007F:1F90" gives 0x1F90, which is 8080.
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port)
                continue;
            TcpSocket s;
            s.state = std::stoi(state, nullptr, 16);
            s.sendQueue = std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
            s.receiveQueue = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
            found.push_back(s);
        }
    }
    return found;
}

// The resident memory from the process's status file in /proc, or 0 if the process is gone or has
// no such line.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The script gets the folder as an argument, so m_folder must be constructed before m_process. Its
// first output line is the port it listens on; no line within the waiting time reads as 0 and
// throws.
SmtpListener::SmtpListener(const std::string& user, const std::string& password)
    : m_process({"/usr/bin/python3", WEB_TESTS_DIR "/smtp_listener.py", m_folder.path(), user, password})
{
    m_port = std::atoi(m_process.readLine().c_str());
    if (m_port <= 0)
        throw std::runtime_error("the SMTP listener did not start");
}

// Looks at the folder every 20 ms until there are enough messages or AnswerMs has passed, then
// returns what is there, which may be fewer than asked for. With atLeast 0 it returns after one
// look.
std::vector<std::string> SmtpListener::messages(size_t atLeast) const
{
    std::vector<std::string> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
    for (;;) {
        found.clear();
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_folder.path())) {
            if (e.path().extension() == ".mail")
                names.push_back(e.path().string());
        }
        // Directory order is unspecified, so sorting by name gives the messages a stable order.
        std::sort(names.begin(), names.end());
        for (const auto& n : names)
            found.push_back(readFile(n));
        if (found.size() >= atLeast || std::chrono::steady_clock::now() > deadline)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Counts the finished lines in the file "connections"; as long as that file does not exist the
// result is 0.
int SmtpListener::connections() const
{
    const std::string log = readFile(m_folder.file("connections"));
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// Mail headers are stored with a colon, other fields with a space: "header Subject" looks for
// "header Subject: ", while "from" looks for "from ". The search stops at the line "body", so text
// in the mail cannot pass for a field. The first match counts, and no match gives an empty string.
std::string mailField(const std::string& message, const std::string& field)
{
    std::istringstream in(message);
    std::string line;
    const std::string prefix = field + (field.rfind("header ", 0) == 0 ? ": " : " ");
    while (std::getline(in, line) && line != "body") {
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return {};
}

std::string mailBody(const std::string& message)
{
    // The first line that is just "body" divides fields from text, and 6 is the length of
    // "\nbody\n". Later lines of that kind remain part of the text.
    const size_t at = message.find("\nbody\n");
    return at == std::string::npos ? std::string() : message.substr(at + 6);
}

} // namespace wjweb::test
