// check_file: a whole list checked by the library as quvexa-check does.
#pragma once

#include "checker.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace quvexa_py {

// options: quvexa_file_options' field names with Python values (ints, and
// str or None for the texts); fields left out keep the library's defaults.
// progress: None or a callable taking a dict (bytes_done, bytes_total,
// rows) and returning true to cancel. The GIL is released while the list
// is read; it is taken for each progress report, which also looks for
// Ctrl-C. Returns quvexa_summary as a dict.
pybind11::dict checkFile(const Checker &checker, const std::string &input, const std::optional<std::string> &output,
                         const pybind11::dict &options, const pybind11::object &progress);

} // namespace quvexa_py
