#include "checker.h"

#include "errors.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace quvexa_py {

Checker::Checker(const std::optional<std::string> &path) : m_path(path.value_or(std::string()))
{
    quvexa_error error{};
    quvexa_checker *opened = nullptr;
    {
        // Reading an Access file takes a while; other threads may run.
        py::gil_scoped_release unlocked;
        opened = quvexa_open(path ? path->c_str() : nullptr, &error);
    }
    if (!opened)
        raise(error);
    m_checker.reset(opened);
}

} // namespace quvexa_py
