#include "listcheck/run/checkbytes.h"

#include "listcheck/output/outputsink.h"

#include <QBuffer>

namespace listcheck {

bool checkBytes(const QByteArray &input, const QString &name, RegionNames &regions, const RunOptions &options,
                const CheckTuning &tuning, QByteArray *output, Summary *summary)
{
    output->clear();
    *summary = Summary();
    Encoding outputEncoding = Encoding::Utf8;
    if (!ListRun::outputEncoding(options, &outputEncoding, summary))
        return false;
    QBuffer in;
    in.setData(input);
    QBuffer out(output);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    ChunkReader reader(in, name, tuning.read);
    OutputSink sink(&out, name);
    ListRun run(options, tuning.run, summary, {}, nullptr);
    return run.exec(reader, input.size(), options.summaryOnly ? nullptr : &sink, outputEncoding, regions);
}

} // namespace listcheck
