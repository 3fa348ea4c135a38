#pragma once
// Who is listed more than once: every number whose check character is right
// is packed into 64 bits (its 18-character form, after the upgrade of 15
// digits and the normalisation of blanks, full-width characters and a
// lower-case x, is fixed by its first 17 digits), and a table keeps the row
// each one was first seen on.
//
// The table is split into many small open-addressing parts, each grown on
// its own by a factor of 1.4 once it is 90 % full: no moment holds two
// copies of the whole table, and since the parts start at staggered sizes,
// the table as a whole stays near its average fill. A slot is 12 bytes (the
// key with the row's high bits, and the row's low 32 bits), which comes to
// about 16 bytes per distinct number.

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
    DuplicateTable();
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

    std::size_t distinct() const { return m_distinct; }
    std::size_t bytes() const;

private:
    struct Part {
        std::unique_ptr<std::uint64_t[]> keys;
        std::unique_ptr<std::uint32_t[]> rows;
        std::uint32_t capacity = 0;
        std::uint32_t size = 0;
    };
    void grow(Part &part);

    std::vector<Part> m_parts;
    std::size_t m_distinct = 0;
};

// "与第N行重复" / "same as row N".
void appendDuplicateText(std::string &out, std::uint64_t firstRow, bool english);

} // namespace listcheck
