#include "workbook/biffrecords.h"

#include "workbook/dateformatcodes.h"
#include "workbook/serialdate.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace workbook::biff {

namespace {

enum RecordType : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kArray = 0x0221,
    kString = 0x0207,
    kTable = 0x0236,
    kFormat = 0x041E,
    kSharedFormula = 0x04BC,
    kBof = 0x0809,
};

// BIFF8 records hold at most 8,224 bytes (BIFF5's 2,080); longer data goes
// on in CONTINUE records.
constexpr std::size_t kMaxRecordBytes = 8224;
// Excel's limit on a cell's text, in characters.
constexpr std::uint32_t kMaxTextCharacters = 32767;

std::uint16_t u16(const unsigned char *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

double f64(const unsigned char *p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The records of the stream one after another, from an offset on.
class Records {
public:
    Records(Stream &stream, std::uint64_t offset) : m_stream(stream), m_offset(offset) {}

    // The next record, or false: at the stream's end (atEnd()) or with *why.
    bool next(std::string *why)
    {
        m_at = m_offset;
        if (m_offset >= m_stream.size()) {
            m_end = true;
            return false;
        }
        unsigned char header[4];
        if (!m_stream.read(m_offset, sizeof header, header)) {
            *why = "a record header cut short at " + hex(m_offset);
            return false;
        }
        type = u16(header);
        const std::uint16_t length = u16(header + 2);
        if (length > kMaxRecordBytes) {
            *why = "a record of " + std::to_string(length) + " bytes at " + hex(m_offset);
            return false;
        }
        data.resize(length);
        if (length > 0 && !m_stream.read(m_offset + sizeof header, length, data.data())) {
            *why = "a record cut short at " + hex(m_offset);
            return false;
        }
        m_offset += sizeof header + length;
        return true;
    }
    bool atEnd() const { return m_end; }
    std::uint64_t at() const { return m_at; }

    std::uint16_t type = 0;
    std::vector<unsigned char> data;

private:
    Stream &m_stream;
    std::uint64_t m_offset;
    std::uint64_t m_at = 0;
    bool m_end = false;
};

void appendUtf8(std::string *out, std::uint32_t c)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// BIFF8 text: UTF-16 code units, or their low bytes when the high ones are
// all zero. A lone surrogate becomes U+FFFD.
class Utf16Text {
public:
    explicit Utf16Text(std::string *out) : m_out(out) {}
    void unit(std::uint16_t u)
    {
        if (m_high != 0) {
            const std::uint32_t high = m_high;
            m_high = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                appendUtf8(m_out, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00u));
                return;
            }
            appendUtf8(m_out, 0xFFFD);
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            m_high = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            appendUtf8(m_out, 0xFFFD);
        else
            appendUtf8(m_out, u);
    }
    void finish()
    {
        if (m_high != 0)
            appendUtf8(m_out, 0xFFFD);
        m_high = 0;
    }

private:
    std::string *m_out;
    std::uint16_t m_high = 0;
};

// BIFF5 text in the workbook's code page, through iconv.
class CodePageText {
public:
    explicit CodePageText(std::uint16_t codepage)
    {
        std::string name;
        switch (codepage) {
        case 367:
            name = "ASCII";
            break;
        case 936:
            name = "GBK";
            break;
        case 950:
            name = "BIG5";
            break;
        case 10000:
        case 32768:
            name = "MACINTOSH";
            break;
        case 32769:
            name = "CP1252";
            break;
        case 65001:
            name = "UTF-8";
            break;
        default:
            name = "CP" + std::to_string(codepage);
            break;
        }
        m_iconv = iconv_open("UTF-8", name.c_str());
    }
    ~CodePageText()
    {
        if (m_iconv != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_iconv);
    }
    CodePageText(const CodePageText &) = delete;
    CodePageText &operator=(const CodePageText &) = delete;

    bool known() const { return m_iconv != reinterpret_cast<iconv_t>(-1); }

    // Bytes that do not decode become U+FFFD.
    void convert(const unsigned char *bytes, std::size_t size, std::string *out)
    {
        iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(bytes));
        std::size_t left = size;
        char buffer[1024];
        while (left > 0) {
            char *to = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t rc = iconv(m_iconv, &in, &left, &to, &room);
            out->append(buffer, static_cast<std::size_t>(to - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                appendUtf8(out, 0xFFFD);
                ++in;
                --left;
                iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
            }
        }
    }

private:
    iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
};

// A string of a record from pos on: BIFF8's (a flags byte, then bytes or
// UTF-16 units), or BIFF5's bytes in the code page. False when it runs
// past the record.
bool readChars(const std::vector<unsigned char> &data, std::size_t pos, std::uint32_t count, int version,
               CodePageText *codepage, std::string *out)
{
    if (version == 5) {
        if (data.size() < pos || data.size() - pos < count)
            return false;
        codepage->convert(data.data() + pos, count, out);
        return true;
    }
    if (data.size() <= pos)
        return false;
    const bool wide = data[pos] & 1;
    ++pos;
    const std::size_t bytes = std::size_t(count) * (wide ? 2 : 1);
    if (data.size() - pos < bytes)
        return false;
    Utf16Text text(out);
    for (std::uint32_t i = 0; i < count; ++i)
        text.unit(wide ? u16(&data[pos + 2 * i]) : data[pos + i]);
    text.finish();
    return true;
}

const char *errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return nullptr;
    }
}

} // namespace

bool readGlobals(Stream &stream, const ReadLimits &limits, Globals *globals, std::string *why)
{
    *globals = Globals{};
    Records records(stream, 0);
    if (!records.next(why)) {
        if (records.atEnd())
            *why = "an empty workbook stream";
        return false;
    }
    if (records.type != kBof || records.data.size() < 4) {
        *why = "the workbook stream does not start with a BOF record";
        return false;
    }
    const std::uint16_t version = u16(records.data.data());
    if (version != 0x0600 && version != 0x0500) {
        *why = "a workbook of BIFF version " + hex(version) + ", not BIFF5 or BIFF8";
        return false;
    }
    globals->version = version == 0x0600 ? 8 : 5;
    const int biff = globals->version;
    struct RawSheet {
        std::uint32_t offset;
        std::uint8_t state;
        std::uint8_t type;
        std::vector<unsigned char> name; // the record from the name's length on
    };
    std::vector<RawSheet> raw;
    std::vector<std::uint16_t> xfFormats;
    std::unordered_map<std::uint16_t, bool> customFormats; // format id: a date
    CodePageText latin(1252);                              // enough for a format code's tokens
    for (;;) {
        if (!records.next(why)) {
            if (records.atEnd())
                *why = "the workbook globals end without an EOF record";
            return false;
        }
        const std::vector<unsigned char> &d = records.data;
        switch (records.type) {
        case kEof:
            break;
        case kFilePass:
            globals->encrypted = true;
            return true;
        case kCodePage:
            if (d.size() < 2) {
                *why = "a CODEPAGE record cut short";
                return false;
            }
            globals->codepage = u16(d.data());
            continue;
        case kDateMode:
            if (d.size() < 2) {
                *why = "a DATEMODE record cut short";
                return false;
            }
            globals->date1904 = u16(d.data()) == 1;
            continue;
        case kBoundSheet:
            if (d.size() < 8) {
                *why = "a BOUNDSHEET record cut short";
                return false;
            }
            if (raw.size() >= limits.maxSheets) {
                *why = "more than " + std::to_string(limits.maxSheets) + " sheets";
                return false;
            }
            raw.push_back(RawSheet{u32(d.data()), static_cast<std::uint8_t>(d[4] & 3), d[5],
                                   std::vector<unsigned char>(d.begin() + 6, d.end())});
            continue;
        case kXf:
            if (d.size() < 4) {
                *why = "an XF record cut short";
                return false;
            }
            if (xfFormats.size() >= limits.maxCellFormats) {
                *why = "more than " + std::to_string(limits.maxCellFormats) + " cell formats";
                return false;
            }
            xfFormats.push_back(u16(d.data() + 2));
            continue;
        case kFormat: {
            // The code's own length and text; BIFF5 in the code page (the
            // date tokens are ASCII either way).
            std::string code;
            const bool read = biff == 8 ? d.size() >= 4 && readChars(d, 4, u16(d.data() + 2), 8, nullptr, &code)
                                        : d.size() >= 3 && readChars(d, 3, d[2], 5, &latin, &code);
            if (!read) {
                *why = "a FORMAT record cut short";
                return false;
            }
            customFormats[u16(d.data())] = isDateFormatCode(code);
            continue;
        }
        default:
            continue;
        }
        break;
    }

    CodePageText codepage(globals->codepage);
    if (biff == 5 && !codepage.known()) {
        *why = "text in code page " + std::to_string(globals->codepage) + ", which cannot be read";
        return false;
    }
    for (const RawSheet &s : raw) {
        SheetEntry entry;
        entry.offset = s.offset;
        entry.hidden = s.state != 0;
        entry.worksheet = s.type == 0;
        const bool read = !s.name.empty()
            && (biff == 8 ? readChars(s.name, 1, s.name[0], 8, nullptr, &entry.name)
                          : readChars(s.name, 1, s.name[0], 5, &codepage, &entry.name));
        if (!read) {
            *why = "a BOUNDSHEET record whose name is cut short";
            return false;
        }
        if (s.offset >= stream.size()) {
            *why = "sheet \"" + entry.name + "\" starts past the workbook stream's end";
            return false;
        }
        globals->sheets.push_back(std::move(entry));
    }
    globals->dateFormats.reserve(xfFormats.size());
    for (const std::uint16_t format : xfFormats) {
        const auto custom = customFormats.find(format);
        globals->dateFormats.push_back(custom != customFormats.end() ? custom->second : isDateFormatId(format));
    }
    return true;
}

namespace {

// A sheet's substream from its BOF to the matching EOF, the FORMULA records
// and their STRING results gathered.
class FormulaReader {
public:
    FormulaReader(Stream &stream, const Globals &globals, const SheetEntry &sheet, const ReadLimits &limits,
                  FormulaResults *results, std::string *why)
        : m_records(stream, sheet.offset), m_globals(globals), m_limits(limits), m_results(results), m_why(why),
          m_codepage(globals.codepage)
    {}

    bool read()
    {
        if (!m_records.next(m_why))
            return cutShort();
        if (m_records.type != kBof) {
            *m_why = "a sheet that does not start with a BOF record";
            return false;
        }
        // Charts and other objects inside a sheet have substreams of their own.
        int depth = 1;
        bool pending = false; // the last formula's text result follows
        while (depth > 0) {
            if (!m_records.next(m_why))
                return cutShort();
            const std::uint16_t type = m_records.type;
            if (type == kBof) {
                ++depth;
                continue;
            }
            if (type == kEof) {
                --depth;
                continue;
            }
            if (depth != 1)
                continue;
            if (type == kFormula) {
                dropUnanswered(&pending);
                if (!formula(&pending))
                    return false;
            } else if (type == kString) {
                if (pending && !stringResult())
                    return false;
                pending = false;
            } else if (type != kSharedFormula && type != kArray && type != kTable) {
                dropUnanswered(&pending);
            }
        }
        dropUnanswered(&pending);
        // Rows come in blocks, and a cell written twice keeps its last value.
        std::stable_sort(m_results->cells.begin(), m_results->cells.end(),
                         [](const FormulaCell &a, const FormulaCell &b) {
                             return a.row != b.row ? a.row < b.row : a.column < b.column;
                         });
        auto &cells = m_results->cells;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (kept > 0 && cells[kept - 1].row == cells[i].row && cells[kept - 1].column == cells[i].column)
                cells[kept - 1] = cells[i];
            else
                cells[kept++] = cells[i];
        }
        cells.resize(kept);
        return true;
    }

private:
    bool cutShort()
    {
        if (m_records.atEnd())
            *m_why = "a sheet cut short (no EOF record)";
        return false;
    }

    bool fail(const std::string &what)
    {
        *m_why = what + " at " + hex(m_records.at());
        return false;
    }

    // A text result whose STRING record never came reads as no result.
    void dropUnanswered(bool *pending)
    {
        if (*pending)
            m_results->cells.pop_back();
        *pending = false;
    }

    bool formula(bool *pending)
    {
        const std::vector<unsigned char> &d = m_records.data;
        if (d.size() < 20)
            return fail("a FORMULA record cut short");
        FormulaCell cell;
        cell.row = u16(d.data());
        cell.column = u16(d.data() + 2);
        if (cell.column >= 256)
            return fail("a FORMULA record in column " + std::to_string(cell.column + 1));
        const std::uint16_t xf = u16(d.data() + 4);
        const unsigned char *value = d.data() + 6;
        const auto textStart = static_cast<std::uint32_t>(m_results->text.size());
        if (value[6] == 0xFF && value[7] == 0xFF) {
            switch (value[0]) {
            case 0: // the text is in the STRING record that follows
                cell.kind = CellKind::Text;
                *pending = true;
                break;
            case 1:
                if (value[2] > 1)
                    return fail("a FORMULA record with a boolean of " + std::to_string(value[2]));
                cell.kind = CellKind::Boolean;
                cell.number = value[2];
                m_results->text += value[2] ? "TRUE" : "FALSE";
                break;
            case 2: {
                const char *text = errorText(value[2]);
                if (!text)
                    return fail("a FORMULA record with error code " + hex(value[2]));
                cell.kind = CellKind::Error;
                m_results->text += text;
                break;
            }
            case 3: // an empty text: the cell shows nothing
                return true;
            default:
                return fail("a FORMULA record with a result of type " + std::to_string(value[0]));
            }
        } else {
            cell.number = f64(value);
            if (!std::isfinite(cell.number))
                return fail("a FORMULA record whose number is not finite");
            const bool date = xf < m_globals.dateFormats.size() && m_globals.dateFormats[xf];
            char text[32];
            double serial = cell.number + (m_globals.date1904 ? kDays1904Offset : 0);
            std::size_t n = date ? serialDateText(serial, text) : 0;
            if (n > 0) {
                cell.kind = CellKind::Date;
                cell.number = serial;
            } else {
                // As a spreadsheet shows it in the General format.
                cell.kind = CellKind::Number;
                n = static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.15G", cell.number));
            }
            m_results->text.append(text, n);
        }
        return add(cell, textStart);
    }

    // The STRING record of the last formula, with the CONTINUE records that
    // carry the rest of a long text.
    bool stringResult()
    {
        FormulaCell &cell = m_results->cells.back();
        const std::vector<unsigned char> &d = m_records.data;
        const int biff = m_globals.version;
        if (d.size() < 2)
            return fail("a STRING record cut short");
        const std::uint32_t count = u16(d.data());
        if (count > kMaxTextCharacters)
            return fail("a STRING record of " + std::to_string(count) + " characters");
        std::string &text = m_results->text;
        const std::size_t start = text.size();
        if (biff == 5) {
            if (!readChars(d, 2, count, 5, &m_codepage, &text))
                return fail("a STRING record cut short");
        } else {
            // As many characters as this record holds, the rest in CONTINUE
            // records that each start with their own flags byte.
            std::uint32_t left = count;
            std::vector<unsigned char> piece = d;
            std::size_t pos = 2;
            while (left > 0) {
                if (piece.size() <= pos)
                    return fail("a STRING record cut short");
                const std::size_t unit = (piece[pos] & 1) ? 2 : 1;
                const auto here =
                    static_cast<std::uint32_t>(std::min<std::size_t>(left, (piece.size() - pos - 1) / unit));
                if (!readChars(piece, pos, here, 8, nullptr, &text))
                    return fail("a STRING record cut short");
                left -= here;
                if (left == 0)
                    break;
                if (!m_records.next(m_why))
                    return cutShort();
                if (m_records.type != kContinue)
                    return fail("a STRING record cut short (no CONTINUE record)");
                piece = m_records.data;
                pos = 0;
            }
        }
        if (text.size() - start > m_limits.maxCellBytes)
            return fail("a formula's text longer than " + std::to_string(m_limits.maxCellBytes) + " bytes");
        if (!textFits())
            return false;
        if (text.size() == start) {
            m_results->cells.pop_back();
            return true;
        }
        cell.textOffset = static_cast<std::uint32_t>(start);
        cell.textLength = static_cast<std::uint32_t>(text.size() - start);
        return true;
    }

    // The text comes from the file (its records hold every byte of it), but
    // a sheet's results stay within the limit on a sheet's text as well.
    bool textFits()
    {
        const std::uint64_t most = std::min<std::uint64_t>(m_limits.maxSheetTextBytes, UINT32_MAX);
        if (m_results->text.size() <= most)
            return true;
        return fail("formula results holding more than " + std::to_string(most) + " bytes of text");
    }

    bool add(FormulaCell cell, std::uint32_t textStart)
    {
        if (!textFits())
            return false;
        if (m_results->cells.size() >= m_limits.maxSheetCells)
            return fail("more than " + std::to_string(m_limits.maxSheetCells) + " formula cells");
        cell.textOffset = textStart;
        cell.textLength = static_cast<std::uint32_t>(m_results->text.size() - textStart);
        m_results->cells.push_back(cell);
        return true;
    }

    Records m_records;
    const Globals &m_globals;
    const ReadLimits &m_limits;
    FormulaResults *m_results;
    std::string *m_why;
    CodePageText m_codepage;
};

} // namespace

bool readFormulas(Stream &stream, const Globals &globals, std::size_t sheet, const ReadLimits &limits,
                  FormulaResults *results, std::string *why)
{
    results->cells.clear();
    results->text.clear();
    if (sheet >= globals.sheets.size()) {
        *why = "no sheet " + std::to_string(sheet + 1);
        return false;
    }
    const SheetEntry &entry = globals.sheets[sheet];
    if (!entry.worksheet)
        return true;
    FormulaReader reader(stream, globals, entry, limits, results, why);
    return reader.read();
}

} // namespace workbook::biff
