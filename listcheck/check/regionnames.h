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
    // Reads the region database's table `city`; nullptr and *error (what is
    // wrong with the file, which the caller names) when it cannot be read.
    static std::unique_ptr<RegionNames> open(const QString &dbFile, QString *error);
    // The national table built into the program.
    static std::unique_ptr<RegionNames> bundled();

    bool hasCounty(std::uint32_t code) const override { return m_table.contains(code); }
    std::string_view name(std::uint32_t code) const { return m_table.find(code).name; }
    const region::RegionTable &table() const { return m_table; }

    // Prepares the three name columns of every county code in the table as
    // one piece of CSV, each field led by delimiter and quoted as needed.
    // Called once, before the worker threads start.
    void prepareColumns(char delimiter);
    // The prepared columns for a county code; empty for a code not in the
    // table (the caller puts them together itself).
    std::string_view columns(std::uint32_t county) const
    {
        const std::int32_t i = m_table.indexOf(county);
        if (i < 0)
            return {};
        const Span span = m_columnSpans[static_cast<std::size_t>(i)];
        return std::string_view(m_columnText).substr(span.offset, span.length);
    }

private:
    explicit RegionNames(region::RegionTable table);

    // The columns of every code back to back, by the table's index: one
    // block the rows of a list share in the cache, not a string apiece.
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };

    region::RegionTable m_table;
    std::string m_columnText;
    std::vector<Span> m_columnSpans;
};

} // namespace listcheck
