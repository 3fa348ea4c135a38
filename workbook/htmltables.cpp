/*
 * Reads the tables of a web page as sheets, using libxml2's HTML push parser with SAX callbacks
 * only. open() takes the character set from the page's first 64 KiB, then runs an outline pass
 * that only counts the tables. selectSheet() starts a new pass from the file's start that follows
 * only the chosen table, at its own nesting level, and turns its tr and td/th elements into
 * GridRows rows. next() feeds the file in 4 KiB pieces until a row is queued or the pass ends, so
 * rows are handed on while the page is still being parsed. A failure inside a callback stops the
 * parser and waits in Parse until next() or open() reports it.
 */
#include "workbook/htmltables.h"

#include "workbook/xlsxsheetreader.h"
#include "workbook/ziparchive.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace workbook {

namespace {

// Pieces fed to the parser, and so the rows queued at most: small, as
// cells with colspan="1000" make a thousand cells per 17 bytes.
constexpr std::size_t kPiece = 4096;
// The spans browsers honour.
constexpr std::uint32_t kMaxColspan = 1000;
constexpr std::uint32_t kMaxRowspan = 65534;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Judges only by the bit patterns of lead and continuation bytes. For example, C3 A9 passes and a
// lone A9 fails.
bool validUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0)
            return false;
        if (i + n > s.size())
            return true; // cut at the sample's end
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n;
    }
    return true;
}

struct CtxtFree {
    void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

// Leading blanks and quotes are dropped, then the leading digits are read. Anything unreadable,
// zero, or beyond uint32 gives 1, and larger values are capped at most. For example, "'3" gives 3,
// "5x" gives 5, and 2000 as a colspan gives 1000.
std::uint32_t span(const char *value, std::uint32_t most)
{
    if (!value)
        return 1;
    std::string_view s(value);
    while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\''))
        s.remove_prefix(1);
    std::uint32_t n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    if (r.ec != std::errc() || n == 0)
        return 1;
    return std::min(n, most);
}

// atts is the parser's null-terminated list of name/value pairs. A name with no value reads as an
// empty string, and an absent name as null.
const char *attr(const xmlChar **atts, const char *name)
{
    for (const xmlChar **a = atts; a && *a; a += 2) {
        if (std::strcmp(reinterpret_cast<const char *>(a[0]), name) == 0)
            return a[1] ? reinterpret_cast<const char *>(a[1]) : "";
    }
    return nullptr;
}

// Installed as the structured error handler, so parse errors are neither printed nor kept.
void ignoreError(void *, xmlErrorPtr) {}

} // namespace

// A UTF-8 byte-order mark decides at once. Otherwise the first "charset" in the first 8 KiB is
// taken, lowercased, up to the first character that is not a letter, digit, '-', '_', '.' or ':'.
// The GB names map to GB18030, which covers them, utf8 maps to UTF-8, and other names pass through
// lowercased. With no name, a sample of valid UTF-8 means UTF-8, and anything else means GB18030.
// For example, charset=GBK gives GB18030.
std::string htmlEncoding(std::string_view start)
{
    if (start.substr(0, 3) == "\xEF\xBB\xBF")
        return "UTF-8";
    std::string head(start.substr(0, 8192));
    for (char &c : head)
        c = lower(c);
    const std::size_t at = head.find("charset");
    if (at != std::string::npos) {
        std::size_t i = at + 7;
        while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\''))
            ++i;
        std::size_t end = i;
        while (end < head.size()
               && ((head[end] >= 'a' && head[end] <= 'z') || (head[end] >= '0' && head[end] <= '9') || head[end] == '-'
                   || head[end] == '_' || head[end] == '.' || head[end] == ':'))
            ++end;
        const std::string name = head.substr(i, end - i);
        if (name == "gb2312" || name == "gbk" || name == "x-gbk" || name == "gb_2312-80" || name == "cp936"
            || name == "euc-cn" || name == "gb18030")
            return "GB18030";
        if (name == "utf8")
            return "UTF-8";
        if (!name.empty())
            return name;
    }
    return validUtf8(start) ? "UTF-8" : "GB18030";
}

// One pass over the page: the outline (counting the tables) or the rows
// of one table.
struct HtmlTablesBook::Parse {
    explicit Parse(const ReadLimits &readLimits) : limits(readLimits), rows(readLimits) {}

    const ReadLimits &limits;
    FileSource file;
    std::unique_ptr<htmlParserCtxt, CtxtFree> ctxt;
    GridRows rows;
    bool outline = false;
    std::uint32_t target = 0; // the table read
    bool ended = false;       // the page, or the table, is read
    bool failed = false;
    std::string error;

    std::uint32_t tables = 0;  // seen so far
    std::uint32_t depth = 0;   // elements open
    std::uint32_t nesting = 0; // tables open
    std::uint32_t targetNesting = 0;
    std::uint32_t skip = 0; // inside <script> or <style>
    std::uint32_t rowNumber = 0;
    bool inCell = false;
    std::uint32_t colspan = 1;
    std::uint32_t rowspan = 1;
    std::string text;

    // True only at the chosen table's own level: inside a table nested in it, nesting is higher,
    // so those rows and cells are ignored.
    bool inTarget() const { return targetNesting != 0 && nesting == targetNesting; }

    // Keeps only the first reason, and every callback does nothing once failed is set.
    void fail(const std::string &why)
    {
        if (failed)
            return;
        failed = true;
        error = why;
        xmlStopParser(ctxt.get());
    }

    // Each run of whitespace becomes one space, with none at the start and none after a line break
    // from <br>. The limit is checked after each piece, so the text can pass it by one piece
    // before the parse stops.
    void append(const char *s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                if (!text.empty() && text.back() != ' ' && text.back() != '\n')
                    text.push_back(' ');
            } else {
                text.push_back(c);
            }
        }
        if (text.size() > limits.maxCellBytes)
            fail("row " + std::to_string(rowNumber) + ": a cell's text is longer than "
                 + byteCountText(limits.maxCellBytes));
    }

    // A <tr> first closes any cell and row still open, since a missing </td> or </tr> leaves them
    // open.
    void beginRow()
    {
        endRow();
        std::string why;
        if (!rows.beginRow(++rowNumber, &why))
            fail(why);
    }

    void endRow()
    {
        endCell();
        if (!rows.inRow())
            return;
        std::string why;
        if (!rows.endRow(&why))
            fail(why);
    }

    // A cell outside any <tr> opens a row of its own.
    void beginCell(const xmlChar **atts)
    {
        endCell();
        if (!rows.inRow())
            beginRow();
        inCell = true;
        colspan = span(attr(atts, "colspan"), kMaxColspan);
        rowspan = span(attr(atts, "rowspan"), kMaxRowspan);
        text.clear();
    }

    void endCell()
    {
        if (!inCell)
            return;
        inCell = false;
        // Blanks around the text, &nbsp; among them, are not shown.
        std::string_view t = text;
        const auto blankFront = [&t] {
            if (!t.empty() && (t.front() == ' ' || t.front() == '\n'))
                return std::size_t(1);
            return t.substr(0, 2) == "\xC2\xA0" ? std::size_t(2) : std::size_t(0);
        };
        const auto blankBack = [&t] {
            if (!t.empty() && (t.back() == ' ' || t.back() == '\n'))
                return std::size_t(1);
            return t.size() >= 2 && t.substr(t.size() - 2) == "\xC2\xA0" ? std::size_t(2) : std::size_t(0);
        };
        for (std::size_t n; (n = blankFront()) > 0;)
            t.remove_prefix(n);
        for (std::size_t n; (n = blankBack()) > 0;)
            t.remove_suffix(n);
        std::string why;
        // The cell takes the next free column, after the previous cell and past spans from rows
        // above. Spans are given as extra columns and rows, so colspan=2 rowspan=1 becomes across
        // 1, down 0. A blank cell still takes its columns, as Empty.
        if (!rows.addCell(rows.nextColumn(), colspan - 1, rowspan - 1, t.empty() ? CellKind::Empty : CellKind::Text, 0,
                          t, false, &why))
            fail(why);
    }

    // Depth counts every start element, so the depth limit holds across the whole page. Tables are
    // counted in page order, nested ones included, so sheet n is the page's nth <table> start tag.
    static void onStart(void *self, const xmlChar *name, const xmlChar **atts)
    {
        auto *p = static_cast<Parse *>(self);
        const char *n = reinterpret_cast<const char *>(name);
        if (p->failed || p->ended)
            return;
        if (++p->depth > p->limits.maxMarkupDepth) {
            p->fail("elements nested more than " + std::to_string(p->limits.maxMarkupDepth) + " deep");
            return;
        }
        if (std::strcmp(n, "script") == 0 || std::strcmp(n, "style") == 0) {
            ++p->skip;
            return;
        }
        if (std::strcmp(n, "table") == 0) {
            ++p->nesting;
            // In an outline pass targetNesting stays 0, so no table's rows are read; only the
            // count grows, up to maxSheets.
            if (p->outline) {
                if (p->tables >= p->limits.maxSheets)
                    p->fail("more than " + std::to_string(p->limits.maxSheets) + " tables");
            } else if (p->tables == p->target) {
                p->targetNesting = p->nesting;
            }
            ++p->tables;
            return;
        }
        if (!p->inTarget())
            return;
        if (std::strcmp(n, "tr") == 0)
            p->beginRow();
        else if (std::strcmp(n, "td") == 0 || std::strcmp(n, "th") == 0)
            p->beginCell(atts);
        else if (std::strcmp(n, "br") == 0 && p->inCell && p->skip == 0) {
            while (!p->text.empty() && p->text.back() == ' ')
                p->text.pop_back();
            p->text.push_back('\n');
        }
    }

    static void onEnd(void *self, const xmlChar *name)
    {
        auto *p = static_cast<Parse *>(self);
        const char *n = reinterpret_cast<const char *>(name);
        if (p->failed || p->ended)
            return;
        // depth and nesting never go below zero on a stray end tag.
        if (p->depth > 0)
            --p->depth;
        if (std::strcmp(n, "script") == 0 || std::strcmp(n, "style") == 0) {
            if (p->skip > 0)
                --p->skip;
            return;
        }
        if (std::strcmp(n, "table") == 0) {
            if (p->inTarget()) {
                p->endRow();
                p->ended = true; // the rest of the page holds other tables
                xmlStopParser(p->ctxt.get());
            }
            if (p->nesting > 0)
                --p->nesting;
            return;
        }
        if (!p->inTarget())
            return;
        if (std::strcmp(n, "tr") == 0)
            p->endRow();
        else if (std::strcmp(n, "td") == 0 || std::strcmp(n, "th") == 0)
            p->endCell();
    }

    // Text counts only inside a cell of the chosen table and outside script or style. Ignorable
    // whitespace comes here too, so the blanks between words are kept.
    static void onCharacters(void *self, const xmlChar *text, int length)
    {
        auto *p = static_cast<Parse *>(self);
        if (p->failed || p->ended || !p->inCell || p->skip > 0 || !p->inTarget())
            return;
        p->append(reinterpret_cast<const char *>(text), static_cast<std::size_t>(length));
    }
};

HtmlTablesBook::HtmlTablesBook(const ReadLimits &limits) : m_limits(limits) {}

HtmlTablesBook::~HtmlTablesBook() = default;

// Each pass gets a new Parse, which drops any earlier one with its parser and queued rows, and
// reopens the file from its start. No bytes are fed here; feed() does that.
bool HtmlTablesBook::startPass(bool outline, std::uint32_t table, std::string *error)
{
    m_parse = std::make_unique<Parse>(m_limits);
    m_failed = false;
    m_error.clear();
    Parse &p = *m_parse;
    if (!p.file.open(m_path, error))
        return false;
    p.outline = outline;
    p.target = table;
    // Only the events below; no tree is built.
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = &Parse::onStart;
    sax.endElement = &Parse::onEnd;
    sax.characters = &Parse::onCharacters;
    sax.ignorableWhitespace = &Parse::onCharacters;
    sax.serror = &ignoreError;
    sax.initialized = XML_SAX2_MAGIC;
    // The push parser is created with no bytes and no encoding, so the switch below alone sets the
    // encoding.
    p.ctxt.reset(htmlCreatePushParserCtxt(&sax, &p, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE));
    if (!p.ctxt) {
        *error = "not enough memory to read the page";
        return false;
    }
    // The character set is the one told by htmlEncoding(), whatever a later
    // <meta> says; no DTD or other file is ever loaded.
    htmlCtxtUseOptions(p.ctxt.get(),
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC
                           | HTML_PARSE_COMPACT);
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(m_encoding.c_str());
    if (!handler || xmlSwitchToEncoding(p.ctxt.get(), handler) != 0) {
        *error = "a web page in the character set \"" + m_encoding + "\", which cannot be read";
        return false;
    }
    return true;
}

// Reads one piece and hands it to the parser; a read of 0 bytes tells the parser that the input
// has ended. Returns true while more should be fed, and false on a read error, a failure, or the
// end of the pass.
bool HtmlTablesBook::feed()
{
    Parse &p = *m_parse;
    if (p.ended || p.failed)
        return false;
    char buffer[kPiece];
    std::string why;
    const std::int64_t n = p.file.read(buffer, sizeof buffer, &why);
    if (n < 0) {
        p.failed = true;
        p.error = why;
        return false;
    }
    const int rc = htmlParseChunk(p.ctxt.get(), buffer, static_cast<int>(n), n == 0);
    if (p.failed)
        return false;
    if (!p.ended && p.ctxt->instate == XML_PARSER_EOF && n > 0) {
        // The parser gave up before the page's end: bytes that are not in
        // the page's character set.
        p.failed = true;
        p.error = "the page could not be read past byte " + std::to_string(p.file.done()) + " (as " + m_encoding
            + (rc != 0 ? ", error " + std::to_string(rc) : std::string()) + ")";
        return false;
    }
    if (n == 0) {
        // A table left open at the page's end ends there.
        if (p.inTarget())
            p.endRow();
        p.ended = true;
    }
    return !p.ended;
}

bool HtmlTablesBook::open(const std::string &path, std::string *error)
{
    m_path = path;
    {
        FileSource start;
        if (!start.open(path, error))
            return false;
        // The sample is read through a FileSource of its own, closed at the end of this block,
        // before the outline pass opens the file again.
        std::string head(64 * 1024, '\0');
        const std::int64_t n = start.read(head.data(), head.size(), error);
        if (n < 0)
            return false;
        head.resize(static_cast<std::size_t>(n));
        m_encoding = htmlEncoding(head);
    }
    if (!startPass(true, 0, error))
        return false;
    while (feed()) {}
    if (m_parse->failed) {
        *error = m_parse->error;
        return false;
    }
    // Sheets are named by a fixed prefix and their 1-based number in page order. The outline parse
    // is dropped once the tables are counted.
    for (std::uint32_t i = 0; i < m_parse->tables; ++i)
        m_sheets.push_back(BookSheet{"表" + std::to_string(i + 1), false, true});
    m_parse.reset();
    if (m_sheets.empty()) {
        *error = "a web page without a table";
        return false;
    }
    return true;
}

bool HtmlTablesBook::selectSheet(std::uint32_t index, std::string *error)
{
    if (index >= m_sheets.size()) {
        *error = "no sheet number " + std::to_string(index + 1);
        return false;
    }
    return startPass(false, index, error);
}

// Returns null after open() until selectSheet() starts a pass. Rows queued before a failure are
// not handed on: the failure is reported first, and m_failed keeps every later call returning
// null, with m_error giving the reason under the sheet's name.
const Row *HtmlTablesBook::next()
{
    if (!m_parse || m_failed)
        return nullptr;
    Parse &p = *m_parse;
    while (p.rows.queued() == 0 && feed()) {}
    if (p.failed) {
        m_failed = true;
        m_error = "sheet \"" + m_sheets[p.target].name + "\", " + p.error;
        return nullptr;
    }
    return p.rows.take();
}

// Bytes read in the current pass, measured against the file's size; both are zero outside a pass.
std::uint64_t HtmlTablesBook::progressDone() const { return m_parse ? m_parse->file.done() : 0; }

std::uint64_t HtmlTablesBook::progressTotal() const { return m_parse ? m_parse->file.size() : 0; }

} // namespace workbook
