#include "region/lookup/filesnapshot.h"

#ifdef Q_OS_WIN
#include <QFile>
#include <QFileInfo>
#else
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace region {

namespace {
// The bundled national table is a few hundred kilobytes; anything this big
// is not a region database and is not worth reading into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
} // namespace

#ifdef Q_OS_WIN

// Windows has no FIFOs in the file system; a regular file is read whole.
std::optional<QByteArray> readFileSnapshot(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    return file.read(kMaxFileSize);
}

#else

namespace {
// Closes the descriptor on every path, also when the buffer for the file
// cannot be allocated (the window catches that and answers without names).
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
} // namespace

// Opened without blocking and checked on the open descriptor, so a file
// swapped for a FIFO between a check and the open cannot block the read.
std::optional<QByteArray> readFileSnapshot(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    const Descriptor file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    const int fd = file.get();
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);  // shrank while being read: the checks judge what we got
        result = std::move(bytes);
    }
    return result;
}

#endif

} // namespace region
