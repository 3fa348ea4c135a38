#pragma once
// Stored text compared with a key without converting it: converting every
// row's code costs far more than the whole scan.

namespace region::jetguard {

using uchar = unsigned char;

// Jet 4 text is UCS-2 LE, or, when it starts with 0xFF 0xFE, "compressed":
// one byte per character, a 0x00 toggling between one- and two-byte runs.
// key is the key in UTF-16.
bool jet4TextEquals(const uchar *data, int size, const char16_t *key, int keyLength);
// The same with letters compared case-folded, as Access compares object names.
bool jet4TextEqualsIgnoringCase(const uchar *data, int size, const char16_t *key, int keyLength);

} // namespace region::jetguard
