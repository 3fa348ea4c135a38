#pragma once
// Table `city` held in memory for checking whole lists: read once through
// the guarded reader, then the province, city and county keys of a number
// are answered by one array index each, with no file opened per row.
//
// The answers are the lookup's: the first row in stored order wins when a
// code repeats, a NULL name is found with the empty name, and codes that
// are not six ASCII digits match no key (every key is six digits).

#include "regionlookup.h"

#include <QList>
#include <QString>

#include <cstdint>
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
        std::string_view name;  // UTF-8; empty for a NULL name or no row
    };

    RegionTable() = default;

    // Rows in stored order.
    static RegionTable fromRows(const QList<CityRow> &rows);
    // Reads dbFile's table `city`; *status is Found when it was read.
    static RegionTable read(const QString &dbFile, LookupStatus *status);

    // code is the six-digit key as an integer, 0 to 999999.
    Found find(std::uint32_t code) const
    {
        if (code >= kCodes)
            return {};
        const std::uint32_t slot = m_slots.empty() ? 0 : m_slots[code];
        if (slot == 0)
            return {};
        const Entry &e = m_entries[slot - 1];
        return {true, e.nameIsNull, std::string_view(m_names).substr(e.offset, e.length)};
    }
    // The same for a key as text; anything but six ASCII digits finds nothing.
    Found find(QStringView key) const;

    // Distinct six-digit codes held.
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }

    static constexpr std::uint32_t kCodes = 1000000;

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool nameIsNull = false;
    };
    std::vector<std::uint32_t> m_slots;  // by code: 1 + index into m_entries, 0 for none
    std::vector<Entry> m_entries;
    std::string m_names;                 // every name, UTF-8, back to back
};

// Region keys of a six-digit county code, as integers: the first two digits
// and "0000", the first four and "00", all six.
constexpr std::uint32_t provinceCode(std::uint32_t county) { return county / 10000 * 10000; }
constexpr std::uint32_t cityCode(std::uint32_t county) { return county / 100 * 100; }

} // namespace region
