#pragma once
// The rows of one sheet of an .xls (BIFF5/BIFF8 in an OLE compound file).
// freexl reads the file in quvexa-xls-rows, a process of its own
// (xlsrowsprocess.h); this reads its replies (xlsframes.h) and applies the
// limits of ReadLimits to them. When the helper ends by a signal, exits
// with an error or sends anything malformed, the reading fails with a
// message that the file may be damaged, and the helper is killed.

#include "workbook/cell.h"
#include "workbook/readlimits.h"
#include "workbook/rowbook.h"
#include "workbook/xlsframes.h"
#include "workbook/xlsrowsprocess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace workbook {

class XlsWorkbook final : public RowBook {
public:
    XlsWorkbook() = default;
    ~XlsWorkbook() override;
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    // Starts the helper on path (in the file system's encoding) and reads
    // the sheet names. False with *error.
    bool open(const std::string &path, const ReadLimits &limits, std::string *error);
    // The same on a channel already open (the fuzzer's bytes).
    bool open(std::unique_ptr<RowsChannel> channel, const ReadLimits &limits, std::string *error);
    const std::vector<std::string> &sheetNames() const { return m_names; }
    // With whether each is hidden (or very hidden), or not a worksheet.
    const std::vector<BookSheet> &bookSheets() const override { return m_sheets; }

    // Selects sheet index (0-based) and starts at its first row.
    bool selectSheet(std::uint32_t index, std::string *error) override;
    // The next row with a value, or null at the end or when a limit of
    // ReadLimits is crossed or the helper fails (failed(), error()). Valid
    // until the next call.
    const Row *next() override;
    bool failed() const override { return !m_error.empty(); }
    const std::string &error() const override { return m_error; }
    std::uint64_t progressDone() const override { return m_rowsDone; }
    std::uint64_t progressTotal() const override { return m_rows; }
    std::uint32_t rowsDone() const { return m_rowsDone; }
    std::uint32_t rowsTotal() const { return m_rows; }

private:
    bool readHeader(std::uint8_t *type, std::uint32_t *length);
    bool readBytes(char *data, std::size_t size);
    bool readPayload(std::uint32_t length);
    bool readShortFrame(std::uint8_t *type);
    bool sendCommand(char type, const std::string &payload);
    bool drainBatch();
    // Ends the helper and keeps why as the reader's last word. False.
    bool broken(const std::string &why);
    bool malformed(const std::string &what);

    std::unique_ptr<RowsChannel> m_channel;
    std::string m_fatal; // once set, every call fails with it
    ReadLimits m_limits;
    std::string m_error;
    std::vector<std::string> m_names;
    std::vector<BookSheet> m_sheets;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::string m_payload;
    std::uint32_t m_sheet = 0;
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rowsDone = 0;
    std::uint64_t m_sheetCells = 0;
    std::uint64_t m_sheetText = 0;
    bool m_selected = false;
    bool m_batchOpen = false;
    bool m_sheetDone = false;
    Row m_current;
};

} // namespace workbook
