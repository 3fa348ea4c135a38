// The extension module quvexa._quvexa: the C library's calls as the Python
// package needs them. The package's public functions are in Python.
#include "batch_arrays.h"
#include "checker.h"
#include "errors.h"
#include "file_check.h"

#include <quvexa/quvexa.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <string>

namespace py = pybind11;
using quvexa_py::Checker;

namespace {

quvexa_language language(int value)
{
    if (value != QUVEXA_CHINESE && value != QUVEXA_ENGLISH)
        throw py::value_error("unknown language");
    return static_cast<quvexa_language>(value);
}

py::list words(const char *(*word)(int, quvexa_language), int count, int lang)
{
    py::list list;
    for (int i = 0; i < count; ++i)
        list.append(py::str(word(i, language(lang))));
    return list;
}

py::dict noteItem(const quvexa_note &note)
{
    py::dict item;
    item["code"] = static_cast<int>(note.code);
    item["character"] = note.character ? std::string(1, note.character) : std::string();
    item["count"] = static_cast<int>(note.count);
    item["nationality"] = std::string(note.nationality, strnlen(note.nationality, sizeof note.nationality));
    item["province"] = static_cast<int>(note.province);
    item["region"] = note.region;
    item["date"] = note.date;
    item["text"] = std::string(note.text, strnlen(note.text, sizeof note.text));
    return item;
}

// One text's full result, with the names and notes text in lang.
py::dict checkOne(const Checker &checker, const std::string &text, int lang, std::uint32_t today, std::uint32_t ageOn)
{
    quvexa_check_options options;
    quvexa_check_options_init(&options);
    options.today = today;
    options.age_on = ageOn;
    quvexa_result result{};
    quvexa_error error{};
    if (quvexa_check(checker.get(), text.data(), text.size(), &options, &result, &error) != QUVEXA_OK)
        quvexa_py::raise(error);

    py::dict out;
    out["verdict"] = static_cast<int>(result.verdict);
    out["doc_type"] = static_cast<int>(result.doc_type);
    out["valid"] = result.valid != 0;
    out["number"] = std::string(result.number, strnlen(result.number, sizeof result.number));
    out["province_code"] = result.province_code;
    out["city_code"] = result.city_code;
    out["county_code"] = result.county_code;
    out["province"] = std::string(quvexa_name(checker.get(), result.province_name));
    out["city"] = std::string(quvexa_name(checker.get(), result.city_name));
    out["county"] = std::string(quvexa_name(checker.get(), result.county_name));
    out["birth_date"] = result.birth_date;
    out["sex"] = static_cast<int>(result.sex);
    out["age"] = result.age;
    std::string notes(256, '\0');
    std::size_t needed = quvexa_notes_text(&result, language(lang), notes.data(), notes.size());
    if (needed >= notes.size()) {
        notes.resize(needed + 1);
        needed = quvexa_notes_text(&result, language(lang), notes.data(), notes.size());
    }
    notes.resize(needed);
    out["notes"] = notes;
    py::list items;
    for (std::uint32_t i = 0; i < result.note_count && i < QUVEXA_MAX_NOTES; ++i)
        items.append(noteItem(result.notes[i]));
    out["note_items"] = items;
    return out;
}

py::list names(const Checker &checker)
{
    const std::uint32_t count = quvexa_name_count(checker.get());
    py::list list;
    for (std::uint32_t id = 0; id < count; ++id)
        list.append(py::str(quvexa_name(checker.get(), id)));
    return list;
}

} // namespace

PYBIND11_MODULE(_quvexa, m)
{
    m.doc() = "libquvexa's calls for the quvexa package (use the package, not this module)";
    m.def(
        "version", [] { return std::string(quvexa_version()); }, "The loaded libquvexa's version.");

    m.def(
        "verdict_words",
        [](int lang) {
            return words(
                [](int v, quvexa_language l) { return quvexa_verdict_word(static_cast<quvexa_verdict>(v), l); },
                QUVEXA_VERDICT_COUNT, lang);
        },
        py::arg("lang"));
    m.def(
        "doc_type_words",
        [](int lang) {
            return words(
                [](int v, quvexa_language l) { return quvexa_doc_type_word(static_cast<quvexa_doc_type>(v), l); },
                QUVEXA_DOC_TYPE_COUNT, lang);
        },
        py::arg("lang"));
    m.def(
        "sex_words",
        [](int lang) {
            return words([](int v, quvexa_language l) { return quvexa_sex_word(static_cast<quvexa_sex>(v), l); }, 3,
                         lang);
        },
        py::arg("lang"));
    m.def(
        "note_words",
        [](int lang) {
            return words([](int v, quvexa_language l) { return quvexa_note_word(static_cast<quvexa_note_code>(v), l); },
                         QUVEXA_NOTE_CODE_COUNT, lang);
        },
        py::arg("lang"));

    m.def(
        "column_headers",
        [](int lang) {
            return words(
                [](int v, quvexa_language l) { return quvexa_column_header(static_cast<quvexa_column>(v), l); },
                QUVEXA_COLUMN_COUNT, lang);
        },
        py::arg("lang"));
    m.def(
        "duplicate_text",
        [](std::int64_t row, int lang) {
            const auto language = static_cast<quvexa_language>(lang);
            std::string text(quvexa_duplicate_text(row, language, nullptr, 0), '\0');
            quvexa_duplicate_text(row, language, text.data(), text.size() + 1);
            return text;
        },
        py::arg("row"), py::arg("lang"));

    py::class_<Checker>(m, "Checker")
        .def(py::init<const std::optional<std::string> &>(), py::arg("database") = py::none())
        .def_property_readonly("database", &Checker::path)
        .def("names", &names)
        .def("check", &checkOne, py::arg("text"), py::arg("lang"), py::arg("today"), py::arg("age_on"))
        .def(
            "check_values",
            [](const Checker &checker, const py::array &values, const py::tuple &missing, int lang, std::uint32_t today,
               std::uint32_t ageOn, bool duplicates, int threads, bool allRegionNames) {
                quvexa_py::BatchOptions options;
                options.language = language(lang);
                options.today = today;
                options.ageOn = ageOn;
                options.duplicates = duplicates;
                options.threads = threads;
                options.allRegionNames = allRegionNames;
                return quvexa_py::checkValues(checker, values, missing, options);
            },
            py::arg("values"), py::arg("missing"), py::arg("lang"), py::arg("today"), py::arg("age_on"),
            py::arg("duplicates"), py::arg("threads"), py::arg("all_region_names"))
        .def("check_file", &quvexa_py::checkFile, py::arg("input"), py::arg("output"), py::arg("options"),
             py::arg("progress"));
}
