#include "value_text.h"

#include <Python.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace py = pybind11;

namespace quvexa_py {

namespace {

void appendDecimal(std::string &out, long long value)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", value);
    out.append(digits, static_cast<std::size_t>(n));
}

void appendDecimal(std::string &out, unsigned long long value)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%llu", value);
    out.append(digits, static_cast<std::size_t>(n));
}

void appendCodePoint(std::string &out, std::uint32_t c)
{
    // A lone surrogate or a value past Unicode has no UTF-8 form: U+FFFD.
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// str(obj) as UTF-8; a str with lone surrogates has them replaced.
void appendStr(std::string &out, PyObject *text)
{
    Py_ssize_t n = 0;
    if (const char *s = PyUnicode_AsUTF8AndSize(text, &n)) {
        out.append(s, static_cast<std::size_t>(n));
        return;
    }
    PyErr_Clear();
    py::object bytes = py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text, "utf-8", "replace"));
    if (!bytes)
        throw py::error_already_set();
    out.append(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

void appendObjectText(std::string &out, PyObject *object)
{
    py::object text = py::reinterpret_steal<py::object>(PyObject_Str(object));
    if (!text)
        throw py::error_already_set();
    appendStr(out, text.ptr());
}

void appendLong(std::string &out, PyObject *number)
{
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow)
        appendObjectText(out, number);
    else
        appendDecimal(out, value);
}

bool isMissing(PyObject *object, const py::tuple &missing)
{
    for (const py::handle m : missing)
        if (m.ptr() == object)
            return true;
    return false;
}

void appendObject(std::string &out, PyObject *object, const py::tuple &missing, PyObject *numpyFloating)
{
    if (object == Py_None)
        return;
    if (PyUnicode_Check(object)) {
        appendStr(out, object);
    } else if (PyFloat_Check(object)) {
        const double value = PyFloat_AS_DOUBLE(object);
        if (!std::isnan(value))
            appendFloat(out, value);
    } else if (PyBool_Check(object)) {
        appendObjectText(out, object);
    } else if (PyLong_Check(object)) {
        appendLong(out, object);
    } else if (PyBytes_Check(object)) {
        out.append(PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
    } else if (isMissing(object, missing)) {
        return;
    } else if (numpyFloating && PyObject_IsInstance(object, numpyFloating) == 1) {
        // numpy's float32 and float16 are no Python floats.
        const double value = PyFloat_AsDouble(object);
        if (value == -1.0 && PyErr_Occurred())
            throw py::error_already_set();
        if (!std::isnan(value))
            appendFloat(out, value);
    } else if (PyIndex_Check(object)) {
        // numpy's integers.
        py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(object));
        if (!number)
            throw py::error_already_set();
        appendLong(out, number.ptr());
    } else {
        appendObjectText(out, object);
    }
}

template <typename T, typename Append>
void appendEach(TextBuffer &buffer, const char *data, std::size_t count, Append append)
{
    for (std::size_t i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, data + i * sizeof(T), sizeof(T));
        append(buffer.data, value);
        buffer.offsets.push_back(buffer.data.size());
    }
}

} // namespace

void appendFloat(std::string &out, double value)
{
    char text[40];
    if (value == std::floor(value) && std::fabs(value) < 1e17) {
        const int n = std::snprintf(text, sizeof text, "%.0f", value);
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    if (value == std::floor(value) && value >= 1e17 && value < 1e18) {
        const int n = std::snprintf(text, sizeof text, "%.14E", value);
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    char *repr = PyOS_double_to_string(value, 'r', 0, 0, nullptr);
    if (!repr)
        throw py::error_already_set();
    out.append(repr);
    PyMem_Free(repr);
}

TextBuffer valuesToText(const py::array &values, const py::tuple &missing)
{
    if (values.ndim() != 1)
        throw py::value_error("the values must be one-dimensional");
    const auto count = static_cast<std::size_t>(values.shape(0));
    const auto itemsize = static_cast<std::size_t>(values.itemsize());
    if (count > 1 && static_cast<std::size_t>(values.strides(0)) != itemsize)
        throw py::value_error("the values must be contiguous");

    TextBuffer buffer;
    buffer.offsets.reserve(count + 1);
    buffer.offsets.push_back(0);
    buffer.data.reserve(count * 19);
    const char *data = static_cast<const char *>(values.data());
    const char kind = values.dtype().kind();

    if (kind == 'O') {
        py::object floating = py::module_::import("numpy").attr("floating");
        auto *const *objects = reinterpret_cast<PyObject *const *>(data);
        for (std::size_t i = 0; i < count; ++i) {
            appendObject(buffer.data, objects[i], missing, floating.ptr());
            buffer.offsets.push_back(buffer.data.size());
        }
    } else if (kind == 'i' && itemsize == 8) {
        appendEach<std::int64_t>(buffer, data, count, [](std::string &out, std::int64_t v) {
            appendDecimal(out, static_cast<long long>(v));
        });
    } else if (kind == 'i' && itemsize == 4) {
        appendEach<std::int32_t>(buffer, data, count, [](std::string &out, std::int32_t v) {
            appendDecimal(out, static_cast<long long>(v));
        });
    } else if (kind == 'u' && itemsize == 8) {
        appendEach<std::uint64_t>(buffer, data, count, [](std::string &out, std::uint64_t v) {
            appendDecimal(out, static_cast<unsigned long long>(v));
        });
    } else if (kind == 'u' && itemsize == 4) {
        appendEach<std::uint32_t>(buffer, data, count, [](std::string &out, std::uint32_t v) {
            appendDecimal(out, static_cast<unsigned long long>(v));
        });
    } else if (kind == 'f' && itemsize == 8) {
        appendEach<double>(buffer, data, count, [](std::string &out, double v) {
            if (!std::isnan(v))
                appendFloat(out, v);
        });
    } else if (kind == 'f' && itemsize == 4) {
        appendEach<float>(buffer, data, count, [](std::string &out, float v) {
            if (!std::isnan(v))
                appendFloat(out, static_cast<double>(v));
        });
    } else if (kind == 'U') {
        const std::size_t width = itemsize / 4;
        for (std::size_t i = 0; i < count; ++i) {
            const char *item = data + i * itemsize;
            std::size_t length = width;
            // numpy pads a shorter text with NULs.
            for (; length > 0; --length) {
                std::uint32_t c;
                std::memcpy(&c, item + (length - 1) * 4, 4);
                if (c != 0)
                    break;
            }
            for (std::size_t k = 0; k < length; ++k) {
                std::uint32_t c;
                std::memcpy(&c, item + k * 4, 4);
                appendCodePoint(buffer.data, c);
            }
            buffer.offsets.push_back(buffer.data.size());
        }
    } else if (kind == 'S') {
        for (std::size_t i = 0; i < count; ++i) {
            const char *item = data + i * itemsize;
            buffer.data.append(item, strnlen(item, itemsize));
            buffer.offsets.push_back(buffer.data.size());
        }
    } else {
        throw py::type_error("values of this dtype are not supported; convert them to object first");
    }
    return buffer;
}

} // namespace quvexa_py
