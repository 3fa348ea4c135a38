#include "workbook/xlsrowsprocess.h"

#include "workbook/xlsframes.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char **environ;

namespace workbook {

namespace {

// A helper that sends nothing for this long is stuck outside freexl's CPU
// use (which its CPU limit ends); loading the largest .xls takes seconds.
constexpr int kIdleMilliseconds = 120000;
// How long a helper that closed its output may take to exit.
constexpr int kExitGraceMilliseconds = 2000;

std::string programDirectory()
{
    if (QCoreApplication::instance())
        return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string exe(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string statusText(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char *name = sigabbrev_np(sig);
        return "the reader stopped on signal " + std::to_string(sig)
            + (name ? " (SIG" + std::string(name) + ")" : std::string());
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "the reader exited with status " + std::to_string(WEXITSTATUS(status));
    return {};
}

void sleepMilliseconds(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

} // namespace

std::string xlsRowsProgram()
{
    const char *override = std::getenv("QUVEXA_XLS_ROWS");
    if (override && *override)
        return override;
    return programDirectory() + "/quvexa-xls-rows";
}

char identifyOleFile(const std::string &path)
{
    XlsRowsProcess helper;
    std::string error;
    const char workbookVerdict = static_cast<char>(xlsframes::OleVerdict::Workbook);
    if (!helper.start(xlsRowsProgram(), {"--identify", path}, &error))
        return workbookVerdict;
    char reply[xlsframes::kHeaderBytes + 1];
    std::size_t have = 0;
    while (have < sizeof reply) {
        const std::ptrdiff_t n = helper.read(reply + have, sizeof reply - have, &error);
        if (n <= 0)
            return workbookVerdict;
        have += static_cast<std::size_t>(n);
    }
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    xlsframes::decodeHeader(reply, &type, &length);
    const char verdict = reply[xlsframes::kHeaderBytes];
    if (type != static_cast<std::uint8_t>(xlsframes::FrameType::Identity) || length != 1
        || !helper.finish(false).empty())
        return workbookVerdict;
    if (verdict != static_cast<char>(xlsframes::OleVerdict::NoWorkbook)
        && verdict != static_cast<char>(xlsframes::OleVerdict::Damaged)
        && verdict != static_cast<char>(xlsframes::OleVerdict::Encrypted))
        return workbookVerdict;
    return verdict;
}

XlsRowsProcess::~XlsRowsProcess() { finish(true); }

bool XlsRowsProcess::start(const std::string &program, const std::vector<std::string> &arguments, std::string *error)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = std::string("the .xls reader cannot be started (") + std::strerror(errno) + ")";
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
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(sockets[1]);
    if (rc != 0) {
        m_pid = -1;
        ::close(sockets[0]);
        *error = "the .xls reader cannot be started (" + program + ": " + std::strerror(rc) + ")";
        return false;
    }
    m_socket = sockets[0];
    return true;
}

std::ptrdiff_t XlsRowsProcess::read(char *data, std::size_t size, std::string *why)
{
    if (m_socket < 0)
        return 0;
    for (;;) {
        pollfd p{m_socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, kIdleMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            *why = "the reader gave no answer for " + std::to_string(kIdleMilliseconds / 1000) + " s";
            return -1;
        }
        const ssize_t n = ::recv(m_socket, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? 0 : n;
    }
}

bool XlsRowsProcess::write(const char *data, std::size_t size)
{
    while (size > 0 && m_socket >= 0) {
        const ssize_t n = ::send(m_socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return m_socket >= 0;
}

std::string XlsRowsProcess::finish(bool kill)
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_pid <= 0)
        return m_end;
    int status = 0;
    pid_t done = 0;
    if (!kill) {
        // Its output ended: it is exiting, or has closed it and runs on.
        for (int waited = 0; waited < kExitGraceMilliseconds; waited += 10) {
            done = ::waitpid(m_pid, &status, WNOHANG);
            if (done != 0)
                break;
            sleepMilliseconds(10);
        }
    }
    if (done == 0) {
        ::kill(m_pid, SIGKILL);
        while ((done = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {}
    }
    m_pid = -1;
    if (done > 0 && !kill)
        m_end = statusText(status);
    return m_end;
}

} // namespace workbook
