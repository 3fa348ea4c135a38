#pragma once
// Files by name, as each system names them. A path in std::string is what
// nativePath() made of a QString: the file system's bytes on Linux, UTF-8 on
// Windows (where the libraries' narrow names would go through the ANSI code
// page, and 桌面\2026 名单.xlsx must still open).

#include <QString>

#include <cstdint>
#include <string>

namespace platform {

std::string nativePath(const QString &path);

// A file read from its start; closed with the object.
class ReadFile {
public:
    ReadFile() = default;
    ~ReadFile();
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;

    // False with *error ("cannot be opened (reason)").
    bool open(const std::string &path, std::string *error);
    // Up to size bytes: the count, 0 at the end, -1 with *error.
    std::int64_t read(char *buffer, std::size_t size, std::string *error);
    // The size when opened, 0 when unknown.
    std::uint64_t size() const { return m_size; }

private:
    std::intptr_t m_handle = -1;
    std::uint64_t m_size = 0;
};

enum class NewFile { Created, Exists, Failed };
// Creates path, empty, only if nothing has that name yet (the permissions a
// new file gets); *error says why on Failed.
NewFile createNewFile(const QString &path, QString *error);

// Moves from over to, replacing to if it exists. False with *error.
bool replaceFile(const QString &from, const QString &to, QString *error);

// A folder for a library's large scratch files while it writes to a file in
// folder, as that library's narrow name: the folder itself on Linux (/tmp
// may be held in memory), empty on Windows, where the library then takes
// %TEMP%, which is on disk and the user's own.
std::string scratchDirectoryBeside(const QString &folder);

// Both names lead to one file (the same file under two names too).
bool sameFile(const QString &a, const QString &b);

// Something other than a regular file has this name (a device, a pipe):
// written to as it is, not replaced by a new file.
bool isSpecialFile(const QString &path);

} // namespace platform
