// One text at a time, and the options every check takes.
#include "checker.h"
#include "errors.h"
#include "results.h"

#include <cstring>

extern "C" {

void quvexa_check_options_init(quvexa_check_options *options)
{
    if (!options)
        return;
    std::memset(options, 0, sizeof *options);
    options->struct_size = sizeof *options;
    options->duplicates = 1;
}

quvexa_status quvexa_check(const quvexa_checker *checker, const char *text, size_t length,
                           const quvexa_check_options *options, quvexa_result *result, quvexa_error *error)
{
    return capi::guarded(error, [&] {
        quvexa_check_options o{sizeof o, 0, 0, 1, 0};
        if (!checker || !result || (!text && length != 0 && length != static_cast<size_t>(-1)))
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check: a checker, a text and a result are needed");
        if (options && !capi::readCheckOptions(*options, &o, error))
            return error ? error->status : QUVEXA_ERROR_ARGUMENT;
        if (length == static_cast<size_t>(-1))
            length = text ? std::strlen(text) : 0;
        listcheck::CheckedCell cell;
        checker->cells->check(std::string_view(text ? text : "", length), capi::dayOrToday(o.today),
                              capi::dayOrToday(o.age_on != 0 ? o.age_on : o.today), &cell);
        quvexa_row row;
        capi::fillRow(*checker, cell, &row);
        const std::uint32_t n = capi::noteItems(cell, result->notes);
        capi::fillResult(row, result->notes, n, result);
        capi::succeed(error);
        return QUVEXA_OK;
    });
}

size_t quvexa_notes_text(const quvexa_result *result, quvexa_language language, char *buffer, size_t size)
{
    if (!result)
        return capi::copyText({}, buffer, size);
    try {
        return capi::notesText(result->notes, result->note_count, language, buffer, size);
    } catch (...) {
        return capi::copyText({}, buffer, size);
    }
}

} // extern "C"
