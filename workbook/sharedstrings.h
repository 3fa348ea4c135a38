#pragma once
// The shared-string table of an .xlsx (xl/sharedStrings.xml), held whole in
// memory as one block of UTF-8 text, under the limits of ReadLimits. Rich
// text runs are joined; phonetic guides (<rPh>) are left out.

#include "workbook/ziparchive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

class SharedStrings {
public:
    // False with *error when the part is malformed or crosses a limit.
    bool read(const ZipArchive &archive, UnpackBudget &budget, std::string_view part, std::string *error);

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_ends.size()); }
    // index < size(). The view stays valid while the table lives.
    std::string_view at(std::uint32_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_text).substr(begin, m_ends[index] - begin);
    }

private:
    std::string m_text;
    std::vector<std::uint64_t> m_ends;
    friend class SharedStringsHandler;
};

// Replaces the _xHHHH_ escapes of the package format (a control character
// such as _x000D_, or _x005F_ for an underscore) in text[from, end) by the
// character, in place.
void decodeEscapes(std::string &text, std::size_t from);

// The other way, for a text a workbook is to hold (valid UTF-8): a
// character XML 1.0 does not allow and that the writer would put in raw
// (NUL, U+FFFE, U+FFFF) as its escape, and the underscore of a text that
// reads as an escape (_x0041_) as _x005F_, so that a reader gives the text
// back as it was. The other control characters the writer escapes itself.
void appendEscaped(std::string &out, std::string_view text);

} // namespace workbook
