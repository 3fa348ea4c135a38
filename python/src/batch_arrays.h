// check_many's engine: values in, one numpy array per column out.
#pragma once

#include "checker.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace quvexa_py {

struct BatchOptions {
    quvexa_language language = QUVEXA_CHINESE;
    std::uint32_t today = 0;
    std::uint32_t ageOn = 0;
    bool duplicates = true;
    int threads = 0;
    // Region categories: only the names the column uses (false), or every
    // name of the table, so that separately checked parts share them (true).
    bool allRegionNames = false;
};

// Checks values (see valuesToText) and returns a dict of arrays: verdict,
// doc_type, sex (int8 category codes; sex -1 for none), province, city,
// county (int32 codes) with province_names, city_names, county_names (the
// name ids of the codes), number and notes (objects: str or None),
// birth_date (int64 nanoseconds since the epoch, NaT's value for none),
// age and duplicate_of (int64, -1 for none), and the counts
// repeated_persons and duplicate_rows.
pybind11::dict checkValues(const Checker &checker, const pybind11::array &values, const pybind11::tuple &missing,
                           const BatchOptions &options);

// yyyymmdd as nanoseconds since 1970-01-01, or NaT's value for 0.
std::int64_t dateNanoseconds(std::uint32_t yyyymmdd);

} // namespace quvexa_py
