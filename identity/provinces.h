#pragma once
// The province-level codes of GB/T 2260 (the first two digits of 110000,
// 120000, ..., 820000) and their names, taken from data/regions.csv at
// build time. The 2023 foreign permanent resident card names the province
// of its issuing office by one of them.

#include <string_view>

namespace identity {

struct Province {
    int code;              // 11 for 110000
    std::string_view name; // "北京市"
};

// The province with this two-digit code, or null.
const Province *provinceByCode(int code);

} // namespace identity
