// The values given to check_many as the UTF-8 texts the library checks, in
// one buffer with offsets, as quvexa_check_buffer takes them.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quvexa_py {

struct TextBuffer {
    std::string data;
    std::vector<std::uint64_t> offsets; // values + 1 of them
};

// values: a one-dimensional contiguous array of objects, integers, floats,
// booleans, str ('U') or bytes ('S'). missing holds the objects that stand
// for a blank besides None and NaN (pandas' NA and NaT). Needs the GIL.
TextBuffer valuesToText(const pybind11::array &values, const pybind11::tuple &missing);

// A number as the text a spreadsheet shows of it, which is how quvexa-check
// reads a workbook's number cell: a whole number of 17 digits and less as
// its digits, one of 18 digits with the 15 significant digits the
// spreadsheet kept ("1.10105194912310E+17", spreadsheet-damaged), anything
// else as Python writes the float.
void appendFloat(std::string &out, double value);

} // namespace quvexa_py
