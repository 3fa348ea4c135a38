#pragma once
// A web page saved as a workbook (what web systems export as .xls or .xlsx,
// and any .html list): each <table> a sheet, in document order, named
// 表1, 表2, ... The page is read with libxml2's HTML parser, pushed a piece
// at a time and handled as events, so memory holds a batch of rows whatever
// the page's size; network access stays off. A first pass counts the
// tables; a selected table is read again from the page's start. Cells are
// text as the page shows it (blanks run together, <br> a line break);
// colspan and rowspan place the following cells as merged cells would, and
// a nested table's text belongs to that table, not to the cell around it.

#include "workbook/bytesource.h"
#include "workbook/gridrows.h"
#include "workbook/readlimits.h"
#include "workbook/rowbook.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

// The character set a page's bytes are in: its BOM, else the charset its
// head declares, else UTF-8 when they are, else GB 18030 (what Chinese web
// systems write without saying). GB2312 and GBK are read as GB 18030, the
// superset that pages labelled so use.
std::string htmlEncoding(std::string_view start);

class HtmlTablesBook final : public RowBook {
public:
    explicit HtmlTablesBook(const ReadLimits &limits);
    ~HtmlTablesBook() override;

    // path in the file system's encoding. False with *error.
    bool open(const std::string &path, std::string *error);

    const std::vector<BookSheet> &bookSheets() const override { return m_sheets; }
    bool selectSheet(std::uint32_t index, std::string *error) override;
    const Row *next() override;
    bool failed() const override { return m_failed; }
    const std::string &error() const override { return m_error; }
    std::uint64_t progressDone() const override;
    std::uint64_t progressTotal() const override;

private:
    struct Parse;
    bool startPass(bool outline, std::uint32_t table, std::string *error);
    // Feeds the next piece of the page. False at its end or on an error.
    bool feed();

    ReadLimits m_limits;
    std::string m_path;
    std::string m_encoding;
    std::vector<BookSheet> m_sheets;
    std::unique_ptr<Parse> m_parse;
    bool m_failed = false;
    std::string m_error;
};

} // namespace workbook
