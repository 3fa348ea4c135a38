#pragma once
// Reads the rows of one sheet of a workbook file, told apart by content:
// .xlsx/.xlsm, .xls, a web page's tables (what web systems export as .xls)
// or an XML workbook of Excel 2003. The sheet is the one asked for by name or number, or the
// visible sheet whose column of identity-number-like values holds the most
// of them in its first 100 rows (the first such sheet on a tie).
//
//   workbook::WorkbookReader reader;
//   if (!reader.open(path, {}))
//       fail(path + ": " + reader.errorString());
//   while (const workbook::Row *row = reader.next())
//       use(*row);                       // row->number, row->cells[i].kind / .text / .number
//   if (reader.failed())
//       fail(path + ": " + reader.errorString());
//
// One reader serves one thread; open a reader per file.

#include "workbook/cell.h"
#include "workbook/readlimits.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace workbook {

struct SheetChoice {
    QString name;   // a sheet's name as on its tab, or
    int number = 0; // its 1-based place among the sheets (hidden ones count);
                    // neither: the visible sheet with the most numbers
};

struct SheetInfo {
    std::string name;
    bool hidden = false;
    bool worksheet = true; // false for a chart sheet
};

class WorkbookReader {
public:
    explicit WorkbookReader(const ReadLimits &limits = {});
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    // Opens the workbook and the sheet. False when the file is not a
    // workbook this reads, is damaged or hostile, or the sheet does not
    // exist; errorString() then says so, without the file's name
    // ("a zip archive, not a workbook"; "no sheet named \"x\" (the sheets
    // are \"a\", \"b\")"; "sheet \"a\", row 3: cell A3 out of order ...").
    bool open(const QString &path, const SheetChoice &choice = {});

    // The next row that holds a value, or null at the end or on an error:
    // failed() tells which. The row and its text stay valid until the next
    // call.
    const Row *next();
    bool failed() const;
    QString errorString() const;

    const std::vector<SheetInfo> &sheets() const;
    // The sheet being read: its 0-based index in sheets(), and whether it
    // was found to hold identity-number-like values (false when it was
    // chosen by name or number, or no visible sheet had them and the first
    // visible one was taken).
    int sheetIndex() const;
    bool sheetHasNumbers() const;
    // When the sheet was chosen by its numbers and another visible sheet
    // held at least half as many: that sheet's index, else -1.
    int otherSheetIndex() const;

    // Progress through the sheet, in bytes of its XML (.xlsx), of the file
    // (a web page, an XML workbook) or rows (.xls).
    std::uint64_t progressDone() const;
    std::uint64_t progressTotal() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace workbook
