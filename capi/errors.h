#pragma once
// How the C functions report: a status and a line of text in the caller's
// quvexa_error, and no exception ever leaving the library.

#include "quvexa/quvexa.h"

#include <QString>

#include <exception>
#include <new>
#include <string_view>

namespace capi {

// Sets *error (when given); returns status.
quvexa_status fail(quvexa_error *error, quvexa_status status, std::string_view message);
quvexa_status fail(quvexa_error *error, quvexa_status status, const QString &message);
inline quvexa_status fail(quvexa_error *error, quvexa_status status, const char *message)
{
    return fail(error, status, std::string_view(message));
}
// Clears *error to QUVEXA_OK.
void succeed(quvexa_error *error);

// Copies text into buffer of size bytes, NUL-terminated, cut at a UTF-8
// character boundary. Returns text's length.
std::size_t copyText(std::string_view text, char *buffer, std::size_t size);

// Runs body, turning whatever it throws into a status.
template <typename Body> quvexa_status guarded(quvexa_error *error, Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return fail(error, QUVEXA_ERROR_MEMORY, "out of memory");
    } catch (const std::exception &e) {
        return fail(error, QUVEXA_ERROR_INTERNAL, e.what());
    } catch (...) {
        return fail(error, QUVEXA_ERROR_INTERNAL, "internal error");
    }
}

} // namespace capi
