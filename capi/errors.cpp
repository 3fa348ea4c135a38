/*
 * Implements the error reporting that the C functions share. fail writes a status and a message
 * into the caller's quvexa_error, when one is given, and returns that status. succeed clears it,
 * and copyText bounds every string written into a caller's fixed buffer.
 */
#include "errors.h"

#include <cstring>

namespace capi {

std::size_t copyText(std::string_view text, char *buffer, std::size_t size)
{
    if (buffer && size > 0) {
        // For example, 10 bytes of text into a 4-byte buffer gives n of 3. If text[3] is a
        // continuation byte (10xxxxxx), n moves back to that character's lead byte, so a character
        // that straddles the cut is dropped whole.
        std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
        // Not in the middle of a character: back to its lead byte.
        if (n < text.size())
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                --n;
        if (n > 0)
            std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

quvexa_status fail(quvexa_error *error, quvexa_status status, std::string_view message)
{
    if (error) {
        error->status = status;
        copyText(message, error->message, sizeof error->message);
    }
    return status;
}

quvexa_status fail(quvexa_error *error, quvexa_status status, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    return fail(error, status, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void succeed(quvexa_error *error)
{
    if (error) {
        error->status = QUVEXA_OK;
        error->message[0] = '\0';
    }
}

} // namespace capi
