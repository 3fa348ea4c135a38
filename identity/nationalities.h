#pragma once
// Nationalities of the foreign permanent resident cards: the ISO 3166-1
// codes with their Chinese and English names, from Debian's iso-codes
// (see data/README.md). The 2023 card carries the numeric code, the old
// 15-character card the alpha-3 letters.

#include <cstdint>
#include <string_view>

namespace identity {

struct Nationality {
    char alpha3[4];
    std::uint16_t numeric;    // 0 for a withdrawn code
    std::string_view chinese; // "哈萨克斯坦"
    std::string_view english; // "Kazakhstan"
    bool withdrawn;           // withdrawn from ISO 3166-1 since the old card was introduced
};

// The current code with this ISO 3166-1 numeric value, or null.
const Nationality *nationalityByNumeric(unsigned numeric);

// The code with these three upper-case letters, or null. Codes withdrawn
// since 2004 are found too (the old card may carry one).
const Nationality *nationalityByAlpha3(std::string_view letters);

} // namespace identity
