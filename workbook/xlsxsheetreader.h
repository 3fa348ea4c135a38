#pragma once
// The rows of one worksheet part of an .xlsx, read as a stream: the part is
// unpacked and parsed a piece at a time, and the parser pauses after a batch
// of rows, so memory holds one batch whatever the size of the sheet.
//
// Checked as it reads: cell references in order and within A1:XFD1048576,
// shared-string indexes within the table, numbers that are numbers, and the
// limits of ReadLimits on text.

#include "workbook/cell.h"
#include "workbook/numberformats.h"
#include "workbook/sharedstrings.h"
#include "workbook/xmlparser.h"
#include "workbook/ziparchive.h"

#include <memory>
#include <string>
#include <vector>

namespace workbook {

class XlsxSheetReader : private XmlHandler {
public:
    // sharedStrings and formats may be null (a workbook without them).
    XlsxSheetReader(const ZipArchive &archive, UnpackBudget &budget, const SharedStrings *sharedStrings,
                    const CellFormats *formats, bool date1904, std::string sheetName);
    ~XlsxSheetReader() override;

    bool open(std::string_view part, std::string *error);
    // The next row with a value, or null at the end or on an error (then
    // failed() is true and error() says what and where). The row and the
    // text it points to stay valid until the next call.
    const Row *next();
    bool failed() const { return m_failed; }
    const std::string &error() const { return m_error; }

    std::uint64_t bytesDone() const { return m_part ? m_part->unpacked() : 0; }
    std::uint64_t bytesTotal() const { return m_part ? m_part->declaredSize() : 0; }

private:
    struct LocalText {
        std::uint32_t column;
        std::uint32_t offset;
        std::uint32_t length;
    };
    // A row being filled or waiting to be handed out, with the text of its
    // cells that is not in the shared-string table.
    struct Pending {
        Row row;
        std::string storage;
        std::vector<LocalText> local;
    };
    enum class Capture : std::uint8_t { None, Value, Inline };
    enum class Type : std::uint8_t { Number, Shared, FormulaText, Inline, Boolean, Error, IsoDate };

    void startElement(std::string_view name, const char **attributes) override;
    void endElement(std::string_view name) override;
    void characters(const char *text, int length) override;

    void startRow(const char **attributes);
    void endRow();
    void startCell(const char **attributes);
    void endCell();
    void setLocalText(Cell &cell, std::uint32_t offset);
    void appendLocal(const char *text, std::size_t size);
    bool rowTextFits(std::size_t more);
    void fail(const std::string &message);
    std::string cellName() const;

    const ZipArchive &m_archive;
    UnpackBudget &m_budget;
    const SharedStrings *m_shared;
    const CellFormats *m_formats;
    bool m_date1904;
    std::string m_sheetName;
    std::unique_ptr<ZipPartReader> m_part;
    std::unique_ptr<XmlParser> m_parser;

    std::vector<Pending> m_queue;
    std::size_t m_filled = 0; // rows complete in m_queue
    std::size_t m_taken = 0;  // of those, rows handed out
    std::size_t m_batchCells = 0;
    std::uint64_t m_sheetCells = 0;
    std::uint64_t m_sheetText = 0;
    std::size_t m_rowShared = 0; // bytes of shared strings the row being read names
    bool m_done = false;
    bool m_failed = false;
    std::string m_error;

    bool m_inSheetData = false;
    bool m_rootSeen = false; // the part's root element was seen (and is a worksheet)
    std::string m_partName;
    bool m_inRow = false;
    bool m_rowHasValue = false;
    std::uint32_t m_rowNumber = 0;
    std::uint32_t m_column = 0; // 1-based; of the cell being read, else the last one read
    bool m_inCell = false;
    Type m_type = Type::Number;
    std::uint32_t m_style = 0;
    bool m_formula = false;
    bool m_inInline = false;
    int m_phonetic = 0;
    Capture m_capture = Capture::None;
    std::string m_value;
    std::uint32_t m_inlineStart = 0;
};

// "A" for column 1, "XFD" for 16384.
std::string columnName(std::uint32_t column);

} // namespace workbook
