/*
 * Wraps POSIX calls for reading a file, claiming a new name, renaming over a target and telling
 * whether two paths are one file. Every QString path goes through QFile::encodeName, so these
 * calls see the same bytes Qt would use for that name. ReadFile keeps its descriptor in m_handle;
 * open records the size and read fills a buffer, giving 0 at end of file and -1 with a message.
 * Failures come back as strerror text inside words such as "cannot be opened (...)".
 */
#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Encoded as QFile encodes names, so a path passed on to ReadFile::open names the same file Qt
// would.
std::string nativePath(const QString &path) { return QFile::encodeName(path).toStdString(); }

ReadFile::~ReadFile()
{
    // A negative handle means open never succeeded, so there is nothing to close.
    if (m_handle >= 0)
        ::close(int(m_handle));
}

bool ReadFile::open(const std::string &path, std::string *error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    m_handle = fd;
    struct stat st {};
    // A failed fstat, or a size of zero as pipes and many special files report, leaves m_size as
    // it was.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::int64_t ReadFile::read(char *buffer, std::size_t size, std::string *error)
{
    for (;;) {
        const ssize_t n = ::read(int(m_handle), buffer, size);
        // A signal that arrives mid-read is retried rather than reported as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = std::string("cannot be read (") + std::strerror(errno) + ")";
            return -1;
        }
        return n;
    }
}

NewFile createNewFile(const QString &path, QString *error)
{
    // O_EXCL makes the existence check and the creation one step, so two callers cannot both get
    // Created; the file is closed at once and stays empty, with the umask applied to 0666.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return NewFile::Created;
    }
    if (errno == EEXIST)
        return NewFile::Exists;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return NewFile::Failed;
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // rename replaces an existing target in one step, but fails when the two names are on
    // different filesystems.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

std::string scratchDirectoryBeside(const QString &folder) { return nativePath(folder); }

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    // A hard link or another spelling of the same path compares equal; a path that cannot be
    // stat'ed compares unequal to everything.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isSpecialFile(const QString &path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is not special; a missing path
    // gives false.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace platform
