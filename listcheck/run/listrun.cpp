#include "listcheck/run/listrun.h"

#include "listcheck/check/crosscheck.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/chunkreader.h"
#include "listcheck/input/nonasciiscan.h"
#include "listcheck/output/output.h"
#include "listcheck/run/chunkjob.h"
#include "listcheck/run/markedrows.h"
#include "listcheck/run/workerpool.h"
#include "workbook/filekind.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace listcheck {
namespace {

// Input bytes per chunk: big enough that handing chunks between threads
// costs nothing, small enough that the chunks in flight (each with its
// annotated output, about five times the input) stay within kInFlightBytes
// whatever the number of threads.
constexpr std::size_t kMaxChunkTarget = 512 * 1024;
constexpr std::size_t kMinChunkTarget = 64 * 1024;
constexpr std::size_t kInFlightBytes = 24 << 20;
// Problems listed one by one; beyond this they are only counted.
constexpr int kMaxListedProblems = 1000;
constexpr std::chrono::milliseconds kProgressInterval{50};

const char kBom[] = "\xEF\xBB\xBF";

} // namespace

ListRun::ListRun(const RunOptions &options, const RunTuning &tuning, Summary *summary,
                 std::function<void(const Progress &)> progress, const std::atomic_bool *cancel)
    : m_options(options), m_tuning(tuning), m_summary(summary), m_progress(std::move(progress)), m_cancel(cancel)
{
    *m_summary = Summary();
}

ListRun::~ListRun() = default;

bool ListRun::fail(Problem problem)
{
    m_summary->failure = std::move(problem);
    return false;
}

bool ListRun::outputEncoding(const RunOptions &options, Encoding *encoding, Summary *summary)
{
    *encoding = Encoding::Utf8;
    if (options.outputEncoding.isEmpty() || parseEncoding(options.outputEncoding, encoding))
        return true;
    summary->badOption = true;
    summary->failure = {
        {}, 0, QStringLiteral("unknown encoding \"%1\"").arg(QString::fromLatin1(options.outputEncoding))};
    return false;
}

bool ListRun::exec(ChunkReader &reader, qint64 bytesTotal, Output *output, Encoding outputEncoding,
                   RegionNames &regions)
{
    m_bytesTotal = bytesTotal;
    Encoding inputEncoding = Encoding::Utf8;
    if (!readLayout(reader, &inputEncoding))
        return false;
    m_context.today = identity::packedDate(m_options.today.isValid() ? m_options.today : QDate::currentDate());
    m_context.regions = &regions;
    m_context.language = m_options.language;
    m_context.write = output != nullptr;
    m_context.scalarScan = m_tuning.scalarScan;
    m_context.sheetRows = m_tuning.sheetRows;

    if (output) {
        regions.prepareColumns(m_context.layout.delimiter ? m_context.layout.delimiter : ',');
        if (!output->open(m_context.layout))
            return fail(output->failure());
        if (outputEncoding == Encoding::Utf8 && !output->write(kBom, 3))
            return fail(output->failure());
    }
    if (!writeHeader(reader, output, inputEncoding, outputEncoding))
        return false;
    if (!prepareRowChecks(outputEncoding, output))
        return false;

    const ChunkWork work{&m_context, inputEncoding, outputEncoding, m_sharedDuplicates.get()};
    bool ok = checkChunks(reader, output, work);
    if (cancelled())
        ok = false; // a cancel that came with the last chunk still writes nothing
    if (!ok) {
        if (output)
            output->cancel();
        if (cancelled())
            return fail({{}, 0, QStringLiteral("cancelled")});
        return false;
    }

    finishSummary(reader.name());
    if (output && !output->commit())
        return fail(output->failure());
    reportProgress(reader, true);
    return true;
}

// Reads on until the sample holds the records the layout looks at, with
// each delimiter a list may have, or the input ends, or the sample limit is
// reached (a first line or a quoted field longer than the sample is read
// whole; a record longer than the limit is left to the chunks).
bool ListRun::readWholeRecords(ChunkReader &reader)
{
    const std::size_t limit = reader.sizes().sampleLimit;
    for (;;) {
        const QByteArrayView sample = reader.buffered();
        const std::string_view view(sample.data(), static_cast<std::size_t>(sample.size()));
        bool enough = reader.atEnd() || static_cast<std::size_t>(sample.size()) >= limit;
        if (!enough && m_tuning.delimiter >= 0) {
            enough = wholeRecords(view, false, static_cast<char>(m_tuning.delimiter), kLayoutRecords) >= kLayoutRecords;
        } else if (!enough) {
            enough = true;
            for (char d : kDelimiters)
                enough = enough && wholeRecords(view, false, d, kLayoutRecords) >= kLayoutRecords;
        }
        if (enough)
            return true;
        if (!reader.readMore(std::min(limit, static_cast<std::size_t>(sample.size()) * 2)))
            return fail(reader.failure());
    }
}

// The encoding: the one given, else from the sample; a sample of ASCII
// alone leaves it to the file's first non-ASCII text.
bool ListRun::readEncoding(const QByteArray &sample, bool wholeInput, Encoding *inputEncoding, int *bomLength)
{
    *bomLength = 0;
    if (!m_options.inputEncoding.isEmpty()) {
        m_summary->badOption = !parseEncoding(m_options.inputEncoding, inputEncoding);
        if (m_summary->badOption)
            return fail(
                {{}, 0, QStringLiteral("unknown encoding \"%1\"").arg(QString::fromLatin1(m_options.inputEncoding))});
        if (*inputEncoding == Encoding::Utf8 && sample.startsWith(kBom))
            *bomLength = 3;
        return true;
    }
    *inputEncoding = detectEncoding(sample, wholeInput, bomLength);
    if (*bomLength == 0 && !wholeInput && !m_tuning.inputFile.isEmpty()
        && findNonAscii(sample.constData(), static_cast<std::size_t>(sample.size()))
            == static_cast<std::size_t>(sample.size())) {
        bool atEnd = false;
        const QByteArray later =
            firstNonAsciiText(m_tuning.inputFile, sample.size(), static_cast<qsizetype>(64 * 1024), &atEnd);
        if (!later.isEmpty()) {
            int ignored = 0;
            *inputEncoding = detectEncoding(later, atEnd, &ignored);
        }
    }
    return true;
}

// The start of the input decides the layout.
bool ListRun::readLayout(ChunkReader &reader, Encoding *inputEncoding)
{
    if (!reader.readSample())
        return fail(reader.failure());
    if (m_tuning.refuseBinary) {
        const QByteArrayView start = reader.buffered();
        workbook::FileIdentity identity;
        if (!workbook::identifyStart(std::string_view(start.data(), static_cast<std::size_t>(start.size())), &identity))
            return fail({reader.name(), 0,
                         QStringLiteral("a zip or OLE file (a workbook?), which is read only from a file: "
                                        "give its name instead of standard input")});
        if (identity.kind != workbook::FileKind::Text)
            return fail({reader.name(), 0, QString::fromStdString(identity.what)});
    }
    if (!readWholeRecords(reader))
        return false;
    QByteArray sample = reader.buffered().toByteArray();
    int bomLength = 0;
    if (!readEncoding(sample, reader.atEnd(), inputEncoding, &bomLength))
        return false;
    sample.remove(0, bomLength);
    // Nothing at all, or a byte order mark alone.
    if (reader.atEnd() && sample.isEmpty())
        return fail({reader.name(), 0, QStringLiteral("is empty: there is no row to check")});
    if (!reader.atEnd()) {
        // The rows to expect, for sizing the duplicate table: the sample's
        // row length over the file's size (a workbook's size says nothing
        // of its rows).
        if (m_bytesTotal > 0 && !m_tuning.inputDone && !sample.isEmpty())
            m_expectedRows = static_cast<qint64>(static_cast<double>(m_bytesTotal)
                                                 * static_cast<double>(std::max<qsizetype>(1, sample.count('\n')))
                                                 / static_cast<double>(sample.size()));
    } else if (!m_tuning.inputDone) {
        m_expectedRows = sample.count('\n') + 1; // the whole input
    }
    if (*inputEncoding != Encoding::Utf8)
        sample = toUtf8(sample, *inputEncoding);

    m_context.layout.encoding = *inputEncoding;
    m_context.layout.bomLength = bomLength;
    LayoutRequest request;
    request.column = m_options.column;
    request.headerRow = m_options.headerRow;
    request.knownDelimiter = m_tuning.delimiter;
    request.wholeInput = reader.atEnd();
    request.rowOfLine = m_tuning.rowOfLine;
    QString layoutError;
    if (!detectLayout(sample, request, &m_context.layout, &m_findings, &layoutError)) {
        m_summary->badOption = !m_options.column.isEmpty() || m_options.headerRow > 0;
        m_summary->noNumberColumn = !m_summary->badOption;
        return fail({reader.name(), 0, layoutError});
    }
    CheckedColumn &checked = m_summary->checked;
    checked.column = m_context.layout.column;
    checked.header = QString::fromStdString(m_findings.headerText);
    checked.headerRow = m_findings.headerRow;
    checked.otherColumn = m_findings.otherColumn;
    reader.skip(static_cast<std::size_t>(bomLength));
    return true;
}

// The rows above the header as they are, then the header row with the
// appended column names.
bool ListRun::writeHeader(ChunkReader &reader, Output *output, Encoding inputEncoding, Encoding outputEncoding)
{
    if (!m_context.layout.header)
        return true;
    for (int i = 0; i <= m_context.layout.titleRows; ++i) {
        QByteArray row;
        qint64 lines = 0;
        if (!reader.takeRow(m_context.layout.delimiter, &row, &lines))
            return fail(reader.failure());
        if (lines == 0)
            return true; // the input ended
        m_linesDone += lines;
        if (i < m_context.layout.titleRows) {
            if (!output)
                continue;
            const QByteArray out = fromUtf8(titleRecord(toUtf8(row, inputEncoding), m_context), outputEncoding);
            if (!output->write(out.constData(), static_cast<std::size_t>(out.size())))
                return fail(output->failure());
            continue;
        }
        if (!output)
            return true;
        const QByteArray out = fromUtf8(annotatedHeader(toUtf8(row, inputEncoding), m_context), outputEncoding);
        if (!output->write(out.constData(), static_cast<std::size_t>(out.size())))
            return fail(output->failure());
    }
    return true;
}

// The columns after the notes: the cross-check's columns, the day of the
// ages, and the collector's part for duplicates, --only-problems and an
// output told which rows need attention.
bool ListRun::prepareRowChecks(Encoding outputEncoding, const Output *output)
{
    if (m_options.crossCheck) {
        CrossColumns columns;
        QString error;
        // By the header's names, a two-row header's upper row filling in the
        // lower row's gaps (the layout's findings; none without a header).
        if (!findCrossColumns(m_findings.headerFields, m_context.layout.delimiter, m_context.layout.column,
                              m_options.sexColumn, m_options.birthColumn, &columns, &error))
            return fail({{}, 0, error});
        m_context.sexColumn = columns.sex;
        m_context.birthColumn = columns.birth;
    }
    m_context.ageOn = identity::packedDate(m_options.ageOn.isValid()       ? m_options.ageOn
                                               : m_options.today.isValid() ? m_options.today
                                                                           : QDate::currentDate());
    m_context.duplicates = m_options.duplicates;
    const bool onlyProblems = m_options.onlyProblems && m_context.write;
    m_context.rowMarks = m_context.duplicates || onlyProblems || (output && output->wantsRowAttention());
    if (m_context.duplicates && !m_context.write)
        m_sharedDuplicates = std::make_unique<DuplicateTable>(static_cast<std::size_t>(m_expectedRows));
    else if (m_context.rowMarks)
        m_marked = std::make_unique<MarkedRows>(m_context.duplicates, onlyProblems, m_options.language, outputEncoding,
                                                m_tuning.rowOfLine, m_expectedRows);
    return true;
}

// The chunks, handed to the workers in input order and collected in the
// same order, with at most a few in flight.
bool ListRun::checkChunks(ChunkReader &reader, Output *output, const ChunkWork &work)
{
    const int jobs = m_options.jobs > 0 ? m_options.jobs : std::max(1, QThread::idealThreadCount());
    const std::size_t maxInFlight = static_cast<std::size_t>(jobs) + 2;
    const std::size_t chunkTarget = m_tuning.chunkTarget > 0
        ? m_tuning.chunkTarget
        : std::clamp(kInFlightBytes / (6 * maxInFlight), kMinChunkTarget, kMaxChunkTarget);
    const char delimiter = m_context.layout.delimiter;

    std::vector<std::unique_ptr<ChunkJob>> spare;
    std::deque<std::unique_ptr<ChunkJob>> inFlight;
    // Declared after the jobs, so it is gone (its threads joined) before
    // any job is freed.
    WorkerPool pool(jobs);

    // Collects the oldest job once it is done, keeping an eye on the
    // cancel flag and the progress meanwhile.
    const auto collectOldest = [&]() -> bool {
        ChunkJob *job = inFlight.front().get();
        if (cancelled())
            return false;
        while (!pool.waitFor(job, kProgressInterval)) {
            if (cancelled())
                return false;
            reportProgress(reader, false);
        }
        if (!collect(*job, output, reader.name()))
            return false;
        spare.push_back(std::move(inFlight.front()));
        inFlight.pop_front();
        reportProgress(reader, false);
        return true;
    };

    bool ok = true;
    while (ok) {
        if (cancelled()) {
            ok = false;
            break;
        }
        std::unique_ptr<ChunkJob> job;
        if (!spare.empty()) {
            job = std::move(spare.back());
            spare.pop_back();
        } else {
            job = std::make_unique<ChunkJob>(work);
        }
        if (!reader.next(&job->input, chunkTarget, delimiter, work.input, &job->kind, &job->quoteOpen)) {
            ok = fail(reader.failure());
            break;
        }
        if (job->input.size == 0 && job->kind == ChunkKind::Rows)
            break; // the end (the last part of a long row may be empty)
        pool.submit(job.get());
        inFlight.push_back(std::move(job));
        while (ok && inFlight.size() >= maxInFlight)
            ok = collectOldest();
    }
    while (ok && !inFlight.empty())
        ok = collectOldest();
    // After a failure or a cancel, jobs may still be queued or running.
    pool.abandon();
    return ok;
}

bool ListRun::collect(const ChunkJob &job, Output *output, const QString &inputName)
{
    const ChunkResult &r = job.result;
    if (m_marked) {
        if (!m_marked->take(r, m_linesDone, output))
            return fail(output->failure());
    } else if (output && !output->write(r.out.data(), r.out.size())) {
        return fail(output->failure());
    }
    m_summary->rows += r.rows;
    m_summary->totalRows += r.totalRows;
    m_summary->crossMismatches += r.crossMismatches;
    m_summary->duplicateRows += r.duplicateRows;
    m_summary->repeatedPersons += r.repeatedPersons;
    m_summary->unreadableValues += r.unreadableValues;
    for (std::size_t i = 0; i < m_counts.size(); ++i)
        m_counts[i] += r.counts[i];
    for (std::size_t i = 0; i < m_types.size(); ++i)
        m_types[i] += r.types[i];
    for (const ChunkResult::Problem &problem : r.problems) {
        if (m_summary->problems.size() >= kMaxListedProblems) {
            ++m_problemsLeftOut;
            continue;
        }
        m_summary->problems.append(
            {inputName, m_linesDone + problem.line, describeProblem(problem.problem, m_options.language)});
    }
    m_linesDone += r.lines;
    return true;
}

void ListRun::finishSummary(const QString &inputName)
{
    if (m_marked) {
        m_summary->duplicateRows = m_marked->duplicateRows();
        m_summary->repeatedPersons = m_marked->repeatedPersons();
    }
    if (m_problemsLeftOut > 0)
        m_summary->problems.append({inputName, 0, QStringLiteral("%1 more rows reported").arg(m_problemsLeftOut)});
    m_summary->counts = m_counts;
    m_summary->types = m_types;
}

void ListRun::reportProgress(const ChunkReader &reader, bool force)
{
    if (!m_progress)
        return;
    if (!force && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < kProgressInterval.count())
        return;
    m_sinceProgress.start();
    Progress p;
    p.bytesDone = m_tuning.inputDone ? m_tuning.inputDone() : reader.bytesRead();
    p.bytesTotal = m_bytesTotal;
    p.rows = m_summary->rows;
    m_progress(p);
}

} // namespace listcheck
