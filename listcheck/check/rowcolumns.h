#pragma once
// Writes a checked row's appended columns (columns.h) after the row's own
// text: a writer per column, all inlined into one piece of code per row by
// a fold over the column table, so the rows of a list (tens of millions a
// second) pay no call per column. Only chunkchecker.cpp includes this.

#include "identity/age.h"
#include "identity/isodate.h"
#include "identity/notes.h"
#include "identity/words.h"
#include "listcheck/check/cellreading.h"
#include "listcheck/check/chunkchecker.h"
#include "listcheck/check/columns.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/csvfields.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace listcheck {

// A row's appended columns are put together in a small buffer and appended
// at once: a dozen small appends per row cost more than the rest. What may
// be long (notes, names that do not fit) is appended to out directly, after
// a flush; a word of the tables fits (identity::kShortWordLimit).
class RowWriter {
public:
    void put(char c) { m_buf[m_len++] = c; }
    void put(std::string_view s)
    {
        // An empty view may have no data at all, which memcpy may not be given.
        if (s.empty())
            return;
        std::memcpy(m_buf + m_len, s.data(), s.size());
        m_len += s.size();
    }
    bool fits(std::size_t n) const { return m_len + n <= sizeof m_buf; }
    // Room for n more bytes, flushing when there is not.
    void make(std::string &out, std::size_t n)
    {
        if (!fits(n))
            flushTo(out);
    }
    void flushTo(std::string &out)
    {
        out.append(m_buf, m_len);
        m_len = 0;
    }
    std::size_t size() const { return m_len; }

private:
    char m_buf[1024];
    std::size_t m_len = 0;
};

// What the row's scan found wrong with it, and what its rare readings
// found: bits, so that the common row is told by one compare.
struct RowFlags {
    enum : std::uint16_t {
        Undecodable = 1,
        Unterminated = 2,
        MissingColumn = 4,
        ExtraFields = 8,    // fields past the header's that hold something
        Nul = 16,           // a NUL byte
        TextFormula = 32,   // the number read from inside ="…"
        WithoutBlanks = 64, // RowContext::compact, the number without its blanks, is valid
        Total = 128,        // a total row: not checked
        Wide = 256,         // fields past the header's, empty or not: written after the appended columns
        RareText = Undecodable | Unterminated | Nul | Wide, // not written as it stands
    };
    std::uint16_t bits = 0;

    bool has(std::uint16_t flag) const { return (bits & flag) != 0; }
    // Anything the notes say (empty fields past the header's are not noted).
    bool any() const { return (bits & ~Wide) != 0; }
};

// Everything a column's writer reads of one row, and where it writes.
struct RowContext {
    std::string &out;
    RowWriter &b;
    const identity::DeepResult &r;     // deepCheck's reading
    const identity::DocumentResult *d; // the document found; null when deepCheck alone decided
    const RowFlags &flags;
    const CheckContext &cx;
    const identity::Words &w; // in cx.language
    char delimiter;
    std::string_view sexValue, birthValue; // the row's own columns, for 核对
    std::string &text;                     // working space for the notes and 核对
    std::string_view compact;              // with RowFlags::WithoutBlanks
    RowMark *mark;
    ChunkResult *result;

    // The reading whose number, birth date and sex are written.
    const identity::DeepResult &shown() const { return d ? d->reading : r; }
    identity::DocType type() const { return d ? d->type : identity::plainDocType(r); }
    identity::Outcome outcome() const { return d ? identity::outcomeOf(*d) : identity::outcomeOf(r.verdict); }
};

// Each column's writer puts the column's leading delimiter and its text.
template <Column> struct ColumnWriter;

// A word of a table, with its delimiter.
[[gnu::always_inline]] inline void putWord(const RowContext &c, std::string_view word)
{
    c.b.make(c.out, 1 + word.size());
    c.b.put(c.delimiter);
    c.b.put(word);
}

template <> struct ColumnWriter<Column::Number18> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        const identity::DeepResult &n = c.shown();
        c.b.make(c.out, 1 + 18);
        c.b.put(c.delimiter);
        if (n.hasNumber)
            c.b.put(std::string_view(n.number, 18));
    }
};

template <> struct ColumnWriter<Column::Verdict> {
    [[gnu::always_inline]] static void write(const RowContext &c) { putWord(c, identity::word(c.w, c.outcome())); }
};

// The region columns of a document other than a citizen's number, when its
// check character is right: only the province (the permits' address codes
// name no city or county, the 2023 card's digits 2-3 the issuing province).
inline void appendDocumentRegion(const RowContext &c)
{
    c.b.flushTo(c.out);
    c.out += c.delimiter;
    appendField(c.out, documentRegion(*c.d, c.cx.regions).name, c.delimiter);
    c.out += c.delimiter;
    c.out += c.delimiter;
}

// Province, city and county in one piece: the region table prepares the
// three as one block of CSV per county code.
template <> struct ColumnWriter<Column::Province> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        // Names only for a number whose check character is right.
        const identity::DeepResult &n = c.shown();
        const identity::DocType type = c.type();
        const std::uint32_t county = n.hasNumber ? n.countyCode() : 0;
        const std::string_view prepared =
            n.hasNumber && c.cx.regions ? c.cx.regions->columns(county) : std::string_view();
        if (type != identity::DocType::Citizen && type != identity::DocType::Unrecognised) {
            appendDocumentRegion(c);
        } else if (!prepared.empty() && c.b.fits(prepared.size())) {
            c.b.put(prepared);
        } else if (n.hasNumber && c.cx.regions) {
            c.b.flushTo(c.out);
            if (!prepared.empty()) {
                c.out.append(prepared);
            } else {
                for (std::uint32_t code :
                     {identity::core::provinceKey(county), identity::core::cityKey(county), county}) {
                    c.out += c.delimiter;
                    appendField(c.out, c.cx.regions->name(code), c.delimiter);
                }
            }
        } else {
            c.b.make(c.out, 3);
            c.b.put(c.delimiter);
            c.b.put(c.delimiter);
            c.b.put(c.delimiter);
        }
    }
};

struct WrittenWithProvince {
    static void write(const RowContext &) {}
};
template <> struct ColumnWriter<Column::City> : WrittenWithProvince {};
template <> struct ColumnWriter<Column::County> : WrittenWithProvince {};

// A date column: yyyymmdd as 1949-12-31, empty for 0.
[[gnu::always_inline]] inline void putDate(const RowContext &c, std::uint32_t yyyymmdd)
{
    c.b.make(c.out, 1 + identity::kIsoDateLength);
    c.b.put(c.delimiter);
    if (yyyymmdd != 0) {
        char date[identity::kIsoDateLength];
        identity::writeIsoDate(date, yyyymmdd);
        c.b.put(std::string_view(date, identity::kIsoDateLength));
    }
}

template <> struct ColumnWriter<Column::BirthDate> {
    [[gnu::always_inline]] static void write(const RowContext &c) { putDate(c, c.shown().birthDate); }
};

template <> struct ColumnWriter<Column::Sex> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        // The sex only where the number's rules say position 17 carries it.
        const bool known = c.d ? c.d->sexKnown() : c.r.hasNumber;
        putWord(c, known ? identity::sexWord(c.w, c.shown().male()) : std::string_view());
    }
};

// The notes on the row itself, as its scan found it.
inline void addRowNotes(identity::NoteList &notes, const RowFlags &flags)
{
    if (flags.has(RowFlags::MissingColumn))
        notes.add(identity::NoteCode::MissingColumn);
    if (flags.has(RowFlags::Unterminated))
        notes.add(identity::NoteCode::UnterminatedQuote);
    if (flags.has(RowFlags::Undecodable))
        notes.add(identity::NoteCode::Undecodable);
    if (flags.has(RowFlags::Nul))
        notes.add(identity::NoteCode::NulByte);
    if (flags.has(RowFlags::ExtraFields))
        notes.add(identity::NoteCode::ExtraFields);
}

// The notes of a row that has any: what its scan found, how its number was
// read, the document's. Out of line: most rows have none.
[[gnu::noinline]] inline void appendNotes(const RowContext &c)
{
    identity::NoteList notes;
    addRowNotes(notes, c.flags);
    addCellNotes(notes, c.flags.has(RowFlags::TextFormula), c.r, c.d,
                 c.flags.has(RowFlags::WithoutBlanks) ? c.compact : std::string_view());
    c.text.clear();
    identity::appendNoteText(c.text, notes, c.cx.language);
    c.b.flushTo(c.out);
    c.out += c.delimiter;
    appendField(c.out, c.text, c.delimiter);
}

template <> struct ColumnWriter<Column::Notes> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        if (!c.d && identity::quietText(c.r) && !c.flags.any()) [[likely]] {
            c.b.make(c.out, 1);
            c.b.put(c.delimiter);
            return;
        }
        appendNotes(c);
    }
};

template <> struct ColumnWriter<Column::DocType> {
    [[gnu::always_inline]] static void write(const RowContext &c) { putWord(c, identity::word(c.w, c.type())); }
};

// Empty: the collector splices 与第N行重复 in at the mark.
template <> struct ColumnWriter<Column::Duplicate> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        c.b.make(c.out, 1);
        c.b.put(c.delimiter);
        c.mark->splice = static_cast<std::uint32_t>(c.out.size() + c.b.size());
    }
};

template <> struct ColumnWriter<Column::CrossCheck> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        c.b.make(c.out, 1);
        c.b.put(c.delimiter);
        if (c.cx.sexColumn < 0 && c.cx.birthColumn < 0)
            return;
        c.text.clear();
        const CrossOutcome cross = appendCrossCheck(c.text, c.sexValue, c.birthValue, c.r, c.cx.language);
        c.result->unreadableValues += cross.unreadable;
        if (cross.mismatch) {
            ++c.result->crossMismatches;
            c.mark->flagged = true;
            c.b.flushTo(c.out);
            appendField(c.out, c.text, c.delimiter);
        }
    }
};

template <> struct ColumnWriter<Column::Age> {
    [[gnu::always_inline]] static void write(const RowContext &c)
    {
        c.b.make(c.out, 4);
        c.b.put(c.delimiter);
        if (c.cx.ageOn == 0 || c.r.birthDate == 0)
            return;
        const int age = identity::completedYears(c.r.birthDate, c.cx.ageOn);
        if (age >= 100)
            c.b.put(static_cast<char>('0' + age / 100 % 10));
        if (age >= 10)
            c.b.put(static_cast<char>('0' + age / 10 % 10));
        if (age >= 0)
            c.b.put(static_cast<char>('0' + age % 10));
    }
};

template <std::size_t... I>
[[gnu::always_inline]] inline void writeColumns(const RowContext &c, std::index_sequence<I...>)
{
    (ColumnWriter<kColumns[I].id>::write(c), ...);
}

// Every appended column of the row, in the table's order.
[[gnu::always_inline]] inline void writeColumns(const RowContext &c)
{
    writeColumns(c, std::make_index_sequence<kColumnCount>());
}

// The appended columns of a total row, which is not checked: empty but for
// its word in 核验结果 and what its scan found in 备注. Out of line: a list
// has one or a few.
[[gnu::noinline]] inline void writeTotalColumns(const RowContext &c)
{
    c.b.flushTo(c.out);
    for (const ColumnInfo &column : kColumns) {
        c.out += c.delimiter;
        if (column.id == Column::Verdict) {
            c.out.append(c.w.totalRow.view());
        } else if (column.id == Column::Notes) {
            identity::NoteList notes;
            addRowNotes(notes, c.flags);
            c.text.clear();
            identity::appendNoteText(c.text, notes, c.cx.language);
            appendField(c.out, c.text, c.delimiter);
        } else if (column.id == Column::Duplicate) {
            c.mark->splice = static_cast<std::uint32_t>(c.out.size());
        }
    }
}

} // namespace listcheck
