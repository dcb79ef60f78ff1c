/*
 * Runs child programs with their output sent to a file, and offers the waiting and file helpers
 * that tests need around them. RunCommand runs a program to its end and returns its output, while
 * TestProcess keeps one running in the background; both start it through Spawn and wait through
 * WaitPid. In TestProcess a positive pid_ means a child that has not been reaped. Running and Stop
 * set it to -1 once they have reaped the child, so no later signal can hit a process that was
 * given the same id.
 */
#include "support/TestProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
pid_t Spawn(const std::vector<std::string>& args, const std::string& logFile)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child in the order they are added, so descriptor 1 must be opened
    // before it is duplicated onto 2. Sharing one open file gives stdout and stderr a common write
    // position, and neither overwrites the other.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // The pointers refer to the strings in args, which stay alive throughout the call; the list
    // must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the return value, and a program name without a slash is looked up in
    // PATH.
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

bool WaitPid(pid_t pid, int& status, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        // An error such as a child that no longer exists also ends the wait, as further polling
        // would not change it.
        if (r < 0)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int CountOccurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa". The searched text must not be empty,
    // because its length is what moves the search forward.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the clock, so it is tried at least once even with a zero
        // timeout.
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

CommandResult RunCommand(const std::vector<std::string>& args, std::chrono::seconds timeout)
{
    char tmpl[] = "/tmp/kelvra-cmd-XXXXXX";
    const int fd = mkstemp(tmpl);
    // Only the unique file name is needed; Spawn opens the file again by its path.
    close(fd);
    CommandResult result;
    const pid_t pid = Spawn(args, tmpl);
    if (pid > 0) {
        int status = 0;
        if (!WaitPid(pid, status, timeout)) {
            kill(pid, SIGKILL);
            // The killed child must still be reaped. Its status is then normally a signal, which
            // gives exit code -1 below.
            waitpid(pid, &status, 0);
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.output = ReadFile(tmpl);
    unlink(tmpl);
    return result;
}

TestProcess::~TestProcess() { Stop(std::chrono::milliseconds(5000)); }

bool TestProcess::Start(const std::vector<std::string>& args, const std::string& logFile)
{
    log_ = logFile;
    pid_ = Spawn(args, logFile);
    return pid_ > 0;
}

void TestProcess::Signal(int sig)
{
    if (pid_ > 0)
        kill(pid_, sig);
}

bool TestProcess::Running()
{
    if (pid_ <= 0)
        return false;
    // The status is kept in the member, so a Stop after the child has ended can still return its
    // exit code.
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int TestProcess::Stop(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    // A child paused by a stop signal would not act on SIGTERM until continued, so it is woken
    // first.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitPid(pid_, status, timeout)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    status_ = status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TestProcess::Output() const { return ReadFile(log_); }

bool TestProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout, int times) const
{
    // The whole log is read again at each poll, so text written before this call counts towards
    // the number as well.
    return WaitUntil([&] { return CountOccurrences(Output(), text) >= times; }, timeout);
}

int FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    close(s);
    return port;
}
