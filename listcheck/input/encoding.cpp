#include "listcheck/input/encoding.h"
#include "text/utf8.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace listcheck {
namespace {

const char *const kGb18030 = "GB18030";

const unsigned char *bytes(QByteArrayView text) { return reinterpret_cast<const unsigned char *>(text.data()); }

} // namespace

bool parseEncoding(QByteArrayView name, Encoding *encoding)
{
    const QByteArray lower = name.toByteArray().toLower();
    for (const EncodingName &known : kEncodingNames) {
        if (lower == known.name) {
            *encoding = known.encoding;
            return true;
        }
    }
    return false;
}

int gb18030Sequence(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    if (c == 0x80 || c == 0xFF)
        return 0;
    if (end - p < 2)
        return -1;
    const unsigned char c2 = p[1];
    if ((c2 >= 0x40 && c2 <= 0x7E) || (c2 >= 0x80 && c2 <= 0xFE))
        return 2;
    if (c2 < 0x30 || c2 > 0x39)
        return 0;
    if (end - p < 4)
        return -1;
    if (p[2] < 0x81 || p[2] > 0xFE || p[3] < 0x30 || p[3] > 0x39)
        return 0;
    return 4;
}

namespace {

// Whether text is valid in an encoding whose sequence(p, end) gives the length
// of the character a byte >= 0x80 starts: more than 0 when it is valid, 0 when
// it is not, -1 when end cuts it off first.
template <typename Sequence> bool validPrefix(QByteArrayView text, bool whole, Sequence sequence)
{
    const unsigned char *p = bytes(text);
    const unsigned char *const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = sequence(p, end);
        if (len < 0)
            return !whole; // cut off by the end of the sample
        if (len == 0)
            return false;
        p += len;
    }
    return true;
}

// The UTF-8 sequence at p as gb18030Sequence gives its own: a lead byte
// whose sequence end cuts off is -1, whatever the bytes before end are.
int utf8SequenceOrCut(const unsigned char *p, const unsigned char *end)
{
    const int len = text::utf8Length(*p);
    if (len == 0)
        return 0;
    if (end - p < len)
        return -1;
    return text::utf8Sequence(p, end);
}

} // namespace

bool validUtf8Prefix(QByteArrayView text, bool whole) { return validPrefix(text, whole, utf8SequenceOrCut); }

bool validGb18030Prefix(QByteArrayView text, bool whole) { return validPrefix(text, whole, gb18030Sequence); }

namespace {

// Calls bad(p) for each byte p of [p, end) at which no GB 18030 character
// starts (a sequence cut off by the end included), in order.
template <typename Bad> void forEachUndecodableGb18030(const unsigned char *p, const unsigned char *end, Bad &&bad)
{
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = gb18030Sequence(p, end);
        if (len > 0) {
            p += len;
            continue;
        }
        bad(p);
        ++p;
    }
}

} // namespace

void findUndecodableGb18030(QByteArrayView text, std::vector<qint64> *lines)
{
    // A chunk ends at a line end, which no sequence holds: one cut off here
    // is cut off in the input too.
    const unsigned char *counted = bytes(text);
    qint64 line = 1;
    qint64 reported = 0;
    forEachUndecodableGb18030(counted, counted + text.size(), [&](const unsigned char *at) {
        line += std::count(counted, at, '\n');
        counted = at;
        if (reported != line) {
            lines->push_back(line);
            reported = line;
        }
    });
}

QByteArray toUtf8(QByteArrayView text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.toByteArray();
    if (validGb18030Prefix(text, true))
        return QString(QStringDecoder(kGb18030)(text)).toUtf8();
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    const unsigned char *const begin = bytes(text);
    const unsigned char *const end = begin + text.size();
    const unsigned char *run = begin;
    const auto flush = [&](const unsigned char *upTo) {
        if (upTo > run)
            out += QString(QStringDecoder(kGb18030)(QByteArrayView(run, upTo - run))).toUtf8();
    };
    forEachUndecodableGb18030(begin, end, [&](const unsigned char *at) {
        flush(at);
        out += '\xFF';
        run = at + 1;
    });
    flush(end);
    return out;
}

QByteArray fromUtf8(QByteArrayView utf8, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return utf8.toByteArray();
    QStringEncoder encoder(kGb18030);
    return encoder(QString::fromUtf8(utf8));
}

} // namespace listcheck
