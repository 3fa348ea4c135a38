#include "platform/childprocess.h"

#include "platform/windows/win32.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The exit code a helper killed by its parent gets (STATUS_CONTROL_C_EXIT,
// which a program's own end never gives here).
constexpr UINT kKilledExitCode = 0xC000013A;

using win::Handle;

// The handles a child inherits, and no others: another thread's helper
// started at the same moment must not get this one's pipe, or its end would
// never be seen.
class AttributeList {
public:
    explicit AttributeList(HANDLE *handles, std::size_t count)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer.resize(size);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        m_list = list;
        if (!UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                       nullptr, nullptr)) {
            DeleteProcThreadAttributeList(m_list);
            m_list = nullptr;
        }
    }
    ~AttributeList()
    {
        if (m_list)
            DeleteProcThreadAttributeList(m_list);
    }
    AttributeList(const AttributeList &) = delete;
    AttributeList &operator=(const AttributeList &) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_list; }

private:
    std::vector<char> m_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

// The reason in the words Linux gives, so that a message reads the same.
std::string reason(DWORD error)
{
    const int code = win::errnoOf(error, 0);
    return code ? std::string(std::strerror(code)) : "Windows error " + std::to_string(error);
}

// One argument as CommandLineToArgvW and the C runtime split it again:
// backslashes are literal unless a quote follows them.
void appendQuoted(std::wstring *line, const std::wstring &argument)
{
    if (!line->empty())
        *line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += argument;
        return;
    }
    *line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and the quote escaped.
        line->append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        *line += c;
        backslashes = 0;
    }
    // Before the closing quote, doubled too.
    line->append(2 * backslashes, L'\\');
    *line += L'"';
}

// The names of the exceptions a faulty reader ends on; others by number.
const char *exceptionName(DWORD code)
{
    switch (code) {
    case 0xC0000005:
        return "STATUS_ACCESS_VIOLATION";
    case 0xC0000017:
        return "STATUS_NO_MEMORY";
    case 0xC000001D:
        return "STATUS_ILLEGAL_INSTRUCTION";
    case 0xC0000094:
        return "STATUS_INTEGER_DIVIDE_BY_ZERO";
    case 0xC00000FD:
        return "STATUS_STACK_OVERFLOW";
    case 0xC0000374:
        return "STATUS_HEAP_CORRUPTION";
    case 0xC0000409:
        return "STATUS_STACK_BUFFER_OVERRUN";
    default:
        return nullptr;
    }
}

std::string exitText(DWORD code)
{
    if (code == 0)
        return {};
    // An NTSTATUS error: the process ended on an exception, as a Linux one
    // on a signal.
    if (code >= 0xC0000000) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        const char *name = exceptionName(code);
        return "stopped on exception " + std::string(hex) + (name ? " (" + std::string(name) + ")" : std::string());
    }
    return "exited with status " + std::to_string(code);
}

// The user-mode time the process used, in the job's 100 ns ticks.
std::uint64_t userTicks(HANDLE process)
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (std::uint64_t(user.dwHighDateTime) << 32) | user.dwLowDateTime;
}

constexpr std::uint64_t kTicksPerSecond = 10000000;

} // namespace

struct ChildProcess::State {
    Handle pipe;
    Handle event; // for the pipe's overlapped reads and writes
    Handle job;
    Handle process;
    std::uint32_t cpuSeconds = 0;
    std::string end;
};

std::string programDirectory()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return ".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string(".") : win::toUtf8(path.substr(0, slash));
}

std::string executableName(std::string_view name) { return std::string(name) + ".exe"; }

ChildProcess::ChildProcess() : m_state(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() { finish(true, 0); }

bool ChildProcess::start(const std::string &program, const std::vector<std::string> &arguments,
                         const HelperLimits &limits, std::string *error)
{
    State &s = *m_state;
    const auto failed = [&](DWORD code) {
        *error = program + ": " + reason(code);
        s.pipe.reset();
        s.job.reset();
        return false;
    };

    // One duplex pipe, as a socket pair on Linux. Its name only has to be
    // unique while it exists: this process and this object make it so, and
    // FILE_FLAG_FIRST_PIPE_INSTANCE refuses a name someone else took first.
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\quvexa-helper-%lu-%llx",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_state.get())));
    s.pipe.reset(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                  65536, 65536, 0, nullptr));
    if (!s.pipe)
        return failed(GetLastError());
    if (!s.event)
        s.event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!s.event)
        return failed(GetLastError());
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Handle childEnd(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr));
    if (!childEnd)
        return failed(GetLastError());
    // The child's end is open already, so this only confirms it.
    OVERLAPPED connect{};
    connect.hEvent = s.event.get();
    if (!ConnectNamedPipe(s.pipe.get(), &connect)) {
        const DWORD code = GetLastError();
        DWORD unused = 0;
        if (code == ERROR_IO_PENDING ? !GetOverlappedResult(s.pipe.get(), &connect, &unused, TRUE)
                                     : code != ERROR_PIPE_CONNECTED)
            return failed(GetLastError());
    }
    const Handle nul(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
    if (!nul)
        return failed(GetLastError());

    // The job holds the limits the helper sets on itself on Linux, keeps it
    // from starting programs, ends it without Windows' crash dialog, and
    // kills it when the job's last handle closes, even if this process dies.
    s.job.reset(CreateJobObjectW(nullptr, nullptr));
    if (!s.job)
        return failed(GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
        | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    info.BasicLimitInformation.ActiveProcessLimit = 1;
    if (limits.cpuSeconds) {
        info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
        info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
            static_cast<LONGLONG>(limits.cpuSeconds * kTicksPerSecond);
    }
    if (limits.memoryBytes) {
        info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
    }
    if (!SetInformationJobObject(s.job.get(), JobObjectExtendedLimitInformation, &info, sizeof info))
        return failed(GetLastError());
    s.cpuSeconds = limits.cpuSeconds;

    HANDLE inheritedHandles[] = {childEnd.get(), nul.get()};
    const AttributeList attributes(inheritedHandles, 2);
    if (!attributes.get())
        return failed(GetLastError());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childEnd.get();
    startup.StartupInfo.hStdOutput = childEnd.get();
    startup.StartupInfo.hStdError = nul.get();
    startup.lpAttributeList = attributes.get();
    const std::wstring application = win::toWide(program);
    std::wstring line;
    appendQuoted(&line, application);
    for (const std::string &argument : arguments)
        appendQuoted(&line, win::toWide(argument));
    PROCESS_INFORMATION created{};
    // Suspended until it is in the job; no console window for it.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &created))
        return failed(GetLastError());
    s.process.reset(created.hProcess);
    const Handle thread(created.hThread);
    if (!AssignProcessToJobObject(s.job.get(), s.process.get())) {
        const DWORD code = GetLastError();
        TerminateProcess(s.process.get(), kKilledExitCode);
        WaitForSingleObject(s.process.get(), INFINITE);
        s.process.reset();
        return failed(code);
    }
    ResumeThread(thread.get());
    return true;
}

std::ptrdiff_t ChildProcess::read(char *data, std::size_t size, int idleMilliseconds)
{
    State &s = *m_state;
    if (!s.pipe)
        return 0;
    const DWORD ask = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = s.event.get();
        DWORD got = 0;
        if (ReadFile(s.pipe.get(), data, ask, &got, &overlapped)) {
            // A write of no bytes on the other end; wait for real ones.
            if (got == 0 && ask > 0)
                continue;
            return got;
        }
        if (GetLastError() != ERROR_IO_PENDING)
            return 0; // ERROR_BROKEN_PIPE: the helper's end is closed
        const DWORD waited =
            WaitForSingleObject(s.event.get(), idleMilliseconds < 0 ? INFINITE : static_cast<DWORD>(idleMilliseconds));
        if (waited != WAIT_OBJECT_0) {
            // The buffer is this caller's: the read must be over before
            // returning, and what it may have got at the last moment counts.
            CancelIoEx(s.pipe.get(), &overlapped);
            if (GetOverlappedResult(s.pipe.get(), &overlapped, &got, TRUE) && got > 0)
                return got;
            return -1;
        }
        if (!GetOverlappedResult(s.pipe.get(), &overlapped, &got, FALSE))
            return 0;
        if (got > 0 || ask == 0)
            return got;
    }
}

bool ChildProcess::write(const char *data, std::size_t size)
{
    State &s = *m_state;
    while (size > 0 && s.pipe) {
        const DWORD ask = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        OVERLAPPED overlapped{};
        overlapped.hEvent = s.event.get();
        DWORD done = 0;
        if (!WriteFile(s.pipe.get(), data, ask, &done, &overlapped)
            && (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(s.pipe.get(), &overlapped, &done, TRUE)))
            return false;
        if (done == 0)
            return false;
        data += done;
        size -= done;
    }
    return static_cast<bool>(s.pipe);
}

std::string ChildProcess::finish(bool kill, int graceMilliseconds)
{
    State &s = *m_state;
    s.pipe.reset();
    if (!s.process) {
        s.job.reset();
        return s.end;
    }
    // Its output ended: it is exiting, or has closed it and runs on.
    bool exited = !kill
        && WaitForSingleObject(s.process.get(), graceMilliseconds < 0 ? 0 : static_cast<DWORD>(graceMilliseconds))
            == WAIT_OBJECT_0;
    if (!exited) {
        TerminateJobObject(s.job.get(), kKilledExitCode);
        WaitForSingleObject(s.process.get(), INFINITE);
    }
    DWORD code = 0;
    if (!kill && GetExitCodeProcess(s.process.get(), &code)) {
        if (!exited)
            s.end = "was killed, as it did not exit";
        // The job ends a process over its CPU time with no code of its own.
        else if (code != 0 && s.cpuSeconds && userTicks(s.process.get()) >= s.cpuSeconds * kTicksPerSecond)
            s.end = "stopped at its CPU time limit of " + std::to_string(s.cpuSeconds) + " s";
        else
            s.end = exitText(code);
    }
    s.process.reset();
    s.job.reset();
    return s.end;
}

} // namespace platform
