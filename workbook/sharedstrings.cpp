/*
 * Reads the shared-string table into one text block plus a vector of end offsets, and converts the
 * _xHHHH_ escapes of the package format in both directions. SharedStringsHandler receives the
 * parser's callbacks and appends the text of each item's <t> runs to the table. When an item
 * closes, the handler decodes that item's escapes in place and records where the item ends. Limits
 * are checked as text arrives, and a crossed one stops the parser through fail; read wires handler
 * and parser together and reports the handler's message.
 */
#include "workbook/sharedstrings.h"

#include "workbook/packagelayout.h"
#include "workbook/xmlparser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace workbook {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes at most three bytes, which is enough for the four hex digits of an escape (at most
// U+FFFF).
void appendUtf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Whether text holds an escape (_xHHHH_) at p, and its code.
bool escapeAt(std::string_view text, std::size_t p, unsigned *code)
{
    // An escape is seven bytes: _x, four hex digits of either case, and a closing underscore.
    if (text.compare(p, 2, "_x") != 0 || p + 7 > text.size() || text[p + 6] != '_')
        return false;
    unsigned value = 0;
    for (std::size_t i = p + 2; i < p + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    *code = value;
    return true;
}

} // namespace

void decodeEscapes(std::string &text, std::size_t from)
{
    std::size_t p = text.find("_x", from);
    if (p == std::string::npos)
        return;
    // The text before the first _x needs no change. From there the rest is copied into out byte by
    // byte or escape by escape; for example, a_x000D_b becomes a, CR, b.
    std::string out = text.substr(from, p - from);
    while (p < text.size()) {
        // A lone surrogate has no UTF-8 form: its escape stays as written.
        if (unsigned code = 0; escapeAt(text, p, &code) && (code < 0xD800 || code > 0xDFFF)) {
            appendUtf8(out, code);
            p += 7;
            continue;
        }
        // Output is never re-scanned, so _x005F_x0041_ decodes to _x0041_ rather than to A.
        out += text[p++];
    }
    // An escape's seven bytes become at most three, so the text never grows and limits checked on
    // the raw text still hold.
    text.resize(from);
    text += out;
}

void appendEscaped(std::string &out, std::string_view text)
{
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (c == '\0') {
            out += "_x0000_";
        } else if (unsigned code = 0; c == '_' && escapeAt(text, p, &code)) {
            out += "_x005F_";
        } else if (c == '\xEF' && p + 2 < text.size() && text[p + 1] == '\xBF'
                   && (text[p + 2] == '\xBE' || text[p + 2] == '\xBF')) {
            out += text[p + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_";
            p += 2;
        } else {
            out += c;
        }
    }
}

class SharedStringsHandler : public XmlHandler {
public:
    SharedStrings &table;
    const ReadLimits &limits;
    XmlParser *parser = nullptr;
    std::string error;
    int phonetic = 0; // depth inside <rPh>
    bool inItem = false;
    bool inText = false;
    // Offset in table.m_text where the current <si> began. Its escapes are decoded from there, and
    // its per-string length is measured from there.
    std::size_t itemStart = 0;

    SharedStringsHandler(SharedStrings &t, const ReadLimits &l) : table(t), limits(l) {}

    void fail(std::string message)
    {
        error = std::move(message);
        parser->stop();
    }

    void startElement(std::string_view name, const char **attributes) override
    {
        if (name == "si") {
            if (table.m_ends.size() >= limits.maxSharedStrings) {
                fail("more than " + std::to_string(limits.maxSharedStrings) + " shared strings");
                return;
            }
            inItem = true;
            itemStart = table.m_text.size();
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && inItem && phonetic == 0) {
            inText = true;
        } else if (name == "sst") {
            // Room for the strings the part announces, within the limits.
            if (const char *unique = attribute(attributes, "uniqueCount")) {
                const unsigned long n = std::strtoul(unique, nullptr, 10);
                table.m_ends.reserve(
                    std::min<unsigned long>(n, std::min<unsigned long>(limits.maxSharedStrings, 1u << 20)));
            }
        }
    }

    void endElement(std::string_view name) override
    {
        if (name == "t") {
            inText = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "si" && inItem) {
            inItem = false;
            // Every <si> that closes is recorded, even one with no <t>, so indices keep the part's
            // order; its end is taken after decoding.
            decodeEscapes(table.m_text, itemStart);
            table.m_ends.push_back(table.m_text.size());
        }
    }

    void characters(const char *text, int length) override
    {
        if (!inText)
            return;
        const auto n = static_cast<std::size_t>(length);
        // Both limits apply to the raw text, before escapes are decoded.
        if (table.m_text.size() - itemStart + n > limits.maxCellBytes) {
            fail("shared string " + std::to_string(table.m_ends.size()) + " is longer than "
                 + byteCountText(limits.maxCellBytes));
            return;
        }
        if (table.m_text.size() + n > limits.maxSharedStringBytes) {
            fail("the shared strings hold more than " + byteCountText(limits.maxSharedStringBytes) + " of text");
            return;
        }
        table.m_text.append(text, n);
    }
};

bool SharedStrings::read(const ZipArchive &archive, UnpackBudget &budget, std::string_view part, std::string *error)
{
    // The handler needs the parser in order to stop it, and the parser needs the handler, so the
    // pointer is set once both exist.
    SharedStringsHandler handler(*this, budget.limits);
    XmlParser parser(handler, budget.limits.maxMarkupDepth, kSpreadsheetMlNamespaces);
    handler.parser = &parser;
    if (!parseWholePart(archive, budget, part, budget.limits.maxUnpackedBytes, handler, parser, error))
        return false;
    // A limit met inside the handler is reported from handler.error, prefixed with the part name.
    if (!handler.error.empty()) {
        *error = std::string(part) + ": " + handler.error;
        return false;
    }
    return true;
}

} // namespace workbook
