#include "workbook/bytesource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace workbook {

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSource::open(const std::string &path, std::string *error)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && st.st_size > 0)
        m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::int64_t FileSource::read(char *buffer, std::size_t size, std::string *error)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = std::string("cannot be read (") + std::strerror(errno) + ")";
            return -1;
        }
        m_done += static_cast<std::uint64_t>(n);
        return n;
    }
}

} // namespace workbook
