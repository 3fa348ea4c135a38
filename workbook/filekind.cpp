/*
 * Works out what a file holds, from its first 64 KiB and, for zip and OLE containers, from their
 * contents. identifyFile reads the sample and passes it to identifyStart. identifyStart settles
 * every file that is not a container: by known signatures, then by leading markup (a web page or
 * an XML workbook), then by counting NUL and control bytes, and otherwise as text. A zip is opened
 * and searched for a workbook part, and it is otherwise named by the parts that mark other office
 * formats. An OLE file is judged by identifyOleFile, and a scan for the encrypted package's stream
 * name runs when no workbook is found. Each outcome is a FileIdentity that pairs a kind with a
 * message.
 */
#include "workbook/filekind.h"

#include "platform/files.h"
#include "workbook/packagelayout.h"
#include "workbook/xlsframes.h"
#include "workbook/xlsrowsprocess.h"
#include "workbook/ziparchive.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace workbook {

namespace {

// Signatures, markup and byte counts are judged on this much of the start only.
constexpr std::size_t kSample = 64 * 1024;

bool startsWith(std::string_view s, std::string_view head)
{
    return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

const std::string_view kZipMagic("PK\x03\x04", 4);
const std::string_view kEmptyZipMagic("PK\x05\x06", 4);
const std::string_view kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

FileIdentity identity(FileKind kind, std::string what) { return FileIdentity{kind, std::move(what)}; }

// An OLE file that freexl finds no workbook in: an encrypted Office file
// keeps its package in a stream named "EncryptedPackage" (UTF-16 in the
// directory), which is worth telling apart.
bool holdsEncryptedPackage(QFile &file)
{
    static const char kName[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
    const std::string_view name(kName, sizeof kName - 1);
    // identifyFile has already read the sample from this file, so the scan rewinds to cover the
    // whole file.
    file.seek(0);
    std::string carry;
    for (;;) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            return false;
        carry.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        if (carry.find(name) != std::string::npos)
            return true;
        // The last name.size() bytes are kept, so a name split across two 1 MiB chunks still
        // matches once the next chunk is appended.
        carry.erase(0, carry.size() - std::min(carry.size(), name.size()));
    }
}

FileIdentity identifyZip(const std::string &path)
{
    ZipArchive archive;
    std::string error;
    if (!archive.open(path, &error))
        return identity(FileKind::OtherZip, error);
    // One budget serves both the workbook search and the mimetype read below.
    UnpackBudget budget;
    std::string part;
    if (!findWorkbookPart(archive, budget, &part, &error))
        return identity(FileKind::OtherZip, "a damaged zip package (" + error + ")");
    // findWorkbookPart can succeed with an empty part: the zip is sound but holds no workbook, so
    // the checks below name it by its marker parts.
    if (!part.empty())
        return identity(FileKind::Xlsx, "an Excel workbook (.xlsx)");
    if (archive.contains("xl/workbook.bin"))
        return identity(FileKind::OtherZip, "an Excel binary workbook (.xlsb), which is not read: save it as .xlsx");
    if (archive.contains("word/document.xml"))
        return identity(FileKind::OtherZip, "a Word document (.docx), not a workbook");
    if (archive.contains("ppt/presentation.xml"))
        return identity(FileKind::OtherZip, "a PowerPoint presentation (.pptx), not a workbook");
    if (archive.contains("content.xml") && archive.contains("mimetype")) {
        ZipPartReader mime(archive, budget, 256);
        char text[128] = {};
        // At most 127 bytes are read into a zeroed buffer, so strstr always meets a terminator. A
        // mimetype that fails to open or read falls to the generic OpenDocument message.
        if (mime.open("mimetype", &error) && mime.read(text, sizeof text - 1, &error) > 0
            && std::strstr(text, "opendocument.spreadsheet"))
            return identity(FileKind::OtherZip,
                            "an OpenDocument spreadsheet (.ods), which is not read: save it as .xlsx");
        return identity(FileKind::OtherZip, "an OpenDocument file, not a workbook");
    }
    return identity(FileKind::OtherZip, "a zip archive, not a workbook");
}

const char kPasswordProtected[] = "a password-protected workbook: save it without a password first";

FileIdentity identifyOle(const std::string &path, QFile &file)
{
    // freexl looks at the container in the helper, where a fault in it
    // cannot end this program.
    const auto verdict = static_cast<xlsframes::OleVerdict>(identifyOleFile(path));
    // Both an encrypted verdict and an encrypted package found below give the same password
    // message.
    if (verdict == xlsframes::OleVerdict::Encrypted)
        return identity(FileKind::OtherOle, kPasswordProtected);
    if (verdict == xlsframes::OleVerdict::NoWorkbook) {
        if (holdsEncryptedPackage(file))
            return identity(FileKind::OtherOle, kPasswordProtected);
        return identity(FileKind::OtherOle, "an OLE compound file (such as a Word .doc), not a workbook");
    }
    if (verdict == xlsframes::OleVerdict::Damaged)
        return identity(FileKind::OtherOle, "a damaged or truncated OLE compound file");
    // Any verdict other than the three checked above counts as an .xls.
    return identity(FileKind::Xls, "an Excel 97-2003 workbook (.xls)");
}

// Folds ASCII letters only, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only s is folded, so head must already be lower case.
bool startsWithNoCase(std::string_view s, std::string_view head)
{
    if (s.size() < head.size())
        return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (lower(s[i]) != head[i])
            return false;
    }
    return true;
}

// A web page or an XML workbook, by the markup it starts with: past a BOM,
// blanks, an XML declaration, processing instructions and comments, a
// <!DOCTYPE html> or the first element's name.
bool identifyMarkup(std::string_view start, FileIdentity *out)
{
    std::string_view s = start.substr(0, kSample);
    if (startsWith(s, "ï»¿"))
        s.remove_prefix(3);
    // Repeats so that several declarations, instructions and comments in a row are all skipped.
    // One left unclosed within the sample means the start is not treated as markup.
    for (;;) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
            s.remove_prefix(1);
        std::string_view close;
        if (startsWith(s, "<?"))
            close = "?>";
        else if (startsWith(s, "<!--"))
            close = "-->";
        else
            break;
        const std::size_t end = s.find(close);
        if (end == std::string_view::npos)
            return false;
        s.remove_prefix(end + close.size());
    }
    if (startsWithNoCase(s, "<!doctype html")) {
        *out = identity(FileKind::Html, "a web page (an HTML table saved as a workbook)");
        return true;
    }
    if (s.empty() || s.front() != '<')
        return false;
    std::size_t end = 1;
    // The element name stops at a blank, '>' or '/', and it is cut at 63 characters.
    while (end < s.size() && end < 64 && s[end] != ' ' && s[end] != '>' && s[end] != '/' && s[end] != '\t'
           && s[end] != '\r' && s[end] != '\n')
        ++end;
    std::string name(s.substr(1, end - 1));
    // A namespace prefix is dropped: "ss:Workbook" becomes "Workbook".
    const std::size_t colon = name.rfind(':');
    if (colon != std::string::npos)
        name.erase(0, colon + 1);
    // This name match is case-sensitive, and the namespace is searched for in the whole start
    // rather than the trimmed s.
    if (name == "Workbook" && start.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos) {
        *out = identity(FileKind::SpreadsheetXml, "an Excel 2003 XML workbook");
        return true;
    }
    for (char &c : name)
        c = lower(c);
    for (const char *html : {"html", "head", "body", "table", "meta", "title", "style"}) {
        if (name == html) {
            *out = identity(FileKind::Html, "a web page (an HTML table saved as a workbook)");
            return true;
        }
    }
    return false;
}

} // namespace

// Returns false only for zip and OLE signatures, which need the whole file. Every other start sets
// *out and returns true, ending at Text; an empty start also comes out as Text.
bool identifyStart(std::string_view start, FileIdentity *out)
{
    if (startsWith(start, kZipMagic) || startsWith(start, kEmptyZipMagic) || startsWith(start, kOleMagic))
        return false;
    struct Magic {
        std::string_view head;
        const char *what;
    };
    static const Magic kMagics[] = {
        {"%PDF-", "a PDF document, not a list"},
        {"\x89PNG", "a PNG image, not a list"},
        {"\xFF\xD8\xFF", "a JPEG image, not a list"},
        {"GIF8", "a GIF image, not a list"},
        {"\x1F\x8B", "a gzip archive, not a list"},
        {"Rar!", "a RAR archive, not a list"},
        {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive, not a list"},
        {"{\\rtf", "an RTF document, not a list"},
        {"\xFF\xFE", "UTF-16 text, which is not read: save the list as CSV (UTF-8)"},
        {"\xFE\xFF", "UTF-16 text, which is not read: save the list as CSV (UTF-8)"},
    };
    for (const Magic &m : kMagics) {
        if (startsWith(start, m.head)) {
            *out = identity(FileKind::Binary, m.what);
            return true;
        }
    }
    if (identifyMarkup(start, out))
        return true;
    // Text may hold a stray control character or NUL byte (a field's
    // leftover from a database export): the list check reports its rows.
    // Many of them mean a binary file, and NUL bytes at every other place
    // UTF-16 text without a byte order mark.
    const std::string_view sample = start.substr(0, kSample);
    std::size_t controls = 0;
    std::size_t nuls[2] = {0, 0}; // at even and at odd offsets
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const auto b = static_cast<unsigned char>(sample[i]);
        if (b == 0)
            ++nuls[i % 2];
        // NUL counts here too, so a sample with many NULs that fails the UTF-16 test can still be
        // called binary below.
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1A && b != 0x1B)
            ++controls;
    }
    const std::size_t allNuls = nuls[0] + nuls[1];
    // A sample counts as UTF-16 when more than a quarter of it is NUL and at least 90% of those
    // NULs share one parity. For 1000 bytes with 300 NULs, 290 of them odd: 1200 > 1000 and 2900
    // >= 2700.
    if (allNuls * 4 > sample.size() && std::max(nuls[0], nuls[1]) * 10 >= allNuls * 9) {
        *out = identity(FileKind::Binary,
                        "UTF-16 text without a byte order mark, which is not read: save the list as CSV (UTF-8)");
        return true;
    }
    // More than 1% control bytes is needed: in 10000 bytes, 101 make the file binary and 100 do
    // not.
    if (controls * 100 > sample.size()) {
        *out = identity(FileKind::Binary,
                        allNuls > 0 ? "a binary file (it holds NUL bytes), not a list"
                                    : "a binary file (it holds control characters), not a list");
        return true;
    }
    *out = identity(FileKind::Text, "text");
    return true;
}

bool identifyFile(const QString &path, FileIdentity *out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray start = file.read(kSample);
    // An empty read with no error is an empty file, which goes on and is identified as text.
    if (start.isEmpty() && file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    const std::string_view head(start.constData(), static_cast<std::size_t>(start.size()));
    if (identifyStart(head, out))
        return true;
    const std::string native = platform::nativePath(path);
    *out = startsWith(head, kOleMagic) ? identifyOle(native, file) : identifyZip(native);
    return true;
}

} // namespace workbook
