/*
 * Runs a whole-file check through the C library and returns its summary as a dict. checkFile
 * copies the options dict into the library's option struct and releases the GIL for
 * quvexa_check_file. It passes reportProgress as the progress hook, with a ProgressContext that
 * carries the Python callback in and any Python-side failure out. A stored Python exception is
 * raised ahead of the library's own status.
 */
#include "file_check.h"

#include "errors.h"

#include <cstring>
#include <optional>
#include <vector>

namespace py = pybind11;

namespace quvexa_py {

namespace {

// This lives on checkFile's stack for the whole library call. reportProgress writes the failure,
// and checkFile reads it afterwards.
struct ProgressContext {
    py::object callback;
    // What stopped the run from Python's side: Ctrl-C, or the callback's
    // own exception; raised again once the library has returned.
    std::optional<py::error_already_set> failure;
};

int reportProgress(const quvexa_progress *progress, void *user)
{
    auto *context = static_cast<ProgressContext *>(user);
    // The library calls this while checkFile has the GIL released, so the GIL must be taken back
    // before any Python object is touched.
    py::gil_scoped_acquire locked;
    // The default-constructed error_already_set fetches the pending signal's error, and returning
    // 1 stops the run.
    if (PyErr_CheckSignals() != 0) {
        context->failure.emplace();
        return 1;
    }
    if (context->callback.is_none())
        return 0;
    try {
        py::dict report;
        report["bytes_done"] = progress->bytes_done;
        report["bytes_total"] = progress->bytes_total;
        report["rows"] = progress->rows;
        const py::object answer = context->callback(report);
        // A truthy answer cancels the run. A failed truth test is stored like any exception from
        // the callback.
        const int cancel = PyObject_IsTrue(answer.ptr());
        if (cancel < 0)
            throw py::error_already_set();
        return cancel;
    } catch (py::error_already_set &e) {
        context->failure.emplace(std::move(e));
        return 1;
    }
}

// A key that is absent or None leaves the field as quvexa_file_options_init set it. Any other
// value is converted through long long.
template <typename T> void take(const py::dict &options, const char *key, T &field)
{
    if (options.contains(key) && !options[key].is_none())
        field = static_cast<T>(options[key].cast<long long>());
}

py::list counts(const std::int64_t *values, std::size_t count)
{
    py::list list;
    for (std::size_t i = 0; i < count; ++i)
        list.append(values[i]);
    return list;
}

// strnlen bounds the read by the array size, so a field filled to the end without a terminator
// still reads correctly.
std::string fixedText(const char *text, std::size_t size) { return std::string(text, strnlen(text, size)); }

} // namespace

py::dict checkFile(const Checker &checker, const std::string &input, const std::optional<std::string> &output,
                   const py::dict &options, const py::object &progress)
{
    quvexa_file_options fileOptions;
    quvexa_file_options_init(&fileOptions);
    // Reserved ahead, so the pointers into it do not move.
    std::vector<std::string> texts;
    // Only six text options are taken below, fewer than the eight reserved.
    texts.reserve(8);
    auto text = [&](const char *key) -> const char * {
        if (!options.contains(key) || options[key].is_none())
            return nullptr;
        texts.push_back(options[key].cast<std::string>());
        return texts.back().c_str();
    };
    take(options, "language", fileOptions.language);
    take(options, "format", fileOptions.format);
    take(options, "threads", fileOptions.threads);
    take(options, "today", fileOptions.today);
    take(options, "age_on", fileOptions.age_on);
    take(options, "summary_only", fileOptions.summary_only);
    take(options, "only_problems", fileOptions.only_problems);
    take(options, "duplicates", fileOptions.duplicates);
    take(options, "cross_check", fileOptions.cross_check);
    take(options, "header_row", fileOptions.header_row);
    fileOptions.column = text("column");
    fileOptions.sheet = text("sheet");
    fileOptions.sex_column = text("sex_column");
    fileOptions.birth_column = text("birth_column");
    fileOptions.input_encoding = text("input_encoding");
    fileOptions.output_encoding = text("output_encoding");

    ProgressContext context{progress, std::nullopt};
    quvexa_summary summary{};
    quvexa_error error{};
    quvexa_status status;
    {
        py::gil_scoped_release unlocked;
        status = quvexa_check_file(checker.get(), input.c_str(), output ? output->c_str() : nullptr, &fileOptions,
                                   reportProgress, &context, &summary, &error);
    }
    // This is checked before the status, so Ctrl-C or the callback's exception reaches the caller
    // instead of the library's error for the cancelled run.
    if (context.failure) {
        context.failure->restore();
        throw py::error_already_set();
    }
    if (status != QUVEXA_OK)
        raise(error);

    py::dict result;
    result["rows"] = summary.rows;
    result["total_rows"] = summary.total_rows;
    result["verdicts"] = counts(summary.verdicts, QUVEXA_VERDICT_COUNT);
    result["doc_types"] = counts(summary.doc_types, QUVEXA_DOC_TYPE_COUNT);
    result["duplicate_rows"] = summary.duplicate_rows;
    result["repeated_persons"] = summary.repeated_persons;
    result["cross_mismatches"] = summary.cross_mismatches;
    result["unreadable_values"] = summary.unreadable_values;
    result["problem_rows"] = summary.problem_rows;
    result["sheet"] = fixedText(summary.sheet, sizeof summary.sheet);
    result["column"] = summary.column;
    result["heading"] = fixedText(summary.heading, sizeof summary.heading);
    result["header_row"] = summary.header_row;
    return result;
}

} // namespace quvexa_py
