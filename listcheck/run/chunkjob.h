#pragma once
// One chunk of input on its way through a worker thread: converted to
// UTF-8 when the input is GB 18030, checked, its output converted to the
// output's encoding, its problems put in line order.

#include "listcheck/check/chunkchecker.h"
#include "listcheck/input/chunkreader.h"
#include "listcheck/input/encoding.h"
#include "listcheck/run/workerpool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace listcheck {

class DuplicateTable;

// What every chunk of a run is checked with; outlives the jobs.
struct ChunkWork {
    const CheckContext *context = nullptr;
    Encoding input = Encoding::Utf8;
    Encoding output = Encoding::Utf8;
    // Counting only: the table the workers look their rows up in
    // themselves (null: the collector does, in input order).
    DuplicateTable *sharedDuplicates = nullptr;
};

class ChunkJob final : public WorkerPool::Task {
public:
    explicit ChunkJob(const ChunkWork &work) : m_work(work) {}

    void run() override;

    Bytes input; // whole rows (or a part of a long row), in the input's encoding
    ChunkKind kind = ChunkKind::Rows;
    bool quoteOpen = false; // ChunkReader::next's
    ChunkResult result;     // out in the output's encoding; problems in line order

private:
    // A part of a row longer than the limit: written as it is, the row
    // counted and reported once.
    void passLongRow();
    void convertMarked();
    void countDuplicates();

    const ChunkWork &m_work;
    std::string m_convertedOut;
    std::string m_converted; // the input in UTF-8, for GB 18030 input
    std::string m_scratch;
    std::vector<std::uint64_t> m_keys, m_sortedKeys; // countDuplicates' working space
};

} // namespace listcheck
