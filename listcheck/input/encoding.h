#pragma once
// The two encodings a list comes in: their names, the validity of UTF-8 and
// of GB 18030 byte by byte, and conversion to and from UTF-8. The checker
// reads UTF-8 only; GB 18030 input is converted chunk by chunk.

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <vector>

namespace listcheck {

enum class Encoding { Utf8, Gb18030 };

// Every name --encoding accepts, in the library and on the command line.
// GBK, GB 2312 and code page 936 are read as GB 18030, which contains them.
struct EncodingName {
    const char *name;
    Encoding encoding;
};
inline constexpr std::array<EncodingName, 7> kEncodingNames = {{{"utf-8", Encoding::Utf8},
                                                                {"utf8", Encoding::Utf8},
                                                                {"gb18030", Encoding::Gb18030},
                                                                {"gb-18030", Encoding::Gb18030},
                                                                {"gbk", Encoding::Gb18030},
                                                                {"gb2312", Encoding::Gb18030},
                                                                {"cp936", Encoding::Gb18030}}};

// One of kEncodingNames, in any case. False for anything else.
bool parseEncoding(QByteArrayView name, Encoding *encoding);

// Length of the GB 18030 sequence whose lead byte (>= 0x80) is at p: 2 or
// 4 when it is valid, 0 when it is not, -1 when end cuts it off first.
int gb18030Sequence(const unsigned char *p, const unsigned char *end);

// Whether text is valid UTF-8, or (when it is not the whole input) valid
// but for a sequence its end cuts off.
bool validUtf8Prefix(QByteArrayView text, bool whole);

// The same for GB 18030: one-byte ASCII, two-byte 81-FE 40-7E/80-FE and
// four-byte 81-FE 30-39 81-FE 30-39 sequences.
bool validGb18030Prefix(QByteArrayView text, bool whole);

// Lines (1-based) of text holding a byte sequence that is not GB 18030, in
// order, each once, appended to *lines.
void findUndecodableGb18030(QByteArrayView text, std::vector<qint64> *lines);

// text converted to UTF-8 from encoding (UTF-8 is returned as it is). Each
// byte of a GB 18030 sequence that does not decode becomes the byte 0xFF,
// which is not UTF-8: the checker then reads it as UTF-8 input's own
// undecodable bytes (and writes U+FFFD). ASCII bytes are never taken into
// a bad sequence, so the rows, quotes and line ends are where the raw
// bytes have them.
QByteArray toUtf8(QByteArrayView text, Encoding encoding);
// UTF-8 text converted to encoding (UTF-8 is returned as it is).
QByteArray fromUtf8(QByteArrayView utf8, Encoding encoding);

} // namespace listcheck
