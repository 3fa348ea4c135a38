#include "errors.h"

#include <cstring>

namespace py = pybind11;

namespace quvexa_py {

void raise(const quvexa_error &error)
{
    // The message array is filled by the library; a failed call that left
    // it empty still says which failure it was.
    const std::size_t length = strnlen(error.message, sizeof error.message);
    raise(error.status, length ? std::string(error.message, length).c_str() : "libquvexa failed");
}

void raise(quvexa_status status, const char *message)
{
    // The classes live in Python (quvexa/_errors.py), where they can derive
    // from the built-in exceptions a caller already catches.
    py::object errors = py::module_::import("quvexa._errors");
    py::object cls = errors.attr("error_class")(static_cast<int>(status));
    PyErr_SetObject(cls.ptr(), py::str(message).ptr());
    throw py::error_already_set();
}

} // namespace quvexa_py
