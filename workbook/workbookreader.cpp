/*
 * Detects the file's kind from its content, opens it along one of two paths, and picks one sheet
 * to stream. For .xlsx, openXlsx() loads the package layout, shared strings and styles into
 * Private, and each sheet gets its own XlsxSheetReader on that archive. The other kinds go through
 * a RowBook, which changes sheets with selectSheet(). open() must come first: it resets Private,
 * opens the file, and lets choose() settle the sheet by number, by name or by probing for numbers.
 * next() forwards to whichever reader is active, and once it fails every later call returns null.
 */
#include "workbook/workbookreader.h"

#include "platform/files.h"
#include "workbook/filekind.h"
#include "workbook/htmltables.h"
#include "workbook/identityshape.h"
#include "workbook/numberformats.h"
#include "workbook/packagelayout.h"
#include "workbook/sharedstrings.h"
#include "workbook/spreadsheetml.h"
#include "workbook/xlssheetreader.h"
#include "workbook/xlsxsheetreader.h"
#include "workbook/ziparchive.h"

#include <QFile>

#include <map>

namespace workbook {

namespace {

// How much of each sheet the automatic choice looks at.
constexpr int kProbeRows = 100;

// Looks at the first rows (after the first, which may be a header) of a
// sheet: the count of identity-number-like values in its best column, one
// where they fill at least half of the filled cells (0 when no column
// does).
template <typename NextRow> int probeNumbers(NextRow next)
{
    // Counts per column index as (identity-like cells, non-empty cells). Columns that are empty in
    // every probed row never get an entry.
    std::map<std::size_t, std::pair<int, int>> columns; // column: like, filled
    int rows = 0;
    // Row 1 is counted but skipped. The loop breaks once rows exceeds kProbeRows, after the 101st
    // row, so at most 100 rows below the first are examined.
    while (const Row *row = next()) {
        if (rows++ == 0)
            continue;
        for (std::size_t c = 0; c < row->cells.size(); ++c) {
            const Cell &cell = row->cells[c];
            if (cell.kind == CellKind::Empty)
                continue;
            auto &counts = columns[c];
            counts.first += identityLike(cell) ? 1 : 0;
            ++counts.second;
        }
        if (rows > kProbeRows)
            break;
    }
    // A column qualifies only when its like-count is at least half its filled count. For example,
    // 60 of 100 qualifies (120 >= 100) but 40 of 100 does not (80 < 100). The best qualifying
    // count wins.
    int best = 0;
    for (const auto &[column, counts] : columns) {
        if (counts.first > best && counts.first * 2 >= counts.second)
            best = counts.first;
    }
    return best;
}

// Quotes each sheet name and joins them with ", ", as in "a", "b", for the no-such-sheet message.
std::string sheetList(const std::vector<SheetInfo> &sheets)
{
    std::string list;
    for (const SheetInfo &s : sheets) {
        if (!list.empty())
            list += ", ";
        list += "\"" + s.name + "\"";
    }
    return list;
}

} // namespace

// State shared by open(), choose() and next(). A fresh instance is made on each open(), so nothing
// carries over from a previous file except limits.
struct WorkbookReader::Private {
    ReadLimits limits;
    FileKind kind = FileKind::Text;
    std::vector<SheetInfo> sheets;
    // Index into sheets. It stays -1 until choose() succeeds. The automatic choice also uses it as
    // the current best while probing.
    int sheetIndex = -1;
    int otherSheet = -1;
    bool hasNumbers = false;
    bool failed = false;
    std::string error;

    // .xlsx
    ZipArchive archive;
    // Carries the limits and is shared by the package, shared-string, style and sheet readers
    // built on this archive.
    UnpackBudget budget;
    PackageLayout parts;
    SharedStrings sharedStrings;
    CellFormats formats;
    std::unique_ptr<XlsxSheetReader> sheet;

    // .xls, a web page, an XML workbook
    std::unique_ptr<RowBook> book;

    // Both fill sheets in workbook order. That order is what choose() indexes, and for .xlsx it is
    // the same order as parts.sheets.
    bool openXlsx(const std::string &path);
    bool openBook(const std::string &path);
    std::unique_ptr<XlsxSheetReader> xlsxSheet(int index, std::string *why);
    bool choose(const SheetChoice &choice);
};

bool WorkbookReader::Private::openXlsx(const std::string &path)
{
    // The budget must get the limits before any part is read, because every later read draws on
    // it.
    budget.limits = limits;
    if (!archive.open(path, &error))
        return false;
    if (!readPackageLayout(archive, budget, &parts, &error))
        return false;
    // Shared strings and styles are optional. They are read only when the layout names the part
    // and the archive actually holds it.
    if (!parts.sharedStringsPart.empty() && archive.contains(parts.sharedStringsPart)
        && !sharedStrings.read(archive, budget, parts.sharedStringsPart, &error))
        return false;
    if (!parts.stylesPart.empty() && archive.contains(parts.stylesPart)
        && !formats.read(archive, budget, parts.stylesPart, &error))
        return false;
    // A sheet listed without a part is marked as not a worksheet, so choose() skips it
    // automatically and rejects it when it is asked for.
    for (const SheetPart &s : parts.sheets)
        sheets.push_back(SheetInfo{s.name, s.hidden, !s.part.empty()});
    return true;
}

// Builds a new reader for sheet index, or returns null with *why prefixed by the sheet's name. The
// automatic choice calls this once per probed sheet, and the final pick gets its own fresh reader.
std::unique_ptr<XlsxSheetReader> WorkbookReader::Private::xlsxSheet(int index, std::string *why)
{
    // index is taken as valid. Callers pass positions in sheets, which parallels parts.sheets.
    const SheetPart &s = parts.sheets[static_cast<std::size_t>(index)];
    if (!s.otherContentType.empty()) {
        *why = "sheet \"" + s.name + "\", the part " + s.part + " is no worksheet (its content type is "
            + s.otherContentType + ")";
        return nullptr;
    }
    auto reader = std::make_unique<XlsxSheetReader>(archive, budget, &sharedStrings, &formats, parts.date1904, s.name);
    if (!reader->open(s.part, why)) {
        *why = "sheet \"" + s.name + "\": " + *why;
        return nullptr;
    }
    return reader;
}

// Only called for Xls, Html or SpreadsheetXml, so the final branch handles the XML workbook.
bool WorkbookReader::Private::openBook(const std::string &path)
{
    if (kind == FileKind::Xls) {
        auto xls = std::make_unique<XlsWorkbook>();
        if (!xls->open(path, limits, &error))
            return false;
        book = std::move(xls);
    } else if (kind == FileKind::Html) {
        auto html = std::make_unique<HtmlTablesBook>(limits);
        if (!html->open(path, &error))
            return false;
        book = std::move(html);
    } else {
        auto xml = std::make_unique<SpreadsheetMlBook>(limits);
        if (!xml->open(path, &error))
            return false;
        book = std::move(xml);
    }
    for (const BookSheet &s : book->bookSheets())
        sheets.push_back(SheetInfo{s.name, s.hidden, s.worksheet});
    return true;
}

// Sets sheetIndex (and, for the automatic choice, otherSheet and hasNumbers), then readies the
// chosen sheet for next(). Any failure leaves its reason in error.
bool WorkbookReader::Private::choose(const SheetChoice &choice)
{
    if (sheets.empty()) {
        error = "a workbook without sheets";
        return false;
    }
    // A number counts hidden sheets too. For example, 3 selects sheets[2] even if sheets[1] is
    // hidden.
    if (choice.number > 0) {
        if (choice.number > static_cast<int>(sheets.size())) {
            error = "no sheet number " + std::to_string(choice.number) + " (the workbook has "
                + std::to_string(sheets.size()) + ")";
            return false;
        }
        sheetIndex = choice.number - 1;
    } else if (!choice.name.isEmpty()) {
        const std::string name = choice.name.toStdString();
        // An exact match is tried over every sheet first. Only when none matches does a
        // case-insensitive pass run. Both passes stop at the first hit.
        for (std::size_t i = 0; i < sheets.size() && sheetIndex < 0; ++i) {
            if (sheets[i].name == name)
                sheetIndex = static_cast<int>(i);
        }
        for (std::size_t i = 0; i < sheets.size() && sheetIndex < 0; ++i) {
            if (QString::fromStdString(sheets[i].name).compare(choice.name, Qt::CaseInsensitive) == 0)
                sheetIndex = static_cast<int>(i);
        }
        if (sheetIndex < 0) {
            error = "no sheet named \"" + name + "\" (the sheets are " + sheetList(sheets) + ")";
            return false;
        }
    } else {
        // The visible sheet with the most numbers in its first rows: a
        // notes sheet with one example number loses to the roster after
        // it; a tie goes to the first.
        int firstVisible = -1;
        int most = 0;
        // The runner-up must hold at least half the leader's count. It is reset whenever a new
        // leader leaves the old one below that half.
        std::pair<int, int> runnerUp{-1, 0}; // index, numbers
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].hidden || !sheets[i].worksheet)
                continue;
            if (firstVisible < 0)
                firstVisible = static_cast<int>(i);
            const int index = static_cast<int>(i);
            int found = 0;
            // A RowBook is re-pointed at each candidate, and the final selectSheet() below points
            // it back at the winner before reading. An .xlsx sheet is probed with a throwaway
            // reader.
            if (book) {
                if (!book->selectSheet(static_cast<std::uint32_t>(i), &error))
                    return false;
                found = probeNumbers([this] { return book->next(); });
                if (book->failed()) {
                    error = book->error();
                    return false;
                }
            } else {
                std::unique_ptr<XlsxSheetReader> probe = xlsxSheet(index, &error);
                if (!probe)
                    return false;
                found = probeNumbers([&probe] { return probe->next(); });
                if (probe->failed()) {
                    error = probe->error();
                    return false;
                }
            }
            // Worked example with counts 10, 30, 20. Sheet 0 leads at 10. Sheet 1's 30 takes the
            // lead and clears the runner-up, since 20 < 30. Sheet 2's 20 becomes the runner-up,
            // since 40 >= 30. A tie (found == most) keeps the earlier sheet as leader.
            if (found > most) {
                if (most * 2 >= found && most > 0)
                    runnerUp = {sheetIndex, most};
                else
                    runnerUp = {-1, 0};
                most = found;
                sheetIndex = index;
            } else if (found > 0 && found * 2 >= most && found > runnerUp.second) {
                // The found > 0 test keeps sheets without numbers from becoming the runner-up when
                // most is still 0.
                runnerUp = {index, found};
            }
        }
        otherSheet = runnerUp.first;
        // sheetIndex is set only when some sheet found more than zero, so this records whether any
        // numbers were found before falling back to the first visible sheet.
        hasNumbers = sheetIndex >= 0;
        if (sheetIndex < 0)
            sheetIndex = firstVisible;
        if (sheetIndex < 0) {
            error = "a workbook without a visible worksheet";
            return false;
        }
    }
    // This check matters for the name and number paths, which can land on a chart sheet. The
    // automatic path has already skipped them.
    const SheetInfo &chosen = sheets[static_cast<std::size_t>(sheetIndex)];
    if (!chosen.worksheet) {
        error = "sheet \"" + chosen.name + "\" is a chart sheet, not a worksheet";
        return false;
    }
    if (book)
        return book->selectSheet(static_cast<std::uint32_t>(sheetIndex), &error);
    sheet = xlsxSheet(sheetIndex, &error);
    return sheet != nullptr;
}

// Private starts with the given limits; open() copies them into each new Private.
WorkbookReader::WorkbookReader(const ReadLimits &limits) : d(std::make_unique<Private>()) { d->limits = limits; }

WorkbookReader::~WorkbookReader() = default;

bool WorkbookReader::open(const QString &path, const SheetChoice &choice)
{
    const ReadLimits limits = d->limits;
    // Drops everything from a previous open(), including readers and errors, so one reader can be
    // reopened on another file.
    d = std::make_unique<Private>();
    d->limits = limits;
    FileIdentity identity;
    QString ioError;
    // The kind comes from the file's content, not its extension.
    if (!identifyFile(path, &identity, &ioError)) {
        d->error = ioError.toStdString();
        d->failed = true;
        return false;
    }
    d->kind = identity.kind;
    // The format readers take the platform's native form of the path as a std::string.
    const std::string native = platform::nativePath(path);
    bool ok = false;
    if (identity.kind == FileKind::Xlsx) {
        ok = d->openXlsx(native) && d->choose(choice);
    } else if (identity.kind == FileKind::Xls || identity.kind == FileKind::Html
               || identity.kind == FileKind::SpreadsheetXml) {
        ok = d->openBook(native) && d->choose(choice);
    } else {
        // Any kind not handled above leaves ok false, with its description as the message.
        d->error = identity.kind == FileKind::Text ? std::string("text, not a workbook") : identity.what;
    }
    d->failed = !ok;
    return ok;
}

// Once failed is set, whether by open() or a reader error, this keeps returning null. A null row
// without a reader failure is the normal end of the sheet.
const Row *WorkbookReader::next()
{
    if (d->failed)
        return nullptr;
    if (d->book) {
        const Row *row = d->book->next();
        if (!row && d->book->failed()) {
            d->failed = true;
            d->error = d->book->error();
        }
        return row;
    }
    if (!d->sheet)
        return nullptr;
    const Row *row = d->sheet->next();
    if (!row && d->sheet->failed()) {
        d->failed = true;
        d->error = d->sheet->error();
    }
    return row;
}

bool WorkbookReader::failed() const { return d->failed; }

QString WorkbookReader::errorString() const { return QString::fromStdString(d->error); }

const std::vector<SheetInfo> &WorkbookReader::sheets() const { return d->sheets; }

int WorkbookReader::sheetIndex() const { return d->sheetIndex; }

bool WorkbookReader::sheetHasNumbers() const { return d->hasNumbers; }

int WorkbookReader::otherSheetIndex() const { return d->otherSheet; }

// Counts in the active reader's own units, as the header describes. Before a sheet is ready both
// values are 0.
std::uint64_t WorkbookReader::progressDone() const
{
    if (d->book)
        return d->book->progressDone();
    return d->sheet ? d->sheet->bytesDone() : 0;
}

std::uint64_t WorkbookReader::progressTotal() const
{
    if (d->book)
        return d->book->progressTotal();
    return d->sheet ? d->sheet->bytesTotal() : 0;
}

} // namespace workbook
