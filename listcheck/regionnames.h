#pragma once
// Region names for the list check: the county test of the deep check and
// the three names of a number, answered from memory by worker threads.

#include "identity/deepcheck.h"
#include "region/table/regiontable.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace listcheck {

class RegionNames final : public identity::CountyCodes {
public:
    // Reads the region database's table `city`; nullptr and *error
    // ("file: message") when it cannot be read.
    static std::unique_ptr<RegionNames> open(const QString &dbFile, QString *error);

    // From a bit set of 100 bits per block of codes that share their first
    // four digits: the few kilobytes a list touches stay in the first-level
    // cache, which the table's slots (four bytes a code) do not.
    bool hasCounty(std::uint32_t code) const override
    {
        if (code >= region::RegionTable::kCodes)
            return false;
        const std::uint16_t block = m_countyBlocks[code / 100];
        const std::uint32_t slot = code % 100;
        return block != 0 && ((m_countyBits[(block - 1u) * 2u + slot / 64] >> (slot % 64)) & 1u) != 0;
    }
    std::string_view name(std::uint32_t code) const { return m_table.find(code).name; }

    // Prepares the three name columns of every county code in the table as
    // one piece of CSV, each field led by delimiter and quoted as needed.
    // Called once, before the worker threads start.
    void prepareColumns(char delimiter);
    // The prepared columns for a county code; empty for a code not in the
    // table (the caller puts them together itself).
    std::string_view columns(std::uint32_t county) const
    {
        const std::int32_t i = m_table.indexOf(county);
        return i < 0 ? std::string_view() : std::string_view(m_columns[static_cast<std::size_t>(i)]);
    }

private:
    explicit RegionNames(region::RegionTable table);

    region::RegionTable m_table;
    std::vector<std::uint16_t> m_countyBlocks; // by code / 100: 1 + block number, 0 for none
    std::vector<std::uint64_t> m_countyBits;   // two words a block, bit code % 100
    std::vector<std::string> m_columns;
};

// Appends a CSV field, quoted when it holds the delimiter, a quote or a
// line end.
void appendField(std::string &out, std::string_view field, char delimiter);

} // namespace listcheck
