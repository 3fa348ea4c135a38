#include "region/writer/headerpage.h"

#include <array>
#include <utility>

namespace jet::detail {

namespace {

// Every Jet file scrambles this stretch of page 0 with RC4 under one fixed
// key; readers undo it before reading the version details inside.
constexpr std::array<quint8, 4> scrambleKey = {0xc7, 0xda, 0x39, 0x6b}; // 0x6b39dac7 LE

void rc4(QByteArray &data, int start, int length)
{
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + scrambleKey[i % scrambleKey.size()]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[start + n] = char(quint8(data[start + n]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

} // namespace

QByteArray buildHeaderPage(const Format &format, const TextSettings &text)
{
    QByteArray page(format.pageSize, '\0');
    page[0] = char(page::header);
    page[1] = 0x01;
    const QByteArray engine("Standard Jet DB", 16); // with its NUL
    page.replace(header::engineName, engine.size(), engine);
    put32(page, header::version, quint32(format.version));

    // Inside the scrambled stretch. The database key at 0x3e stays 0: pages
    // are not encrypted. The password stays empty; Jet 4 masks it with the
    // creation date at 0x72, which stays 0 so the mask is 0 as well.
    put16(page, format.headerSortOrder, text.sortOrder);
    put16(page, header::codePage, text.codePage);
    rc4(page, header::scrambledStart, format.scrambledLength);
    return page;
}

} // namespace jet::detail
