/*
 * Reads the rows of an .xls workbook from a helper that answers over a RowsChannel in frames, each
 * a fixed header (type and length) followed by a payload. open reads SheetName frames until an
 * Opened frame confirms their count; selectSheet sends SelectSheet and expects a SheetSize answer;
 * next asks for batches of rows with MoreRows and decodes RowData frames until BatchEnd or
 * SheetEnd, checking each row against ReadLimits. Every read goes through readBytes and its shared
 * buffer, and m_batchOpen records that a batch's frames are still unread, so selecting another
 * sheet first drains them. Channel failures are kept in m_fatal and block later selections; a
 * crossed limit or an Error frame among the rows only ends the current sheet through m_error.
 */
#include "workbook/xlssheetreader.h"

#include "workbook/xlsframes.h"
#include "workbook/ziparchive.h"

#include <algorithm>

namespace workbook {

using xlsframes::FrameType;

namespace {

// 64u << 10 is 65,536 bytes; readBytes refills it from the channel only once every byte already in
// it has been taken.
constexpr std::size_t kBufferBytes = 64u << 10;

bool is(std::uint8_t type, FrameType expected) { return type == static_cast<std::uint8_t>(expected); }

std::string damaged(const std::string &why)
{
    return "the .xls file could not be read (" + why
        + "): it may be damaged; open it in a spreadsheet and save it again";
}

} // namespace

XlsWorkbook::~XlsWorkbook() = default;

// Sets both fields: m_fatal makes every later selectSheet fail, and m_error makes failed() true.
// It returns false so that callers can return its result directly.
bool XlsWorkbook::broken(const std::string &why)
{
    m_fatal = damaged(why);
    m_error = m_fatal;
    return false;
}

// Unlike the end-of-stream paths, which call finish(false) and use its text as the reason, this
// ends the channel with finish(true) before recording the message.
bool XlsWorkbook::malformed(const std::string &what)
{
    m_channel->finish(true);
    return broken("the reader sent a malformed answer: " + what);
}

// Copies size bytes into data, refilling m_buffer as often as needed. With 10 bytes left in the
// buffer and a request for 25, it takes 10, refills, then takes 15. A null data skips the bytes
// without storing them.
bool XlsWorkbook::readBytes(char *data, std::size_t size)
{
    while (size > 0) {
        if (m_begin == m_end) {
            std::string why;
            const std::ptrdiff_t n = m_channel->read(m_buffer.data(), m_buffer.size(), &why);
            // A negative count is a read failure, and why already holds its reason.
            if (n < 0) {
                m_channel->finish(true);
                return broken(why);
            }
            // Zero means the stream ended before size bytes arrived; finish(false) may give the
            // helper's own account of how it ended.
            if (n == 0) {
                const std::string end = m_channel->finish(false);
                return broken(end.empty() ? std::string("the reader's answer ended early") : end);
            }
            m_begin = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(size, m_end - m_begin);
        if (data) {
            std::copy(m_buffer.data() + m_begin, m_buffer.data() + m_begin + take, data);
            data += take;
        }
        m_begin += take;
        size -= take;
    }
    return true;
}

bool XlsWorkbook::readHeader(std::uint8_t *type, std::uint32_t *length)
{
    // The header has a fixed size, and decodeHeader splits it into the frame type and the payload
    // length.
    char header[xlsframes::kHeaderBytes];
    if (!readBytes(header, sizeof header))
        return false;
    xlsframes::decodeHeader(header, type, length);
    return true;
}

// m_payload is reused for every frame, so it holds only the latest payload.
bool XlsWorkbook::readPayload(std::uint32_t length)
{
    m_payload.resize(length);
    return readBytes(m_payload.data(), length);
}

// A frame of at most kMaxShortFrame bytes, its payload in m_payload.
bool XlsWorkbook::readShortFrame(std::uint8_t *type)
{
    std::uint32_t length = 0;
    if (!readHeader(type, &length))
        return false;
    // The bound is checked before readPayload resizes, so a header claiming up to 4,294,967,295
    // bytes never sizes m_payload.
    if (length > xlsframes::kMaxShortFrame)
        return malformed("a frame of " + std::to_string(length) + " bytes");
    return readPayload(length);
}

bool XlsWorkbook::sendCommand(char type, const std::string &payload)
{
    std::string frame;
    xlsframes::appendFrame(&frame, static_cast<FrameType>(type), payload);
    // When the write fails, the helper's end status, if it reports one, explains why.
    if (m_channel->write(frame.data(), frame.size()))
        return true;
    const std::string end = m_channel->finish(false);
    return broken(end.empty() ? std::string("the reader stopped answering") : end);
}

bool XlsWorkbook::open(const std::string &path, const ReadLimits &limits, std::string *error)
{
    // Starts the helper with path as its only argument, then continues on its channel through the
    // other overload.
    auto process = std::make_unique<XlsRowsProcess>();
    if (!process->start(xlsRowsProgram(), {path}, error))
        return false;
    return open(std::move(process), limits, error);
}

bool XlsWorkbook::open(std::unique_ptr<RowsChannel> channel, const ReadLimits &limits, std::string *error)
{
    // The reader takes ownership of the channel. The loop reads short frames until Opened; any
    // frame out of place ends the open with *error set.
    m_channel = std::move(channel);
    m_limits = limits;
    m_buffer.resize(kBufferBytes);
    for (;;) {
        std::uint8_t type = 0;
        if (!readShortFrame(&type)) {
            *error = m_error;
            return false;
        }
        if (is(type, FrameType::SheetName)) {
            // Checked before the name is stored, so at most maxSheets names are ever kept.
            if (m_names.size() >= m_limits.maxSheets) {
                m_channel->finish(true);
                *error = "more than " + std::to_string(m_limits.maxSheets) + " sheets";
                return false;
            }
            // An empty payload takes 0xFF, so it goes through the same mask check as a flag byte
            // with unknown bits set.
            const auto flags = m_payload.empty() ? std::uint8_t(0xFF) : static_cast<std::uint8_t>(m_payload[0]);
            if (flags & ~(xlsframes::kSheetHidden | xlsframes::kSheetNotWorksheet)) {
                malformed("a sheet name without its flags");
                *error = m_error;
                return false;
            }
            // The name follows the flag byte. A sheet is hidden when its hidden bit is set, and it
            // is a worksheet when its not-worksheet bit is clear.
            m_names.push_back(m_payload.substr(1));
            m_sheets.push_back(BookSheet{m_names.back(), (flags & xlsframes::kSheetHidden) != 0,
                                         (flags & xlsframes::kSheetNotWorksheet) == 0});
        } else if (is(type, FrameType::Opened)) {
            xlsframes::PayloadReader in(m_payload);
            std::uint32_t count = 0;
            // Opened must carry exactly one u32, equal to the number of names received; trailing
            // bytes also count as malformed.
            if (!in.u32(&count) || !in.atEnd() || count != m_names.size()) {
                malformed("a count of sheets that does not match their names");
                *error = m_error;
                return false;
            }
            // A count of zero matches zero names, so an empty workbook passes the check above and
            // is refused here.
            if (m_names.empty()) {
                *error = "a workbook without sheets";
                return false;
            }
            return true;
        } else if (is(type, FrameType::Error) && !m_payload.empty()) {
            // freexl's own word on the file (damaged, password, ...).
            m_channel->finish(true);
            *error = m_payload;
            return false;
        } else {
            // Any other type falls here, and so does an Error frame with an empty payload.
            malformed("a frame of type " + std::to_string(type) + " before the sheet names");
            *error = m_error;
            return false;
        }
    }
}

// The rest of a batch the reader stopped reading (the automatic sheet
// choice reads a sheet's first rows only).
bool XlsWorkbook::drainBatch()
{
    // Skips the unread rest of a batch, for example when a sheet was left before its end. RowData
    // payloads are discarded, and a BatchEnd, SheetEnd or short Error frame closes the batch; the
    // Error frame's text is dropped.
    while (m_batchOpen) {
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        if (!readHeader(&type, &length))
            return false;
        if (is(type, FrameType::RowData)) {
            if (!readBytes(nullptr, length))
                return false;
        } else if (is(type, FrameType::BatchEnd) || is(type, FrameType::SheetEnd)) {
            if (length != 0)
                return malformed("a batch end with a payload");
            m_batchOpen = false;
        } else if (is(type, FrameType::Error) && length <= xlsframes::kMaxShortFrame) {
            if (!readBytes(nullptr, length))
                return false;
            m_batchOpen = false;
        } else {
            return malformed("a frame of type " + std::to_string(type) + " among the rows");
        }
    }
    return true;
}

bool XlsWorkbook::selectSheet(std::uint32_t index, std::string *error)
{
    // Cleared first, so any failure below leaves next() returning null.
    m_selected = false;
    // drainBatch runs only when a batch is still open; if it fails it has already set m_fatal.
    if (m_fatal.empty() && index < m_names.size() && (!m_batchOpen || drainBatch())) {
        std::string payload;
        xlsframes::appendU32(&payload, index);
        std::uint8_t type = 0;
        // The payload is the index as a u32, and the answer must fit a short frame.
        if (sendCommand(static_cast<char>(FrameType::SelectSheet), payload) && readShortFrame(&type)) {
            xlsframes::PayloadReader in(m_payload);
            std::uint32_t rows = 0;
            std::uint16_t columns = 0;
            // An Error answer concerns only this sheet: m_fatal stays empty, so another sheet can
            // still be selected.
            if (is(type, FrameType::Error) && !m_payload.empty()) {
                *error = "sheet \"" + m_names[index] + "\": " + m_payload;
                return false;
            }
            // The size must be exactly a u32 row count and a u16 column count, each within the
            // .xls maximum.
            if (!is(type, FrameType::SheetSize) || !in.u32(&rows) || !in.u16(&columns) || !in.atEnd()
                || rows > xlsframes::kMaxXlsRows || columns > xlsframes::kMaxXlsColumns) {
                malformed("no sheet size in answer to the sheet's selection");
            } else {
                // Per-sheet counters restart, and m_error is cleared so that a limit crossed on
                // the previous sheet no longer makes failed() true.
                m_sheet = index;
                m_rows = rows;
                m_columns = columns;
                m_rowsDone = 0;
                m_sheetCells = 0;
                m_sheetText = 0;
                m_sheetDone = false;
                m_selected = true;
                m_error.clear();
                return true;
            }
        }
    }
    *error = m_fatal.empty() ? "no sheet number " + std::to_string(index + 1) : m_fatal;
    return false;
}

const Row *XlsWorkbook::next()
{
    // Null before any selection, after the sheet's end, and after any error.
    if (!m_selected || m_sheetDone || failed())
        return nullptr;
    const auto where = [this](std::uint32_t row) {
        return "sheet \"" + m_names[m_sheet] + "\", row " + std::to_string(row) + ": ";
    };
    for (;;) {
        // A batch stays open across calls; a new one is asked for only after the previous one
        // ended.
        if (!m_batchOpen) {
            if (!sendCommand(static_cast<char>(FrameType::MoreRows), {}))
                return nullptr;
            m_batchOpen = true;
        }
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        if (!readHeader(&type, &length))
            return nullptr;
        if (is(type, FrameType::RowData)) {
            // A row whose frame is longer than its most cells could make
            // it holds more text than the limit: its number is enough.
            const std::uint64_t most = std::uint64_t(m_limits.maxRowBytes) + xlsframes::kRowHeaderBytes
                + std::uint64_t(xlsframes::kMaxXlsColumns) * xlsframes::kCellHeaderBytes;
            // Only the 4-byte row number is kept and the rest is skipped. The sheet ends with
            // m_error, but the batch stays open for drainBatch at the next selection.
            if (length > most) {
                char number[4];
                if (!readBytes(number, sizeof number) || !readBytes(nullptr, length - sizeof number))
                    return nullptr;
                std::uint32_t row = 0;
                xlsframes::PayloadReader(std::string_view(number, sizeof number)).u32(&row);
                m_error = where(row) + "holds more than " + byteCountText(m_limits.maxRowBytes) + " of text";
                m_sheetDone = true;
                return nullptr;
            }
            if (!readPayload(length))
                return nullptr;
            std::uint64_t text = 0;
            std::string why;
            // decodeRow fills m_current within m_columns and reports the row's text size in text.
            if (!xlsframes::decodeRow(m_payload, m_columns, &m_current, &text, &why)) {
                malformed(why);
                return nullptr;
            }
            // Row numbers must rise and stay within the sheet: after row 5 of 10, both row 5 and
            // row 11 are refused.
            if (m_current.number <= m_rowsDone || m_current.number > m_rows) {
                malformed("row " + std::to_string(m_current.number) + " after row " + std::to_string(m_rowsDone)
                          + " of " + std::to_string(m_rows));
                return nullptr;
            }
            m_rowsDone = m_current.number;
            // freexl holds the sheet already; the limits keep what is
            // handed on (a shared string given in every cell) as bounded as
            // for .xlsx.
            m_sheetCells += m_current.cells.size();
            m_sheetText += text;
            if (text > m_limits.maxRowBytes)
                m_error =
                    where(m_current.number) + "holds more than " + byteCountText(m_limits.maxRowBytes) + " of text";
            else if (m_sheetText > m_limits.maxSheetTextBytes)
                m_error = where(m_current.number) + "the sheet holds more than "
                    + byteCountText(m_limits.maxSheetTextBytes) + " of text";
            else if (m_sheetCells > m_limits.maxSheetCells)
                m_error = where(m_current.number) + "the sheet holds more than "
                    + std::to_string(m_limits.maxSheetCells) + " cells";
            if (!m_error.empty()) {
                m_sheetDone = true;
                return nullptr;
            }
            return &m_current;
        }
        // BatchEnd closes the batch and the loop asks for more rows. SheetEnd also sets m_rowsDone
        // to m_rows, so progressDone reaches progressTotal.
        if (is(type, FrameType::BatchEnd) || is(type, FrameType::SheetEnd)) {
            if (length != 0) {
                malformed("a batch end with a payload");
                return nullptr;
            }
            m_batchOpen = false;
            if (is(type, FrameType::SheetEnd)) {
                m_sheetDone = true;
                m_rowsDone = m_rows;
                return nullptr;
            }
            continue;
        }
        // An Error frame among the rows ends the sheet with its text as m_error, not as a fatal
        // error, and closes the batch.
        if (is(type, FrameType::Error) && length > 0 && length <= xlsframes::kMaxShortFrame) {
            if (!readPayload(length))
                return nullptr;
            m_batchOpen = false;
            m_sheetDone = true;
            m_error = "sheet \"" + m_names[m_sheet] + "\": " + m_payload;
            return nullptr;
        }
        // Anything else is refused here, including an Error frame that is empty or longer than
        // kMaxShortFrame.
        malformed("a frame of type " + std::to_string(type) + " among the rows");
        return nullptr;
    }
}

} // namespace workbook
