#pragma once
// UTF-8 on bytes, written once for every layer that reads or writes text: the
// length of a valid sequence, whether a text is valid, its characters, and its
// repair with U+FFFD. Plain C++ without Qt: the list check's row scan and the
// workbook writer's cells both call these.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Bytes in the UTF-8 sequence a lead byte (>= 0x80) starts; 0 when no
// sequence starts with it.
constexpr int utf8Length(unsigned char lead)
{
    return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Length of the valid UTF-8 sequence whose lead byte (>= 0x80) is at p, or
// 0 when it is not valid or end cuts it off. Overlong forms, surrogates and
// code points past U+10FFFF are not valid. Out of line on purpose: the scans
// that call it do so for the rare byte >= 0x80 only, and their loops stay
// tighter without it.
int utf8Sequence(const unsigned char *p, const unsigned char *end);

// Whether [p, end) is valid UTF-8 throughout.
bool validUtf8(const unsigned char *p, const unsigned char *end);

// The characters (code points) of s when it is valid UTF-8 throughout, in
// *count; false, and *count unwritten, when it is not.
bool countUtf8Characters(std::string_view s, std::size_t *count);

// Appends s with each byte that is not part of a UTF-8 sequence replaced by
// U+FFFD.
void appendValidUtf8(std::string &out, std::string_view s);

} // namespace text
