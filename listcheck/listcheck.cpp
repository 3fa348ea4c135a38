#include "listcheck/listcheck.h"

#include "listcheck/chunkchecker.h"
#include "listcheck/chunksplitter.h"
#include "listcheck/csvscan.h"
#include "identity/deepcheck.h"
#include "listcheck/listlayout.h"
#include "listcheck/regionnames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace listcheck {
namespace {

// Input bytes per chunk: big enough that handing chunks between threads
// costs nothing, small enough that the chunks in flight (each with its
// annotated output, about five times the input) stay within kInFlightBytes
// whatever the number of threads.
constexpr std::size_t kMaxChunkTarget = 512 * 1024;
constexpr std::size_t kMinChunkTarget = 64 * 1024;
constexpr std::size_t kInFlightBytes = 24 << 20;
// Read ahead of the cut, so a quoted field that crosses it can be judged
// (when a quote is open at the cut, the splitter asks for more).
constexpr std::size_t kLookahead = 2 * kQuotedFieldLimit;
// Read past the cut at first: enough for the row the cut falls in.
constexpr std::size_t kRowSlack = 4096;
// A row that has not ended after this many bytes is cut there.
constexpr std::size_t kMaxChunk = 16 << 20;
// Enough to find the encoding, the delimiter and the column.
constexpr std::size_t kSampleBytes = 64 * 1024;
// Problems listed one by one; beyond this they are only counted.
constexpr int kMaxListedProblems = 1000;
constexpr qint64 kProgressIntervalMs = 50;

const char *const kGb18030 = "GB18030";

// A growable byte buffer that does not zero what it grows into.
struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    void reserve(std::size_t n)
    {
        if (n <= capacity)
            return;
        std::size_t c = capacity ? capacity : 4096;
        while (c < n)
            c *= 2;
        auto d = std::make_unique_for_overwrite<char[]>(c);
        if (size)
            std::memcpy(d.get(), data.get(), size);
        data = std::move(d);
        capacity = c;
    }
};

struct Job {
    Bytes input;
    std::string converted;    // the input in UTF-8, for GB 18030 input
    ChunkResult result;
    std::string scratch;
    std::vector<qint64> undecodableLines;
    bool done = false;
};

QString displayName(const QString &path)
{
    return path == QLatin1String("-") ? QStringLiteral("<stdin>") : path;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Lines (1-based within the chunk) holding a byte sequence that is not
// GB 18030.
void findUndecodableGb18030(const char *data, std::size_t size, std::vector<qint64> *lines)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qint64 line = 1;
    qint64 reported = 0;
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '\n')
                ++line;
            ++i;
            continue;
        }
        std::size_t len = 0;
        if (c != 0x80 && c != 0xFF && i + 1 < size) {
            const unsigned char c2 = p[i + 1];
            if ((c2 >= 0x40 && c2 <= 0x7E) || (c2 >= 0x80 && c2 <= 0xFE))
                len = 2;
            else if (c2 >= 0x30 && c2 <= 0x39 && i + 3 < size && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE
                     && p[i + 3] >= 0x30 && p[i + 3] <= 0x39)
                len = 4;
        }
        if (len == 0) {
            if (reported != line) {
                lines->push_back(line);
                reported = line;
            }
            len = 1;
        }
        i += len;
    }
}

// The worker threads: each takes the oldest waiting job, checks it and
// marks it done. Jobs are handed out and collected in input order.
class WorkerPool {
public:
    WorkerPool(int count, const CheckContext &context, Encoding input, Encoding output)
        : m_context(context), m_input(input), m_output(output)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    void submit(Job *job)
    {
        {
            std::lock_guard lock(m_mutex);
            job->done = false;
            m_waiting.push_back(job);
        }
        m_wake.notify_one();
    }

    // Waits up to timeoutMs for job to be done.
    bool waitFor(Job *job, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [job] { return job->done; });
    }

private:
    void run()
    {
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
                if (m_waiting.empty())
                    return;
                job = m_waiting.front();
                m_waiting.pop_front();
            }
            process(job);
            {
                std::lock_guard lock(m_mutex);
                job->done = true;
            }
            m_done.notify_all();
        }
    }

    void process(Job *job)
    {
        job->result.reset();
        job->undecodableLines.clear();
        const char *data = job->input.data.get();
        std::size_t size = job->input.size;
        if (m_input == Encoding::Gb18030) {
            findUndecodableGb18030(data, size, &job->undecodableLines);
            QStringDecoder decoder(kGb18030);
            const QString text = decoder(QByteArrayView(data, static_cast<qsizetype>(size)));
            const QByteArray utf8 = text.toUtf8();
            job->converted.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            data = job->converted.data();
            size = job->converted.size();
        }
        checkChunk(data, size, m_context, &job->result, job->scratch);
        if (m_output == Encoding::Gb18030 && m_context.write) {
            QStringEncoder encoder(kGb18030);
            const QByteArray out = encoder(QString::fromUtf8(job->result.out.data(),
                                                             static_cast<qsizetype>(job->result.out.size())));
            job->result.out.assign(out.constData(), static_cast<std::size_t>(out.size()));
        }
    }

    const CheckContext &m_context;
    const Encoding m_input;
    const Encoding m_output;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job *> m_waiting;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// One run of checkList.
class Run {
public:
    Run(const QString &input, const QString &output, const RunOptions &options, Summary *summary,
        const std::function<void(const Progress &)> &progress, const std::atomic_bool *cancel, QString *error)
        : m_inputName(input), m_outputName(output), m_options(options), m_summary(summary),
          m_progressFn(progress), m_cancel(cancel), m_error(error)
    {
    }

    bool exec();

private:
    bool fail(const QString &message)
    {
        if (m_error)
            *m_error = message;
        return false;
    }
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    // Reads until the buffer holds at least want bytes or the input ends.
    bool fill(Bytes &buffer, std::size_t want);
    bool writeOut(const char *data, std::size_t size);
    bool collect(Job *job);
    void reportProgress(bool force);

    const QString m_inputName;
    const QString m_outputName;
    const RunOptions &m_options;
    Summary *m_summary;
    const std::function<void(const Progress &)> &m_progressFn;
    const std::atomic_bool *m_cancel;
    QString *m_error;

    QFile m_in;
    std::unique_ptr<QFileDevice> m_out;
    bool m_eof = false;
    qint64 m_bytesRead = 0;
    qint64 m_bytesTotal = -1;
    qint64 m_linesDone = 0;
    qint64 m_problemsLeftOut = 0;
    CheckContext m_context;
    std::array<qint64, identity::kVerdictCount> m_counts{};
    QElapsedTimer m_sinceProgress;
};

bool Run::fill(Bytes &buffer, std::size_t want)
{
    while (!m_eof && buffer.size < want) {
        buffer.reserve(want);
        // No more than wanted: what is read past the cut is copied over
        // to the next chunk's buffer.
        const qint64 n = m_in.read(buffer.data.get() + buffer.size, static_cast<qint64>(want - buffer.size));
        if (n < 0)
            return fail(QStringLiteral("%1: %2").arg(displayName(m_inputName), m_in.errorString()));
        if (n == 0)
            m_eof = true;
        buffer.size += static_cast<std::size_t>(n);
        m_bytesRead += n;
    }
    return true;
}

bool Run::writeOut(const char *data, std::size_t size)
{
    if (!m_out || size == 0)
        return true;
    if (m_out->write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        return fail(QStringLiteral("%1: %2").arg(m_outputName, m_out->errorString()));
    return true;
}

bool Run::collect(Job *job)
{
    const ChunkResult &r = job->result;
    if (!writeOut(r.out.data(), r.out.size()))
        return false;
    m_summary->rows += r.rows;
    for (std::size_t i = 0; i < m_counts.size(); ++i)
        m_counts[i] += r.counts[i];
    const QString file = displayName(m_inputName);
    const auto report = [&](qint64 line, const QString &message) {
        if (m_summary->problems.size() >= kMaxListedProblems) {
            ++m_problemsLeftOut;
            return;
        }
        m_summary->problems.append(QStringLiteral("%1:%2: %3").arg(file).arg(m_linesDone + line).arg(message));
    };
    // Problems in line order: the decoder's first, they come from the raw bytes.
    std::size_t u = 0;
    for (const ChunkResult::Problem &problem : r.problems) {
        while (u < job->undecodableLines.size() && job->undecodableLines[u] <= problem.line)
            report(job->undecodableLines[u++], describeProblem(RowProblem::Undecodable, m_options.english));
        report(problem.line, describeProblem(problem.problem, m_options.english));
    }
    while (u < job->undecodableLines.size())
        report(job->undecodableLines[u++], describeProblem(RowProblem::Undecodable, m_options.english));
    m_linesDone += r.lines;
    return true;
}

void Run::reportProgress(bool force)
{
    if (!m_progressFn)
        return;
    if (!force && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < kProgressIntervalMs)
        return;
    m_sinceProgress.start();
    Progress p;
    p.bytesDone = m_bytesRead;
    p.bytesTotal = m_bytesTotal;
    p.rows = m_summary->rows;
    m_progressFn(p);
}

bool Run::exec()
{
    *m_summary = Summary();
    const bool fromStdin = m_inputName == QLatin1String("-");
    const bool toStdout = m_outputName == QLatin1String("-");
    const bool write = !m_options.summaryOnly;

    if (write && !fromStdin && !toStdout && sameFile(m_inputName, m_outputName))
        return fail(QStringLiteral("%1: the output would overwrite the input").arg(m_outputName));

    if (!fromStdin)
        m_in.setFileName(m_inputName);
    if (fromStdin ? !m_in.open(stdin, QIODevice::ReadOnly) : !m_in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(displayName(m_inputName), m_in.errorString()));
    if (!fromStdin) {
        const QFileInfo info(m_inputName);
        if (info.isDir())
            return fail(QStringLiteral("%1: is a directory").arg(m_inputName));
        if (info.isFile())
            m_bytesTotal = info.size();
    }

    Encoding outputEncoding = Encoding::Utf8;
    if (!m_options.outputEncoding.isEmpty() && !parseEncoding(m_options.outputEncoding, &outputEncoding))
        return fail(QStringLiteral("unknown encoding \"%1\"").arg(QString::fromLatin1(m_options.outputEncoding)));

    QString dbError;
    const std::unique_ptr<RegionNames> regions = RegionNames::open(m_options.dbFile, &dbError);
    if (!regions)
        return fail(dbError);

    // The start of the input decides the layout.
    Bytes buffer;
    if (!fill(buffer, kSampleBytes))
        return false;
    int bomLength = 0;
    Encoding inputEncoding = Encoding::Utf8;
    QByteArray sample(buffer.data.get(), static_cast<qsizetype>(buffer.size));
    if (!m_options.inputEncoding.isEmpty()) {
        if (!parseEncoding(m_options.inputEncoding, &inputEncoding))
            return fail(QStringLiteral("unknown encoding \"%1\"").arg(QString::fromLatin1(m_options.inputEncoding)));
        if (inputEncoding == Encoding::Utf8 && sample.startsWith("\xEF\xBB\xBF"))
            bomLength = 3;
    } else {
        inputEncoding = detectEncoding(sample, m_eof, &bomLength);
    }
    sample.remove(0, bomLength);
    if (!m_eof) {
        // Whole rows only (an open quote may still cut a row short: the
        // sample only guides the layout).
        const qsizetype nl = sample.lastIndexOf('\n');
        if (nl >= 0)
            sample.truncate(nl + 1);
    }
    if (inputEncoding == Encoding::Gb18030)
        sample = QString(QStringDecoder(kGb18030)(sample)).toUtf8();

    m_context.layout.encoding = inputEncoding;
    m_context.layout.bomLength = bomLength;
    QString layoutError;
    if (!detectLayout(sample, m_options.column, &m_context.layout, &layoutError))
        return fail(QStringLiteral("%1: %2").arg(displayName(m_inputName), layoutError));
    m_context.today = identity::packedDate(m_options.today.isValid() ? m_options.today : QDate::currentDate());
    m_context.regions = regions.get();
    m_context.english = m_options.english;
    m_context.write = write;
    const char delimiter = m_context.layout.delimiter;
    if (write)
        regions->prepareColumns(delimiter ? delimiter : ',');

    if (write) {
        if (toStdout) {
            auto out = std::make_unique<QFile>();
            if (!out->open(stdout, QIODevice::WriteOnly))
                return fail(QStringLiteral("-: %1").arg(out->errorString()));
            m_out = std::move(out);
        } else if (struct stat st {}; ::stat(QFile::encodeName(m_outputName).constData(), &st) == 0
                                       && !S_ISREG(st.st_mode)) {
            // A device or a pipe (/dev/null, a FIFO) is written as it is:
            // replacing it with a file by rename would destroy it.
            auto out = std::make_unique<QFile>(m_outputName);
            if (!out->open(QIODevice::WriteOnly))
                return fail(QStringLiteral("%1: %2").arg(m_outputName, out->errorString()));
            m_out = std::move(out);
        } else {
            auto out = std::make_unique<QSaveFile>(m_outputName);
            if (!out->open(QIODevice::WriteOnly))
                return fail(QStringLiteral("%1: %2").arg(m_outputName, out->errorString()));
            m_out = std::move(out);
        }
        if (outputEncoding == Encoding::Utf8 && !writeOut("\xEF\xBB\xBF", 3))
            return false;
    }

    // Drop the BOM; then the header row, written with the appended names.
    std::memmove(buffer.data.get(), buffer.data.get() + bomLength, buffer.size - static_cast<std::size_t>(bomLength));
    buffer.size -= static_cast<std::size_t>(bomLength);
    if (m_context.layout.header && buffer.size > 0) {
        std::size_t cut = 0;
        for (std::size_t want = kSampleBytes; (cut = findCut(buffer.data.get(), buffer.size, 1, m_eof, delimiter)) == 0;
             want *= 2) {
            if (!fill(buffer, want))
                return false;
        }
        const char *h = buffer.data.get();
        std::size_t end = cut;
        if (end > 0 && h[end - 1] == '\n')
            --end;
        if (end > 0 && h[end - 1] == '\r')
            --end;
        for (std::size_t i = 0; i < cut; ++i)
            m_linesDone += h[i] == '\n' ? 1 : 0;
        if (cut > 0 && h[cut - 1] != '\n')
            ++m_linesDone;
        if (write) {
            QByteArray row(h, static_cast<qsizetype>(end));
            if (inputEncoding == Encoding::Gb18030)
                row = QString(QStringDecoder(kGb18030)(row)).toUtf8();
            if (!delimiter && (row.contains(',') || row.contains('"')))
                row = '"' + row.replace("\"", "\"\"") + '"';
            row += appendedHeader(m_context);
            row += m_context.layout.lineEnd;
            if (outputEncoding == Encoding::Gb18030)
                row = QStringEncoder(kGb18030)(QString::fromUtf8(row));
            if (!writeOut(row.constData(), static_cast<std::size_t>(row.size())))
                return false;
        }
        std::memmove(buffer.data.get(), buffer.data.get() + cut, buffer.size - cut);
        buffer.size -= cut;
    }

    const int jobs = m_options.jobs > 0 ? m_options.jobs : std::max(1, QThread::idealThreadCount());
    const int maxInFlight = jobs + 2;
    const std::size_t chunkTarget = std::clamp(kInFlightBytes / (6 * static_cast<std::size_t>(maxInFlight)),
                                                kMinChunkTarget, kMaxChunkTarget);
    std::vector<std::unique_ptr<Job>> spare;
    std::deque<std::unique_ptr<Job>> inFlight;
    WorkerPool pool(jobs, m_context, inputEncoding, outputEncoding);

    // Collects the oldest job once it is done, keeping an eye on the
    // cancel flag and the progress meanwhile.
    const auto collectOldest = [&]() -> bool {
        Job *job = inFlight.front().get();
        if (cancelled())
            return false;
        while (!pool.waitFor(job, static_cast<int>(kProgressIntervalMs))) {
            if (cancelled())
                return false;
            reportProgress(false);
        }
        if (!collect(job))
            return false;
        spare.push_back(std::move(inFlight.front()));
        inFlight.pop_front();
        reportProgress(false);
        return true;
    };
    const auto drain = [&] {
        while (!inFlight.empty()) {
            pool.waitFor(inFlight.front().get(), 1000000);
            inFlight.pop_front();
        }
    };

    m_summary->rows = 0;
    bool ok = true;
    for (;;) {
        if (cancelled()) {
            ok = false;
            break;
        }
        if (!fill(buffer, chunkTarget + kRowSlack)) {
            ok = false;
            break;
        }
        if (buffer.size == 0)
            break;
        std::size_t cut;
        for (std::size_t want = chunkTarget + 2 * kLookahead;
             (cut = findCut(buffer.data.get(), buffer.size, chunkTarget, m_eof, delimiter)) == 0; want *= 2) {
            if (buffer.size >= kMaxChunk) {
                cut = buffer.size; // a row this long is cut where the buffer ends
                break;
            }
            if (!fill(buffer, want)) {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;

        std::unique_ptr<Job> job;
        if (!spare.empty()) {
            job = std::move(spare.back());
            spare.pop_back();
        } else {
            job = std::make_unique<Job>();
        }
        // The job takes the buffer; the rest after the cut moves into the
        // buffer the job had before, so no chunk allocates once running.
        std::swap(job->input, buffer);
        const std::size_t rest = job->input.size - cut;
        buffer.size = 0;
        buffer.reserve(std::max(rest, chunkTarget + 2 * kLookahead));
        std::memcpy(buffer.data.get(), job->input.data.get() + cut, rest);
        buffer.size = rest;
        job->input.size = cut;

        pool.submit(job.get());
        inFlight.push_back(std::move(job));
        while (ok && static_cast<int>(inFlight.size()) >= maxInFlight)
            ok = collectOldest();
        if (!ok)
            break;
    }
    while (ok && !inFlight.empty())
        ok = collectOldest();
    drain();
    if (cancelled())
        ok = false; // a cancel that came with the last chunk still writes nothing

    if (!ok) {
        if (auto *save = qobject_cast<QSaveFile *>(m_out.get()))
            save->cancelWriting();
        if (cancelled())
            return fail(QStringLiteral("cancelled"));
        return false;
    }

    if (m_problemsLeftOut > 0)
        m_summary->problems.append(QStringLiteral("%1: %2 more rows reported")
                                       .arg(displayName(m_inputName))
                                       .arg(m_problemsLeftOut));
    for (int v = 0; v < identity::kVerdictCount; ++v) {
        const std::string_view word = identity::verdictWord(static_cast<identity::Verdict>(v), m_options.english);
        m_summary->counts.append({QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())),
                                  m_counts[static_cast<std::size_t>(v)]});
    }
    if (m_out) {
        if (auto *save = qobject_cast<QSaveFile *>(m_out.get())) {
            if (!save->commit())
                return fail(QStringLiteral("%1: %2").arg(m_outputName, save->errorString()));
        } else if (!m_out->flush()) {
            return fail(QStringLiteral("-: %1").arg(m_out->errorString()));
        }
    }
    reportProgress(true);
    return true;
}

} // namespace

bool checkList(const QString &input, const QString &output, const RunOptions &options, Summary *summary,
               const std::function<void(const Progress &)> &progress, const std::atomic_bool *cancel,
               QString *error)
{
    Summary local;
    Run run(input, output, options, summary ? summary : &local, progress, cancel, error);
    return run.exec();
}

} // namespace listcheck
