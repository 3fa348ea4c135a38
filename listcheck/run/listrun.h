#pragma once
// One run of the list check over an open input: the layout from the start
// of the input, the header row, then the chunks through the worker pool
// into the output in input order, and the summary. The parts do the work;
// the run puts them in order and keeps the counts, the problems and the
// progress.

#include "listcheck/check/chunkchecker.h"
#include "listcheck/input/encoding.h"
#include "listcheck/input/listlayout.h"
#include "listcheck/listcheck.h"

#include <QElapsedTimer>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace listcheck {

class ChunkJob;
class ChunkReader;
class DuplicateTable;
class MarkedRows;
class Output;
class RegionNames;
struct ChunkWork;

// What a run may be told beyond RunOptions; the defaults are what checkList
// uses. Tests and the fuzzer make chunks small and choose the field scan.
struct RunTuning {
    std::size_t chunkTarget = 0; // bytes a chunk holds at least; 0: from the number of workers
    bool scalarScan = false;     // CheckContext::scalarScan
    // How far the input is read, for progress against bytesTotal; empty:
    // the bytes the chunk reader read (a workbook counts its own way).
    std::function<qint64()> inputDone;
    int delimiter = -1;     // the input's delimiter when known; -1: detected
    bool sheetRows = false; // CheckContext::sheetRows
    // Refuse an input whose start shows it is no list (standard input,
    // which cannot be looked at before it is read).
    bool refuseBinary = false;
    // The row the user sees for a line of the text (a workbook's sheet
    // row), for 与第N行重复; empty: the line itself.
    std::function<qint64(qint64)> rowOfLine;
    // The input's file, when it can be read again: a sample of ASCII alone
    // leaves the encoding to the file's first non-ASCII text. Empty for
    // standard input and a workbook's sheet.
    QString inputFile;
};

class ListRun {
public:
    // summary is cleared and filled; progress may be empty, cancel null.
    ListRun(const RunOptions &options, const RunTuning &tuning, Summary *summary,
            std::function<void(const Progress &)> progress, const std::atomic_bool *cancel);
    ~ListRun();

    // output: null for counts only. bytesTotal: the input's size, or -1.
    bool exec(ChunkReader &reader, qint64 bytesTotal, Output *output, Encoding outputEncoding, RegionNames &regions);

    // The output encoding the options name; false with summary->failure for
    // a name not known. Checked before anything is read.
    static bool outputEncoding(const RunOptions &options, Encoding *encoding, Summary *summary);

private:
    bool fail(Problem problem);
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    bool readLayout(ChunkReader &reader, Encoding *inputEncoding);
    bool readWholeRecords(ChunkReader &reader);
    bool readEncoding(const QByteArray &sample, bool wholeInput, Encoding *inputEncoding, int *bomLength);
    bool prepareRowChecks(Encoding outputEncoding, const Output *output);
    bool writeHeader(ChunkReader &reader, Output *output, Encoding inputEncoding, Encoding outputEncoding);
    bool checkChunks(ChunkReader &reader, Output *output, const ChunkWork &work);
    bool collect(const ChunkJob &job, Output *output, const QString &inputName);
    void finishSummary(const QString &inputName);
    void reportProgress(const ChunkReader &reader, bool force);

    const RunOptions &m_options;
    const RunTuning m_tuning;
    Summary *const m_summary;
    const std::function<void(const Progress &)> m_progress;
    const std::atomic_bool *const m_cancel;

    CheckContext m_context;
    LayoutFindings m_findings; // the header's fields find the cross-check's columns
    std::unique_ptr<MarkedRows> m_marked;
    std::unique_ptr<DuplicateTable> m_sharedDuplicates; // counting only: the workers look up
    qint64 m_bytesTotal = -1;
    qint64 m_expectedRows = 0; // from the sample's rows and the size; 0: not known
    qint64 m_linesDone = 0;
    qint64 m_problemsLeftOut = 0;
    std::array<qint64, identity::kOutcomeCount> m_counts{};
    std::array<qint64, identity::kDocTypeCount> m_types{};
    QElapsedTimer m_sinceProgress;
};

} // namespace listcheck
