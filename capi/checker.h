#pragma once
// The checker behind the C handle: the engine's cell checker, and the
// region names numbered so that equal names share an id.

#include "quvexa/quvexa.h"

#include "listcheck/cellcheck.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct quvexa_checker {
    std::unique_ptr<listcheck::CellChecker> cells;
    QString dbFile; // empty: the built-in table

    // By id; names[0] is "". Filled when the checker is opened, then read only.
    std::vector<std::string> names;
    std::unordered_map<std::string_view, std::uint32_t> idOfName;
    // The province, city and county ids by the county's row in the table
    // (CheckedCell::regionIndex): one look-up a text.
    std::vector<std::array<std::uint32_t, 3>> idsOfCounty;

    // A name's id, for the regions a county's row does not give (documents,
    // codes the table lacks).
    std::uint32_t nameId(const listcheck::CellRegion &region) const;
};

namespace capi {

// yyyymmdd of a calendar day; false otherwise.
bool calendarDay(std::uint32_t yyyymmdd);
// The day a check is made on: today, unless given.
std::uint32_t dayOrToday(std::uint32_t yyyymmdd);
// A caller's options, of whatever size its header had, over the defaults
// in *out; false with *error for a date that is no calendar day.
bool readCheckOptions(const quvexa_check_options &given, quvexa_check_options *out, quvexa_error *error);

} // namespace capi
