// Turns the C library's failures into the package's Python exceptions.
#pragma once

#include <quvexa/quvexa.h>

#include <pybind11/pybind11.h>

namespace quvexa_py {

// Raises the exception of error.status (quvexa._errors), with the library's
// message. Never returns.
[[noreturn]] void raise(const quvexa_error &error);

// The same for a status without a message of the library's (a failure the
// binding itself finds).
[[noreturn]] void raise(quvexa_status status, const char *message);

} // namespace quvexa_py
