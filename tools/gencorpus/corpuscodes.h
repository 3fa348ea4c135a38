#pragma once
// The region codes a corpus draws its known regions from.

#include "region/lookup/citytable.h"

#include <cstdint>
#include <vector>

namespace corpus {

// The six-digit codes of a region table's rows, in stored order; rows whose
// code is not six digits (placeholders, damage) are left out.
std::vector<std::uint32_t> regionCodes(const region::CityTable &table);

} // namespace corpus
