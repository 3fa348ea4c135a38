/*
 * Encodes and decodes the frames exchanged with the helper. The writers append little-endian
 * integers, whole frames and RowData frames to a string. PayloadReader, decodeHeader and decodeRow
 * take them apart again. appendRow writes only the cells with a value, then patches the frame's
 * length and cell count in place once they are known. decodeRow checks each cell as it reads it
 * and returns views into the payload, so the payload must outlive the row.
 */
#include "workbook/xlsframes.h"

#include <cstring>
#include <limits>

namespace workbook::xlsframes {

namespace {

// Lowest byte first: byte i is bits 8i to 8i+7.
void appendU64(std::string *out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The check is written as a subtraction so that it cannot overflow; it needs *pos <= data.size(),
// which every successful read keeps. Bytes go through unsigned char to avoid sign extension. The
// value is cast back to T at each step because narrow types are promoted to int. For example,
// bytes 0x34 0x12 give 0x1234.
template <typename T> bool readLittle(std::string_view data, std::size_t *pos, T *value)
{
    if (data.size() - *pos < sizeof(T))
        return false;
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<T>(v | static_cast<T>(static_cast<T>(static_cast<unsigned char>(data[*pos + i])) << (8 * i)));
    *pos += sizeof(T);
    *value = v;
    return true;
}

} // namespace

void appendU16(std::string *out, std::uint16_t value)
{
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>(value >> 8));
}

void appendU32(std::string *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendFrame(std::string *out, FrameType type, std::string_view payload)
{
    out->push_back(static_cast<char>(type));
    appendU32(out, static_cast<std::uint32_t>(payload.size()));
    out->append(payload);
}

// The length and count fields are written as zeros first and filled in once the cells are out.
// Each cell written holds its column, its kind (with kFormulaBit), the double's bits, the text
// length and the text.
bool appendRow(std::string *out, const Row &row)
{
    const std::size_t start = out->size();
    out->push_back(static_cast<char>(FrameType::RowData));
    appendU32(out, 0); // the length, filled in below
    appendU32(out, row.number);
    const std::size_t countAt = out->size();
    appendU16(out, 0);
    std::uint16_t count = 0;
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
        const Cell &cell = row.cells[column];
        if (cell.kind == CellKind::Empty)
            continue;
        appendU16(out, static_cast<std::uint16_t>(column));
        out->push_back(static_cast<char>(static_cast<std::uint8_t>(cell.kind) | (cell.formula ? kFormulaBit : 0)));
        std::uint64_t bits = 0;
        // memcpy carries the double's exact bit pattern, NaNs included, into an integer.
        std::memcpy(&bits, &cell.number, sizeof bits);
        appendU64(out, bits);
        appendU32(out, static_cast<std::uint32_t>(cell.text.size()));
        out->append(cell.text);
        ++count;
    }
    // The length counts from the row number on, leaving out the 5-byte header. For example, one
    // Number cell with no text gives 4 + 2 + 15 = 21.
    const std::size_t length = out->size() - start - kHeaderBytes;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        // The partial frame is cut off, so out is left as it was before the call.
        out->resize(start);
        return false;
    }
    (*out)[countAt] = static_cast<char>(count & 0xFF);
    (*out)[countAt + 1] = static_cast<char>(count >> 8);
    for (int i = 0; i < 4; ++i)
        (*out)[start + 1 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return true;
}

bool PayloadReader::u8(std::uint8_t *value) { return readLittle(m_data, &m_pos, value); }
bool PayloadReader::u16(std::uint16_t *value) { return readLittle(m_data, &m_pos, value); }
bool PayloadReader::u32(std::uint32_t *value) { return readLittle(m_data, &m_pos, value); }

bool PayloadReader::f64(double *value)
{
    std::uint64_t bits = 0;
    if (!readLittle(m_data, &m_pos, &bits))
        return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

// Same overflow-free bounds check as readLittle; the value is a view into the payload, not a copy.
bool PayloadReader::bytes(std::size_t size, std::string_view *value)
{
    if (m_data.size() - m_pos < size)
        return false;
    *value = m_data.substr(m_pos, size);
    m_pos += size;
    return true;
}

// The caller must supply kHeaderBytes bytes. The length read cannot fail, because its view holds
// exactly 4 bytes.
void decodeHeader(const char *header, std::uint8_t *type, std::uint32_t *length)
{
    *type = static_cast<std::uint8_t>(header[0]);
    std::size_t pos = 0;
    readLittle(std::string_view(header + 1, 4), &pos, length);
}

// columns is the sheet's column count. Cells are placed at their column's index, and any gaps are
// left default-constructed.
bool decodeRow(std::string_view payload, std::uint32_t columns, Row *row, std::uint64_t *textBytes, std::string *why)
{
    PayloadReader in(payload);
    std::uint16_t count = 0;
    if (!in.u32(&row->number) || !in.u16(&count)) {
        *why = "a row frame without its row number";
        return false;
    }
    if (count == 0 || count > kMaxXlsColumns) {
        *why = "a row of " + std::to_string(count) + " cells";
        return false;
    }
    row->cells.clear();
    *textBytes = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t column = 0;
        std::uint8_t kind = 0;
        double number = 0;
        std::uint32_t length = 0;
        std::string_view text;
        if (!in.u16(&column) || !in.u8(&kind) || !in.f64(&number) || !in.u32(&length) || !in.bytes(length, &text)) {
            *why = "row " + std::to_string(row->number) + ": a cell cut short";
            return false;
        }
        // cells has size last column + 1, so this rejects a column that does not increase. For
        // example, after column 3, a second 3 or a 2 fails.
        if (column < row->cells.size() || column >= columns) {
            *why = "row " + std::to_string(row->number) + ": column " + std::to_string(column)
                + (column >= columns ? " past the sheet's last" : " out of order");
            return false;
        }
        // The formula bit is stripped before the kind is checked, then kept separately below.
        const auto cellKind = static_cast<CellKind>(kind & ~kFormulaBit);
        if (cellKind != CellKind::Text && cellKind != CellKind::Number && cellKind != CellKind::Date
            && cellKind != CellKind::Boolean && cellKind != CellKind::Error) {
            *why = "row " + std::to_string(row->number) + ": a cell of kind " + std::to_string(kind);
            return false;
        }
        row->cells.resize(column + 1u);
        Cell &cell = row->cells[column];
        cell.kind = cellKind;
        cell.formula = (kind & kFormulaBit) != 0;
        cell.number = number;
        cell.text = text;
        *textBytes += length;
    }
    // The payload must be used up exactly; a count lower than the cells sent fails here.
    if (!in.atEnd()) {
        *why = "row " + std::to_string(row->number) + ": bytes after its last cell";
        return false;
    }
    return true;
}

} // namespace workbook::xlsframes
