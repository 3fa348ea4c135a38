#include "identity/nationalities.h"

#include "identity/nationalitytable.h"

#include <algorithm>
#include <iterator>

namespace identity {

const Nationality *nationalityByNumeric(unsigned numeric)
{
    using nationalitytable::kByNumeric;
    using nationalitytable::kRows;
    const auto at = std::lower_bound(std::begin(kByNumeric), std::end(kByNumeric), numeric,
                                     [](unsigned short row, unsigned code) { return kRows[row].numeric < code; });
    if (numeric == 0 || at == std::end(kByNumeric) || kRows[*at].numeric != numeric)
        return nullptr;
    return &kRows[*at];
}

const Nationality *nationalityByAlpha3(std::string_view letters)
{
    using nationalitytable::kRows;
    if (letters.size() != 3)
        return nullptr;
    const auto at =
        std::lower_bound(std::begin(kRows), std::end(kRows), letters, [](const Nationality &row, std::string_view key) {
            return std::string_view(row.alpha3, 3) < key;
        });
    if (at == std::end(kRows) || std::string_view(at->alpha3, 3) != letters)
        return nullptr;
    return &*at;
}

} // namespace identity
