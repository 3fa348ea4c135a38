#pragma once
// Table `city` held in memory for checking whole lists: read once through
// the guarded reader, then the province, city and county keys of a number
// are answered by one array index each, with no file opened per row.
//
// The answers are the lookup's: the first row in stored order wins when a
// code repeats, a NULL name is found with the empty name, and codes that
// are not six ASCII digits match no key (every key is six digits).

#include "region/lookup/regionlookup.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace region {

struct CityRow;

class RegionTable {
public:
    struct Found {
        bool found = false;
        bool nameIsNull = false;
        std::string_view name; // UTF-8; empty for a NULL name or no row
    };

    RegionTable() = default;

    // A row as the table takes it: the code as an integer when it is six
    // ASCII digits, else -1 (it matches no key), and the name in UTF-8.
    struct Row {
        std::int32_t code;
        std::string_view name;
        bool nameIsNull;
    };
    static std::int32_t sixDigitCode(QStringView code);

    // Rows in stored order.
    static RegionTable fromRows(std::span<const Row> rows);
    static RegionTable fromRows(const QList<CityRow> &rows);
    // Reads dbFile's table `city`; *status is Found when it was read.
    static RegionTable read(const QString &dbFile, LookupStatus *status);

    // code is the six-digit key as an integer, 0 to 999999.
    Found find(std::uint32_t code) const
    {
        const std::uint32_t entry = entryOf(code);
        if (entry == 0)
            return {};
        const Entry &e = m_entries[entry - 1];
        return {true, e.nameIsNull, std::string_view(m_names).substr(e.offset, e.length)};
    }
    // Whether a row answers code: the test the deep check makes on every
    // number, from a bit set of the block's 100 codes, so that the few
    // kilobytes a list touches stay in the first-level cache, which the
    // slots (four bytes a code) do not.
    bool contains(std::uint32_t code) const
    {
        if (code >= kCodes)
            return false;
        const std::uint16_t block = m_blocks[code / 100];
        const std::uint32_t slot = code % 100;
        return block != 0 && ((m_present[(block - 1u) * 2u + slot / 64] >> (slot % 64)) & 1u) != 0;
    }

    // The rows that answer, one per distinct six-digit code: index of the
    // one answering code (0 to size() - 1) or -1, and each one's code.
    std::int32_t indexOf(std::uint32_t code) const { return static_cast<std::int32_t>(entryOf(code)) - 1; }
    std::uint32_t codeAt(qsizetype index) const { return m_entries[static_cast<std::size_t>(index)].code; }
    // The same for a key as text; anything but six ASCII digits finds nothing.
    Found find(QStringView key) const;

    // Distinct six-digit codes held.
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }

    static constexpr std::uint32_t kCodes = 1000000;

private:
    struct Entry {
        std::uint32_t code = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool nameIsNull = false;
    };

    // Two levels, so the part a list touches stays in the processor's cache
    // (a flat array of a million slots would miss it on most rows): the
    // first four digits pick a block of 100 slots, the last two the slot.
    std::uint32_t entryOf(std::uint32_t code) const
    {
        if (code >= kCodes || m_blocks.empty())
            return 0;
        const std::uint16_t block = m_blocks[code / 100];
        return block == 0 ? 0 : m_slots[(block - 1u) * 100u + code % 100];
    }

    // by code / 100: 1 + block number, 0 for none. Sized even in an empty
    // table, so that contains() needs no second bound.
    std::vector<std::uint16_t> m_blocks = std::vector<std::uint16_t>(kCodes / 100, 0);
    std::vector<std::uint32_t> m_slots;   // by block and code % 100: 1 + index into m_entries, 0 for none
    std::vector<std::uint64_t> m_present; // by block, two words: bit code % 100 set when a slot is not 0
    std::vector<Entry> m_entries;
    std::string m_names; // every name, UTF-8, back to back
};

} // namespace region
