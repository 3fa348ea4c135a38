#include "platform/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char **environ;

namespace platform {

namespace {

std::string statusText(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char *name = sigabbrev_np(sig);
        return "stopped on signal " + std::to_string(sig) + (name ? " (SIG" + std::string(name) + ")" : std::string());
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return {};
}

void sleepMilliseconds(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

} // namespace

struct ChildProcess::State {
    int socket = -1;
    pid_t pid = -1;
    std::string end;
};

std::string programDirectory()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string exe(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string executableName(std::string_view name) { return std::string(name); }

ChildProcess::ChildProcess() : m_state(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() { finish(true, 0); }

// The limits are the helper's to set on itself: posix_spawn cannot set
// another process's.
bool ChildProcess::start(const std::string &program, const std::vector<std::string> &arguments, const HelperLimits &,
                         std::string *error)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Signals this program ignores or blocks (SIGPIPE, in a thread) are
    // the helper's defaults again.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS, SIGABRT, SIGTERM, SIGINT})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&m_state->pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(sockets[1]);
    if (rc != 0) {
        m_state->pid = -1;
        ::close(sockets[0]);
        *error = program + ": " + std::strerror(rc);
        return false;
    }
    m_state->socket = sockets[0];
    return true;
}

std::ptrdiff_t ChildProcess::read(char *data, std::size_t size, int idleMilliseconds)
{
    if (m_state->socket < 0)
        return 0;
    for (;;) {
        pollfd p{m_state->socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, idleMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return -1;
        const ssize_t n = ::recv(m_state->socket, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? 0 : n;
    }
}

bool ChildProcess::write(const char *data, std::size_t size)
{
    while (size > 0 && m_state->socket >= 0) {
        const ssize_t n = ::send(m_state->socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return m_state->socket >= 0;
}

std::string ChildProcess::finish(bool kill, int graceMilliseconds)
{
    State &s = *m_state;
    if (s.socket >= 0) {
        ::close(s.socket);
        s.socket = -1;
    }
    if (s.pid <= 0)
        return s.end;
    int status = 0;
    pid_t done = 0;
    if (!kill) {
        // Its output ended: it is exiting, or has closed it and runs on.
        for (int waited = 0; waited < graceMilliseconds; waited += 10) {
            done = ::waitpid(s.pid, &status, WNOHANG);
            if (done != 0)
                break;
            sleepMilliseconds(10);
        }
    }
    if (done == 0) {
        ::kill(s.pid, SIGKILL);
        while ((done = ::waitpid(s.pid, &status, 0)) < 0 && errno == EINTR) {}
    }
    s.pid = -1;
    if (done > 0 && !kill)
        s.end = statusText(status);
    return s.end;
}

} // namespace platform
