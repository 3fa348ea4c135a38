/*
 * Converts text in both directions by calling each Win32 converter twice: first without a buffer
 * to learn the length, then into a string of exactly that size.
 */
#pragma once
// UTF-8 to Windows' UTF-16 and back, without Qt: the helper links none.

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win {

inline std::wstring toWide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // A count of zero means the call failed, and the result is then empty; invalid bytes are
    // replaced, not refused, since no error flag is passed.
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), count);
    return out;
}

inline std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
    if (count > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), count, nullptr,
                            nullptr);
    return out;
}

} // namespace platform::win
