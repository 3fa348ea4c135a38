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

#include "listcheck/zeroedregion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace listcheck {

// The key of a normalised 18-character number (first 17 bytes ASCII
// digits); never 0, which stands for "no number".
std::uint64_t duplicateKey(const char *number18);

class DuplicateTable {
public:
    // expectedKeys: how many numbers the run will likely look up; 0: not known.
    explicit DuplicateTable(std::size_t expectedKeys = 0);
    ~DuplicateTable();
    DuplicateTable(const DuplicateTable &) = delete;
    DuplicateTable &operator=(const DuplicateTable &) = delete;

    struct Seen {
        std::uint64_t firstRow = 0; // 0: the first occurrence (row recorded)
        bool secondTime = false;    // this is the number's second occurrence
    };
    // key from duplicateKey; row: the row the user sees (1 to 2^37 - 1).
    Seen see(std::uint64_t key, std::uint64_t row);
    // Brings the slot key starts its search at into the cache.
    void prefetch(std::uint64_t key) const;

private:
    struct Part {
        unsigned char *cells = nullptr;         // capacity slots of kSlotBytes
        std::unique_ptr<unsigned char[]> owned; // null while in m_region
        std::uint32_t capacity = 0;
        std::uint32_t size = 0;
    };
    static constexpr std::size_t kSlotBytes = 12;
    static void allocate(Part &part, std::uint32_t capacity);
    void grow(Part &part);

    ZeroedRegion m_region;
    std::vector<Part> m_parts;
};

// "与第N行重复" / "same as row N".
void appendDuplicateText(std::string &out, std::uint64_t firstRow, bool english);

} // namespace listcheck
