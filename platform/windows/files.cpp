/*
 * Provides the same file operations through the wide-character Win32 API. UTF-8 strings and
 * QStrings are both turned into UTF-16 first. Windows error codes go through win::errnoOf, so
 * strerror gives the same wording as the POSIX build. ReadFile keeps its HANDLE as an integer in
 * m_handle, and Handle closes the temporary handles when the function returns.
 */
#include "platform/files.h"

#include "platform/windows/win32.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

using win::Handle;

// Two overloads, so that std::string paths, taken as UTF-8, and QStrings reach the W functions
// alike.
std::wstring wide(const std::string &utf8) { return win::toWide(utf8); }
std::wstring wide(const QString &path) { return path.toStdWString(); }

// Codes with no mapping read as EIO, so a message always has some words.
int errnoOf(DWORD error) { return win::errnoOf(error, EIO); }

// Must run straight after the failing call, before another call replaces the thread's last error.
std::string lastError() { return std::strerror(errnoOf(GetLastError())); }

// Opened for its attributes alone, sharing everything, so a file another
// program holds open (Excel keeps its workbooks locked) can still be asked.
HANDLE openForAttributes(const QString &path)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets this open directories too, which sameFile and isSpecialFile
    // rely on.
    return CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

// Left as UTF-8, since wide(std::string) reads it back as UTF-8.
std::string nativePath(const QString &path) { return path.toStdString(); }

ReadFile::~ReadFile()
{
    // As an integer, -1 is INVALID_HANDLE_VALUE, the value that marks a handle never opened.
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool ReadFile::open(const std::string &path, std::string *error)
{
    // Sharing read and write lets another program keep writing while this reads; without delete
    // sharing, the file cannot be removed or renamed meanwhile.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = "cannot be opened (" + lastError() + ")";
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(h);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0)
        m_size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::int64_t ReadFile::read(char *buffer, std::size_t size, std::string *error)
{
    // ReadFile takes a DWORD count, so a larger request is capped at 1 GiB and the caller reads
    // again for the rest.
    const DWORD ask = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(m_handle), buffer, ask, &got, nullptr)) {
        // The end of a pipe is its writer gone, not a failure.
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        *error = "cannot be read (" + lastError() + ")";
        return -1;
    }
    return got;
}

NewFile createNewFile(const QString &path, QString *error)
{
    // CREATE_NEW fails when the name exists, so the check and the creation are one step; the
    // handle closes at scope end, leaving an empty file.
    const Handle h(
        CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h)
        return NewFile::Created;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
        return NewFile::Exists;
    *error = QString::fromLocal8Bit(std::strerror(errnoOf(code)));
    return NewFile::Failed;
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // Without MOVEFILE_COPY_ALLOWED a move across volumes fails; write-through returns only once
    // the move is on disk.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errnoOf(GetLastError())));
    return false;
}

std::string scratchDirectoryBeside(const QString &) { return {}; }

bool sameFile(const QString &a, const QString &b)
{
    const Handle ha(openForAttributes(a));
    const Handle hb(openForAttributes(b));
    BY_HANDLE_FILE_INFORMATION ia{};
    BY_HANDLE_FILE_INFORMATION ib{};
    if (!ha || !hb || !GetFileInformationByHandle(ha.get(), &ia) || !GetFileInformationByHandle(hb.get(), &ib))
        return false;
    // The volume serial number and the 64-bit file index together identify a file, as a device and
    // inode do on POSIX.
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh
        && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool isSpecialFile(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    // NUL, CON and the like are devices, whatever folder they are named in.
    const Handle h(openForAttributes(path));
    // Only disk files count as ordinary; pipes and character devices report other types, and a
    // path that cannot be opened gives false.
    return h && GetFileType(h.get()) != FILE_TYPE_DISK;
}

} // namespace platform
