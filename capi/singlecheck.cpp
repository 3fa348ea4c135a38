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

quvexa_status quvexa_check_verdict(const quvexa_checker *checker, const char *text, size_t length, uint32_t today,
                                   quvexa_verdict *verdict, quvexa_doc_type *docType, char *number, quvexa_error *error)
{
    return capi::guarded(error, [&] {
        if (!checker || (!text && length != 0 && length != static_cast<size_t>(-1)))
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check_verdict: a checker and a text are needed");
        if (today != 0 && !capi::calendarDay(today))
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "today is not a calendar day (yyyymmdd)");
        if (length == static_cast<size_t>(-1))
            length = text ? std::strlen(text) : 0;
        // Kept by the thread: a fresh cell is cleared on every call, which
        // costs a filter over millions of rows as much as the judging.
        thread_local listcheck::CheckedCell cell;
        checker->cells->judge(std::string_view(text ? text : "", length), capi::dayOrToday(today), &cell);
        if (verdict)
            *verdict = static_cast<quvexa_verdict>(cell.outcome);
        if (docType)
            *docType = static_cast<quvexa_doc_type>(cell.type);
        if (number) {
            const std::string_view n = cell.number();
            std::memcpy(number, n.data(), n.size());
            number[n.size()] = '\0';
        }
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
