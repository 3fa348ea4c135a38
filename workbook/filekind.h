#pragma once
// What a file is, told by its content and never by its name: a workbook
// this library reads (.xlsx/.xlsm, .xls, a web page's tables, an XML
// workbook), a zip or OLE compound file that is not one, some other binary
// file, or text (a CSV or plain list).

#include <QString>

#include <string>

namespace workbook {

enum class FileKind {
    Text,           // a CSV or plain list (also an empty file)
    Xlsx,           // a zip package with a workbook part
    Xls,            // an OLE compound file with a Workbook or Book stream
    OtherZip,       // a zip archive that holds no workbook, or a damaged one
    OtherOle,       // an OLE compound file that holds no workbook, an encrypted one, or a damaged one
    Binary,         // anything else that is not text: many NUL or control bytes, UTF-16, a PDF, an image...
    Html,           // a web page (what web systems export as .xls): its tables are sheets
    SpreadsheetXml, // an XML workbook of Excel 2003 (<Workbook> in its spreadsheet namespace)
};

// The kinds WorkbookReader reads.
inline bool isWorkbook(FileKind kind)
{
    return kind == FileKind::Xlsx || kind == FileKind::Xls || kind == FileKind::Html
        || kind == FileKind::SpreadsheetXml;
}

struct FileIdentity {
    FileKind kind = FileKind::Text;
    // What the file is, in words for a message that follows its name:
    // "an Excel workbook (.xlsx)", "a zip archive, not a workbook",
    // "a PDF document, not a list".
    std::string what;
};

// False with *error when the file cannot be read at all.
bool identifyFile(const QString &path, FileIdentity *identity, QString *error);

// The same for the first bytes of a file (up to 64 KiB) when they tell
// enough: false when the file is a zip or OLE file, whose directory must be
// read through identifyFile.
bool identifyStart(std::string_view start, FileIdentity *identity);

} // namespace workbook
