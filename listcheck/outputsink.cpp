#include "listcheck/outputsink.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <utility>

#include <sys/stat.h>

namespace listcheck {

OutputSink::OutputSink(QString name) : m_name(std::move(name)) {}

OutputSink::OutputSink(QIODevice *device, QString name) : m_name(std::move(name)), m_device(device) {}

OutputSink::~OutputSink() = default; // an uncommitted QSaveFile discards its temporary file

bool OutputSink::fail(const QString &message)
{
    m_failure = {m_name, 0, message};
    return false;
}

bool OutputSink::open(const ListLayout &)
{
    if (m_device)
        return true;
    if (m_name == QLatin1String("-")) {
        auto out = std::make_unique<QFile>();
        if (!out->open(stdout, QIODevice::WriteOnly))
            return fail(out->errorString());
        m_file = std::move(out);
    } else if (struct stat st{}; ::stat(QFile::encodeName(m_name).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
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
    if (m_device->write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        return fail(m_device->errorString());
    return true;
}

bool OutputSink::commit()
{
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
