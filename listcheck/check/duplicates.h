#pragma once
// Who is listed more than once: every number whose check character is right
// is packed into 64 bits (its 18-character form, after the upgrade of 15
// digits and the normalisation of blanks, full-width characters and a
// lower-case x, is fixed by its first 17 digits), and a table keeps the row
// each one was first seen on.
//
// The table is split into many small open-addressing parts, each grown on
// its own by a factor of 1.4 once it is 90 % full: no moment holds two
// copies of the whole table. A slot is 12 bytes in one line of the cache
// (the key with the row's high bits, then the row's low 32 bits), so a
// lookup of a new number costs one miss, not two.
//
// When the run can tell how many numbers to expect (a file's size and the
// length of its first rows), every part is made that size at the start, in
// one zeroed region: no growth, no rehashing, no memset, and huge pages,
// about 14 bytes per expected number. Without an estimate (standard input)
// the parts start small at staggered sizes, so the table as a whole stays
// near its average fill, about 16 bytes per distinct number.
//
// Counting only (--summary), the order of the rows does not matter: the
// workers look their own rows up with countShared, which takes each part's
// lock, so the lookups are spread over every core instead of one thread.

#include "identity/words.h"
#include "listcheck/check/zeroedregion.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace listcheck {

// The key of a normalised 18-character number (first 17 bytes ASCII
// digits); never 0, which stands for "no number".
std::uint64_t duplicateKey(const char *number18);

class DuplicateTable {
public:
    // expectedKeys: how many numbers the run will likely look up (a small
    // list gets a small table); 0: not known.
    explicit DuplicateTable(std::size_t expectedKeys = 0);
    ~DuplicateTable();
    DuplicateTable(const DuplicateTable &) = delete;
    DuplicateTable &operator=(const DuplicateTable &) = delete;

    struct Seen {
        std::uint64_t firstRow = 0; // 0: the first occurrence (row recorded)
        bool secondTime = false;    // this is the number's second occurrence
    };
    // key from duplicateKey; row: the row the user sees (1 to 2^37 - 1).
    // From one thread at a time.
    Seen see(std::uint64_t key, std::uint64_t row);
    // Counting only, from any number of threads at once: keys (0 for none)
    // looked up in the order of the table's parts, each part's lock taken
    // once for all of its keys (a locked instruction per key would wait for
    // the memory of the key before). scratch is the caller's working space.
    struct Counted {
        std::int64_t repeats = 0;     // keys seen before
        std::int64_t secondTimes = 0; // of them, seen once before
    };
    Counted countShared(std::span<const std::uint64_t> keys, std::vector<std::uint64_t> &scratch);
    // Brings the slot key starts its search at into the cache; from any
    // thread.
    void prefetch(std::uint64_t key) const;

private:
    // cells and capacity are read by prefetch() without the lock (a stale
    // pair only fetches the wrong line); everything else is the holder's.
    struct Part {
        std::atomic<unsigned char *> cells{nullptr}; // capacity slots of kSlotBytes
        std::unique_ptr<unsigned char[]> owned;      // null while in m_region
        std::atomic<std::uint32_t> capacity{0};
        std::uint32_t size = 0;
        std::atomic_flag busy; // countShared's lock
    };
    static constexpr std::size_t kSlotBytes = 12;
    static void allocate(Part &part, std::uint32_t capacity);
    // Where the search for a key of this hash starts in part.
    static unsigned char *slotAddress(const Part &part, std::uint64_t hash);
    static Seen seeIn(Part &part, std::uint64_t hash, std::uint64_t key, std::uint64_t row);
    static void grow(Part &part);

    ZeroedRegion m_region;
    std::unique_ptr<Part[]> m_parts;
};

// "与第N行重复" / "same as row N".
void appendDuplicateText(std::string &out, std::uint64_t firstRow, identity::Language language);

} // namespace listcheck
