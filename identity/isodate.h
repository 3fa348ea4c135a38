#pragma once
// A yyyymmdd date as every column and note writes it: "1949-12-31".

#include <cstddef>
#include <cstdint>

namespace identity {

constexpr std::size_t kIsoDateLength = 10;

// Writes kIsoDateLength characters at out; the year has four digits.
constexpr void writeIsoDate(char *out, std::uint32_t yyyymmdd)
{
    const std::uint32_t year = yyyymmdd / 10000 % 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    out[0] = static_cast<char>('0' + year / 1000);
    out[1] = static_cast<char>('0' + year / 100 % 10);
    out[2] = static_cast<char>('0' + year / 10 % 10);
    out[3] = static_cast<char>('0' + year % 10);
    out[4] = '-';
    out[5] = static_cast<char>('0' + month / 10);
    out[6] = static_cast<char>('0' + month % 10);
    out[7] = '-';
    out[8] = static_cast<char>('0' + day / 10);
    out[9] = static_cast<char>('0' + day % 10);
}

} // namespace identity
