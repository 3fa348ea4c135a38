#pragma once
// A workbook whose sheets are read one at a time, each selected and then
// read row by row: an .xls through its helper, a web page's tables, the
// worksheets of an XML workbook. (An .xlsx opens a reader per sheet.)

#include "workbook/cell.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

struct BookSheet {
    std::string name;
    bool hidden = false;
    bool worksheet = true;
};

class RowBook {
public:
    virtual ~RowBook() = default;
    virtual const std::vector<BookSheet> &bookSheets() const = 0;
    // Selects sheet index (0-based) and starts at its first row.
    virtual bool selectSheet(std::uint32_t index, std::string *error) = 0;
    // The next row with a value, or null at the end or on an error
    // (failed(), error()). Valid until the next call.
    virtual const Row *next() = 0;
    virtual bool failed() const = 0;
    virtual const std::string &error() const = 0;
    virtual std::uint64_t progressDone() const = 0;
    virtual std::uint64_t progressTotal() const = 0;
};

} // namespace workbook
