#pragma once
// The structure of an .xlsx package: which part is the workbook (from
// _rels/.rels), its sheets in tab order with their names and parts, the date
// system, and where the shared strings and the styles are.

#include "workbook/ziparchive.h"

#include <string>
#include <vector>

namespace workbook {

struct SheetPart {
    std::string name; // as on the tab (UTF-8)
    std::string part; // e.g. "xl/worksheets/sheet1.xml"; empty for a chart sheet
    // The content type [Content_Types].xml gives the part when it is not a
    // worksheet's (the part is then refused); empty otherwise.
    std::string otherContentType;
    bool hidden = false; // state="hidden" or "veryHidden"
};

struct PackageLayout {
    std::string workbookPart;
    bool date1904 = false;
    std::vector<SheetPart> sheets;
    std::string sharedStringsPart; // empty when there is none
    std::string stylesPart;        // empty when there is none
};

// The workbook part's name, from the package relations (or the usual
// "xl/workbook.xml" when there are none). False when the archive holds no
// workbook part: it is some other zip.
bool findWorkbookPart(const ZipArchive &archive, UnpackBudget &budget, std::string *part, std::string *error);

// The rest of the structure. False with *error when a part it needs is
// missing or malformed.
bool readPackageLayout(const ZipArchive &archive, UnpackBudget &budget, PackageLayout *parts, std::string *error);

// The part a relation's target names, relative to the part that holds the
// relation ("worksheets/sheet1.xml" from "xl/workbook.xml", or an absolute
// "/xl/worksheets/sheet1.xml"), with "." and ".." resolved.
std::string resolvePartName(std::string_view sourcePart, std::string_view target);

// Reads a whole (small) part through handler; false with *error.
class XmlHandler;
class XmlParser;
bool parseWholePart(const ZipArchive &archive, UnpackBudget &budget, std::string_view part, std::uint64_t limit,
                    XmlHandler &handler, XmlParser &parser, std::string *error);

} // namespace workbook
