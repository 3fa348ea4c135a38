#include "listcheck/output/outputsink.h"

#include "platform/files.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace listcheck {

OutputSink::OutputSink(QString name) : m_name(std::move(name)) {}

OutputSink::OutputSink(QIODevice *device, QString name) : m_name(std::move(name)), m_device(device) {}

OutputSink::~OutputSink() = default; // an uncommitted QSaveFile discards its temporary file

namespace {

// What went wrong, in words a clerk knows, from the errno of the failed
// call; the library's own text where there are none.
QString reason(int error, const QString &fallback, bool standardOutput)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT // a quota is a full disk to the user; Windows' C library has none
    case EDQUOT:
#endif
        return QStringLiteral("the disk is full; the output was not written");
    case EBADF:
    case EINVAL:
    case EPIPE:
        if (standardOutput)
            return QStringLiteral("standard output is closed; nothing could be written");
        break;
    case EACCES:
    case EPERM:
        return QStringLiteral("no permission to write there");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case ENOENT:
        return QStringLiteral("the folder does not exist");
    case EISDIR:
        return QStringLiteral("is a folder");
    default:
        break;
    }
    return fallback.isEmpty() || fallback == QLatin1String("Unknown error") ? QStringLiteral("cannot be written")
                                                                            : fallback;
}

} // namespace

bool OutputSink::fail(const QString &message)
{
    const bool standardOutput = m_name == QLatin1String("-");
    m_failure = {standardOutput ? QStringLiteral("<stdout>") : m_name, 0, reason(errno, message, standardOutput)};
    return false;
}

bool OutputSink::open(const ListLayout &)
{
    errno = 0;
    if (m_device)
        return true;
    if (m_name == QLatin1String("-")) {
        auto out = std::make_unique<QFile>();
        if (!out->open(stdout, QIODevice::WriteOnly))
            return fail(out->errorString());
        m_file = std::move(out);
    } else if (platform::isSpecialFile(m_name)) {
        auto out = std::make_unique<QFile>(m_name);
        if (!out->open(QIODevice::WriteOnly))
            return fail(out->errorString());
        m_file = std::move(out);
    } else {
        auto out = std::make_unique<QSaveFile>(m_name);
        if (!out->open(QIODevice::WriteOnly))
            return fail(out->errorString());
        m_file = std::move(out);
    }
    m_device = m_file.get();
    return true;
}

bool OutputSink::write(const char *data, std::size_t size)
{
    if (size == 0)
        return true;
    errno = 0;
    if (m_device->write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        return fail(m_device->errorString());
    return true;
}

bool OutputSink::commit()
{
    errno = 0;
    if (auto *save = qobject_cast<QSaveFile *>(m_file.get())) {
        if (!save->commit())
            return fail(save->errorString());
    } else if (m_file && !m_file->flush()) {
        return fail(m_file->errorString());
    }
    return true;
}

void OutputSink::cancel()
{
    if (auto *save = qobject_cast<QSaveFile *>(m_file.get()))
        save->cancelWriting();
}

} // namespace listcheck
