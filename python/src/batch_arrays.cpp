/*
 * Runs one batch check over an array of values and returns the library's per-row results as numpy
 * arrays keyed by column name. checkValues turns the values into one text buffer and runs the
 * check with the GIL released. It then walks the returned rows for the fixed-width columns, once
 * per region column through regionCodes, and once more for the number and notes strings, where
 * notesText reuses one growing buffer. BatchPtr frees the batch when checkValues returns or
 * throws, so every read of the rows must finish before then.
 */
#include "batch_arrays.h"

#include "errors.h"
#include "value_text.h"

#include "identity/numbercore.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace py = pybind11;

namespace quvexa_py {

namespace {

struct FreeBatch {
    void operator()(quvexa_batch *batch) const { quvexa_batch_free(batch); }
};
using BatchPtr = std::unique_ptr<quvexa_batch, FreeBatch>;

// A region column's codes: the name id itself less one (every name), or
// the rank of the id among those the column uses; -1 for none. Returns
// the name ids of the codes in order.
py::array_t<std::uint32_t> regionCodes(const quvexa_row *rows, std::size_t count, std::uint32_t quvexa_row::*field,
                                       std::uint32_t nameCount, bool allNames, std::int32_t *codes)
{
    // Id 0 is never ranked, so rows with id 0 or with an id at or past nameCount get -1. Example
    // with nameCount 6 and rows using ids 4, 2, 4, 0: the ranks are 2→0 and 4→1, the codes 1, 0,
    // 1, -1, and the returned ids [2, 4]. With allNames the codes would be 3, 1, 3, -1 and the ids
    // 1 to 5.
    std::vector<std::int32_t> rank(nameCount, -1);
    if (allNames) {
        for (std::uint32_t id = 1; id < nameCount; ++id)
            rank[id] = static_cast<std::int32_t>(id - 1);
    } else {
        // This pass only marks used ids with 0. The next loop hands out ranks in increasing id
        // order, not in order of first use, so the codes do not depend on how the rows are
        // ordered.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t id = rows[i].*field;
            if (id > 0 && id < nameCount)
                rank[id] = 0;
        }
        std::int32_t next = 0;
        for (std::uint32_t id = 1; id < nameCount; ++id)
            if (rank[id] == 0)
                rank[id] = next++;
    }
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 1; id < nameCount; ++id)
        if (rank[id] >= 0)
            ids.push_back(id);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = rows[i].*field;
        codes[i] = id < nameCount ? rank[id] : -1;
    }
    py::array_t<std::uint32_t> result(static_cast<py::ssize_t>(ids.size()));
    std::copy(ids.begin(), ids.end(), result.mutable_data());
    return result;
}

py::object notesText(const quvexa_batch *batch, std::size_t index, quvexa_language language, std::string &buffer)
{
    // A returned length at or past the buffer size means the text did not fit, so the buffer grows
    // to that length plus one and the call is repeated. The buffer never shrinks, so later rows
    // reuse the larger size.
    std::size_t needed = quvexa_batch_notes_text(batch, index, language, buffer.data(), buffer.size());
    if (needed >= buffer.size()) {
        buffer.resize(needed + 1);
        needed = quvexa_batch_notes_text(batch, index, language, buffer.data(), buffer.size());
    }
    // Invalid UTF-8 becomes replacement characters. A null result from the decoder becomes an
    // empty object, which checkValues rethrows as the pending error.
    return py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(buffer.data(), static_cast<Py_ssize_t>(needed), "replace"));
}

} // namespace

std::int64_t dateNanoseconds(std::uint32_t yyyymmdd)
{
    // Zero means no date and maps to the int64 minimum, which pandas reads as NaT. Other values
    // are split by division, so 19900315 gives 1990, 3, 15.
    if (yyyymmdd == 0)
        return std::numeric_limits<std::int64_t>::min();
    const std::int64_t days = identity::core::daysFromCivil(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return days * 86400LL * 1000000000LL;
}

py::dict checkValues(const Checker &checker, const py::array &values, const py::tuple &missing,
                     const BatchOptions &options)
{
    const TextBuffer text = valuesToText(values, missing);
    // The offsets have one more entry than there are values, so the count is their size less one.
    const std::size_t count = text.offsets.size() - 1;

    quvexa_check_options checkOptions;
    quvexa_check_options_init(&checkOptions);
    checkOptions.today = options.today;
    checkOptions.age_on = options.ageOn;
    checkOptions.duplicates = options.duplicates ? 1 : 0;
    checkOptions.threads = options.threads;

    quvexa_error error{};
    BatchPtr batch;
    {
        // No Python object may be touched while the GIL is released, so all the arrays are built
        // after the check returns.
        py::gil_scoped_release unlocked;
        batch.reset(
            quvexa_check_buffer(checker.get(), text.data.data(), text.offsets.data(), count, &checkOptions, &error));
    }
    if (!batch)
        raise(error);
    // Every loop below indexes rows by value position, so any other row count would break that
    // mapping.
    if (quvexa_batch_size(batch.get()) != count)
        raise(QUVEXA_ERROR_INTERNAL, "the batch does not hold a row for every value");
    const quvexa_row *rows = quvexa_batch_rows(batch.get());

    const auto n = static_cast<py::ssize_t>(count);
    py::array_t<std::int8_t> verdict(n), docType(n), sex(n);
    py::array_t<std::int32_t> province(n), city(n), county(n);
    py::array_t<std::int64_t> birth(n), age(n), duplicateOf(n);
    const std::vector<py::ssize_t> shape{n};
    py::array number(py::dtype("O"), shape), notes(py::dtype("O"), shape);
    {
        auto *v = verdict.mutable_data(), *d = docType.mutable_data(), *s = sex.mutable_data();
        auto *b = birth.mutable_data(), *a = age.mutable_data(), *dup = duplicateOf.mutable_data();
        for (std::size_t i = 0; i < count; ++i) {
            const quvexa_row &row = rows[i];
            v[i] = static_cast<std::int8_t>(row.verdict);
            d[i] = static_cast<std::int8_t>(row.doc_type);
            s[i] = static_cast<std::int8_t>(row.sex == QUVEXA_MALE ? 0 : row.sex == QUVEXA_FEMALE ? 1 : -1);
            b[i] = dateNanoseconds(row.birth_date);
            a[i] = row.age;
            dup[i] = row.duplicate_of;
        }
    }
    // Each regionCodes call writes its codes into the matching int32 array and returns the name
    // ids those codes stand for.
    const std::uint32_t nameCount = quvexa_name_count(checker.get());
    py::dict columns;
    columns["province_names"] = regionCodes(rows, count, &quvexa_row::province_name, nameCount, options.allRegionNames,
                                            province.mutable_data());
    columns["city_names"] =
        regionCodes(rows, count, &quvexa_row::city_name, nameCount, options.allRegionNames, city.mutable_data());
    columns["county_names"] =
        regionCodes(rows, count, &quvexa_row::county_name, nameCount, options.allRegionNames, county.mutable_data());

    // None everywhere first (a new object array may hold null pointers,
    // which not all of pandas reads as None); rows with a number or notes
    // get a str.
    auto **numbers = static_cast<PyObject **>(number.mutable_data());
    auto **noteTexts = static_cast<PyObject **>(notes.mutable_data());
    for (std::size_t i = 0; i < count; ++i) {
        Py_XSETREF(numbers[i], Py_NewRef(Py_None));
        Py_XSETREF(noteTexts[i], Py_NewRef(Py_None));
    }
    std::string buffer(256, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        const quvexa_row &row = rows[i];
        if (row.number[0] != '\0') {
            // The number is 18 ASCII characters. A string made with maximum character 127 stores
            // one byte per character, so the raw bytes can be copied straight in. A row whose
            // first byte is zero keeps None.
            PyObject *s = PyUnicode_New(18, 127);
            if (!s)
                throw py::error_already_set();
            std::memcpy(PyUnicode_DATA(s), row.number, 18);
            // Py_SETREF drops the None set above, and the array takes ownership of the new string.
            Py_SETREF(numbers[i], s);
        }
        if (row.has_notes) {
            py::object t = notesText(batch.get(), i, options.language, buffer);
            if (!t)
                throw py::error_already_set();
            Py_SETREF(noteTexts[i], t.release().ptr());
        }
    }

    columns["verdict"] = verdict;
    columns["doc_type"] = docType;
    columns["sex"] = sex;
    columns["province"] = province;
    columns["city"] = city;
    columns["county"] = county;
    columns["birth_date"] = birth;
    columns["age"] = age;
    columns["duplicate_of"] = duplicateOf;
    columns["number"] = number;
    columns["notes"] = notes;
    // These two counts describe the whole batch, not single rows.
    columns["repeated_persons"] = quvexa_batch_repeated_persons(batch.get());
    columns["duplicate_rows"] = quvexa_batch_duplicate_rows(batch.get());
    return columns;
}

} // namespace quvexa_py
