#include "tools/gencorpus/corpuscodes.h"

namespace corpus {

std::vector<std::uint32_t> regionCodes(const region::CityTable &table)
{
    std::vector<std::uint32_t> codes;
    codes.reserve(static_cast<std::size_t>(table.rows.size()));
    for (const region::CityRow &row : table.rows) {
        bool ok = false;
        const uint code = row.code.toUInt(&ok);
        if (ok && row.code.size() == 6 && code >= 100000)
            codes.push_back(code);
    }
    return codes;
}

} // namespace corpus
