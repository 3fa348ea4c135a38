#pragma once
// An XML workbook as Excel 2002/2003 saves it ("XML Spreadsheet",
// <Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet">), read
// with expat as a stream: a first pass lists the worksheets (names, hidden
// ones), and a selected worksheet is read again from the file's start, a
// batch of rows at a time. Cells by ss:Index, merged ones by
// ss:MergeAcross and ss:MergeDown; values by ss:Type (Number, String,
// DateTime, Boolean, Error), a formula's (ss:Formula) being its cached
// result.

#include "workbook/bytesource.h"
#include "workbook/gridrows.h"
#include "workbook/readlimits.h"
#include "workbook/rowbook.h"
#include "workbook/xmlparser.h"

#include <memory>
#include <string>
#include <vector>

namespace workbook {

class SpreadsheetMlBook final : public RowBook, private XmlHandler {
public:
    explicit SpreadsheetMlBook(const ReadLimits &limits);
    ~SpreadsheetMlBook() override;

    // path in the file system's encoding. False with *error.
    bool open(const std::string &path, std::string *error);

    const std::vector<BookSheet> &bookSheets() const override { return m_sheets; }
    bool selectSheet(std::uint32_t index, std::string *error) override;
    const Row *next() override;
    bool failed() const override { return m_failed; }
    const std::string &error() const override { return m_error; }
    std::uint64_t progressDone() const override { return m_file ? m_file->done() : 0; }
    std::uint64_t progressTotal() const override { return m_file ? m_file->size() : 0; }

private:
    enum class Pass : std::uint8_t { Outline, Sheet };

    bool startPass(Pass pass, std::string *error);
    void startElement(std::string_view name, const char **attributes) override;
    void endElement(std::string_view name) override;
    void characters(const char *text, int length) override;
    void startCell(const char **attributes);
    void endCell();
    void fail(const std::string &message);

    ReadLimits m_limits;
    std::string m_path;
    std::vector<BookSheet> m_sheets;
    std::unique_ptr<FileSource> m_file;
    std::unique_ptr<XmlParser> m_parser;
    GridRows m_rows;
    Pass m_pass = Pass::Outline;
    std::uint32_t m_sheet = 0; // the selected one
    bool m_done = false;
    bool m_failed = false;
    std::string m_error;

    // Where the parser is.
    std::uint32_t m_depth = 0;
    std::uint32_t m_worksheets = 0; // seen so far
    bool m_inSheet = false;         // the worksheet this pass is after
    bool m_inTable = false;
    bool m_inOptionsVisible = false;
    std::uint32_t m_nextRow = 1;
    bool m_inCell = false;
    std::uint32_t m_cellDepth = 0;
    std::uint32_t m_column = 0;
    std::uint32_t m_across = 0;
    std::uint32_t m_down = 0;
    bool m_formula = false;
    bool m_inData = false;
    bool m_hasData = false;
    std::string m_type;
    std::string m_text;
};

} // namespace workbook
