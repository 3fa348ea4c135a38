#include "region/writer/textcodec.h"

#include <iconv.h>

namespace jet::detail {

namespace {

constexpr quint16 lcidGeneral = 0x0409;
constexpr quint16 lcidChinesePrc = 0x0804;

QByteArray utf16le(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The compressed form has no escape for U+0000: a zero byte switches modes.
bool fitsOneByte(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0xff)
            return false;
    }
    return true;
}

std::optional<QByteArray> toCodePage(quint16 codePage, const QString &text, QString *error)
{
    if (text.isEmpty())
        return QByteArray();
    const QByteArray charset = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open(charset.constData(), "UTF-8");
    if (cd == iconv_t(-1)) {
        *error = QStringLiteral("code page %1 is not available").arg(codePage);
        return std::nullopt;
    }
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 8, '\0');
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || rc > 0) {
        // rc > 0 counts characters iconv replaced: refuse lossy text too.
        *error = QStringLiteral("\"%1\" has characters code page %2 cannot represent")
                     .arg(text)
                     .arg(codePage);
        return std::nullopt;
    }
    out.truncate(out.size() - int(outLeft));
    return out;
}

} // namespace

std::optional<QByteArray> encodeText(const Format &format, quint16 codePage, const QString &text,
                                     QString *error)
{
    if (!format.jet4())
        return toCodePage(codePage, text, error);
    if (text.startsWith(QChar(0xfeff))) {
        // Its bytes would read back as the compression prefix.
        *error = QStringLiteral("text must not start with U+FEFF");
        return std::nullopt;
    }
    // Compress only where it saves space; a bare prefix would be misread.
    if (text.size() > 2 && fitsOneByte(text)) {
        QByteArray out("\xff\xfe", 2);
        for (QChar c : text)
            out.append(char(c.unicode()));
        return out;
    }
    return utf16le(text);
}

std::optional<QByteArray> encodeName(const Format &format, quint16 codePage, const QString &name,
                                     QString *error)
{
    if (!format.jet4())
        return toCodePage(codePage, name, error);
    return utf16le(name);
}

quint16 sortOrderFor(const Format &format, quint16 codePage)
{
    if (!format.jet4() && codePage == 936)
        return lcidChinesePrc;
    return lcidGeneral;
}

} // namespace jet::detail
