#pragma once
// Where the checked rows go. A file is written to a temporary file beside
// it and renamed into place by commit(), so a failed or cancelled run
// leaves it as it was; standard output ("-"), a device or a pipe is written
// as it is (replacing /dev/null or a FIFO by rename would destroy it); an
// open device given by the caller is written as it is too.

#include "listcheck/output/output.h"

#include <QString>

#include <cstddef>
#include <memory>

class QIODevice;
class QFileDevice;

namespace listcheck {

class OutputSink : public Output {
public:
    // The file name given on the command line; "-" is standard output.
    explicit OutputSink(QString name);
    // device: open for writing, kept by the caller; name is how problems name it.
    OutputSink(QIODevice *device, QString name);
    ~OutputSink() override;
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;

    bool open(const ListLayout &layout) override;
    bool write(const char *data, std::size_t size) override;
    // Flushes; a file is renamed into place.
    bool commit();
    // Drops what was written to a file; a device keeps what it was given.
    void cancel();

    // Why the last call returned false.
    const Problem &failure() const { return m_failure; }

private:
    bool fail(const QString &message);

    const QString m_name;
    std::unique_ptr<QFileDevice> m_file; // what open() opened
    QIODevice *m_device = nullptr;       // what is written to
    Problem m_failure;
};

} // namespace listcheck
