// Many texts at once: checked in blocks on worker threads, then the
// persons listed twice found in input order on the calling thread.
#include "checker.h"
#include "errors.h"
#include "results.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Texts a worker takes at a time: enough to make taking one cheap, few
// enough that the threads end together.
constexpr std::size_t kBlock = 8192;

// The notes of a block's rows: rare, so kept apart from the rows.
struct BlockNotes {
    std::vector<quvexa_note> items;
    std::vector<std::uint32_t> begin; // by row in the block, and one past the last
};

} // namespace

struct quvexa_batch {
    std::vector<quvexa_row> rows;
    std::vector<BlockNotes> notes; // by block
    std::int64_t repeatedPersons = 0;
    std::int64_t duplicateRows = 0;

    const quvexa_note *notesOf(std::size_t index, std::uint32_t *count) const
    {
        const BlockNotes &b = notes[index / kBlock];
        const std::size_t i = index % kBlock;
        *count = b.begin[i + 1] - b.begin[i];
        return b.items.data() + b.begin[i];
    }
};

namespace {

using TextAt = std::string_view (*)(const void *source, std::size_t index);

struct Source {
    const void *data;
    TextAt at;
};

struct Pointers {
    const char *const *texts;
    const size_t *lengths;
};
std::string_view pointerText(const void *source, std::size_t i)
{
    const auto *p = static_cast<const Pointers *>(source);
    return p->texts[i] ? std::string_view(p->texts[i], p->lengths ? p->lengths[i] : std::strlen(p->texts[i]))
                       : std::string_view();
}

struct Buffer {
    const char *data;
    const uint64_t *offsets;
};
std::string_view bufferText(const void *source, std::size_t i)
{
    const auto *b = static_cast<const Buffer *>(source);
    return {b->data + b->offsets[i], static_cast<std::size_t>(b->offsets[i + 1] - b->offsets[i])};
}

quvexa_batch *checkAll(const quvexa_checker *checker, Source source, std::size_t count,
                       const quvexa_check_options *options, quvexa_error *error)
{
    quvexa_batch *made = nullptr;
    capi::guarded(error, [&] {
        quvexa_check_options o;
        quvexa_check_options_init(&o);
        if (options && !capi::readCheckOptions(*options, &o, error))
            return error ? error->status : QUVEXA_ERROR_ARGUMENT;
        // The first occurrence's row is kept in 37 bits.
        if (count >= (std::size_t{1} << 37) - 1)
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "too many texts for one batch");
        const std::uint32_t today = capi::dayOrToday(o.today);
        const std::uint32_t ageOn = capi::dayOrToday(o.age_on != 0 ? o.age_on : o.today);

        auto batch = std::make_unique<quvexa_batch>();
        batch->rows.resize(count);
        const std::size_t blocks = (count + kBlock - 1) / kBlock;
        batch->notes.resize(blocks);
        std::vector<std::uint64_t> keys(o.duplicates ? count : 0);

        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr thrown;
        std::mutex thrownLock;
        const auto work = [&] {
            try {
                listcheck::CheckedCell cell;
                quvexa_note items[QUVEXA_MAX_NOTES];
                for (std::size_t b; !failed && (b = next.fetch_add(1)) < blocks;) {
                    BlockNotes &notes = batch->notes[b];
                    const std::size_t first = b * kBlock, last = std::min(count, first + kBlock);
                    notes.begin.assign(last - first + 1, 0);
                    for (std::size_t i = first; i < last; ++i) {
                        checker->cells->check(source.at(source.data, i), today, ageOn, &cell);
                        quvexa_row &row = batch->rows[i];
                        capi::fillRow(*checker, cell, &row);
                        if (!keys.empty())
                            keys[i] = cell.personKey();
                        const std::uint32_t n = capi::noteItems(cell, items);
                        row.has_notes = n > 0;
                        notes.items.insert(notes.items.end(), items, items + n);
                        notes.begin[i - first + 1] = static_cast<std::uint32_t>(notes.items.size());
                    }
                }
            } catch (...) {
                const std::lock_guard lock(thrownLock);
                if (!thrown)
                    thrown = std::current_exception();
                failed = true;
            }
        };
        const int cores = std::max(1, QThread::idealThreadCount());
        const std::size_t threads =
            std::min<std::size_t>(blocks, static_cast<std::size_t>(o.threads > 0 ? o.threads : cores));
        std::vector<std::thread> pool;
        for (std::size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread &t : pool)
            t.join();
        if (thrown)
            std::rethrow_exception(thrown);

        if (!keys.empty()) {
            listcheck::FirstSeen seen(count);
            for (std::size_t i = 0; i < count; ++i) {
                if (keys[i] == 0)
                    continue;
                bool secondTime = false;
                const std::uint64_t firstRow = seen.see(keys[i], i + 1, &secondTime);
                if (firstRow != 0) {
                    batch->rows[i].duplicate_of = static_cast<std::int64_t>(firstRow - 1);
                    ++batch->duplicateRows;
                    batch->repeatedPersons += secondTime ? 1 : 0;
                }
            }
        }
        made = batch.release();
        capi::succeed(error);
        return QUVEXA_OK;
    });
    return made;
}

} // namespace

extern "C" {

quvexa_batch *quvexa_check_batch(const quvexa_checker *checker, const char *const *texts, const size_t *lengths,
                                 size_t count, const quvexa_check_options *options, quvexa_error *error)
{
    if (!checker || (count > 0 && !texts)) {
        capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check_batch: a checker and the texts are needed");
        return nullptr;
    }
    const Pointers pointers{texts, lengths};
    return checkAll(checker, {&pointers, pointerText}, count, options, error);
}

quvexa_batch *quvexa_check_buffer(const quvexa_checker *checker, const char *data, const uint64_t *offsets,
                                  size_t count, const quvexa_check_options *options, quvexa_error *error)
{
    if (!checker || !offsets || (!data && count > 0 && offsets[count] != offsets[0])) {
        capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check_buffer: a checker, the data and offsets are needed");
        return nullptr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (offsets[i + 1] < offsets[i]) {
            capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check_buffer: the offsets go down");
            return nullptr;
        }
    }
    const Buffer buffer{data ? data : "", offsets};
    return checkAll(checker, {&buffer, bufferText}, count, options, error);
}

void quvexa_batch_free(quvexa_batch *batch) { delete batch; }

size_t quvexa_batch_size(const quvexa_batch *batch) { return batch ? batch->rows.size() : 0; }

const quvexa_row *quvexa_batch_rows(const quvexa_batch *batch) { return batch ? batch->rows.data() : nullptr; }

quvexa_status quvexa_batch_result(const quvexa_batch *batch, size_t index, quvexa_result *result, quvexa_error *error)
{
    if (!batch || !result || index >= batch->rows.size())
        return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_batch_result: no such row");
    std::uint32_t n = 0;
    const quvexa_note *notes = batch->notesOf(index, &n);
    capi::fillResult(batch->rows[index], notes, n, result);
    capi::succeed(error);
    return QUVEXA_OK;
}

size_t quvexa_batch_notes_text(const quvexa_batch *batch, size_t index, quvexa_language language, char *buffer,
                               size_t size)
{
    if (!batch || index >= batch->rows.size())
        return capi::copyText({}, buffer, size);
    try {
        std::uint32_t n = 0;
        const quvexa_note *notes = batch->notesOf(index, &n);
        return capi::notesText(notes, n, language, buffer, size);
    } catch (...) {
        return capi::copyText({}, buffer, size);
    }
}

int64_t quvexa_batch_repeated_persons(const quvexa_batch *batch) { return batch ? batch->repeatedPersons : 0; }

int64_t quvexa_batch_duplicate_rows(const quvexa_batch *batch) { return batch ? batch->duplicateRows : 0; }

} // extern "C"
