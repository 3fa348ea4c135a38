/*
 * Opens the input, the output and the region-name database, and hands them to a ListRun. The input
 * is a CSV list from a file or standard input, or one sheet of a workbook; a sheet is wrapped in a
 * WorkbookInput so the run reads it as CSV text. checkFiles rejects option combinations that
 * cannot work before anything is opened, and after the run it turns the problems' text lines back
 * into the sheet rows the clerk sees. checkList is the entry point that also turns a failure into
 * a message, and writesWorkbook decides the output format.
 */
#include "listcheck/listcheck.h"

#include "listcheck/check/regionnames.h"
#include "listcheck/input/chunkreader.h"
#include "listcheck/input/workbookinput.h"
#include "listcheck/output/outputsink.h"
#include "listcheck/output/workbookoutput.h"
#include "listcheck/run/listrun.h"
#include "platform/files.h"
#include "workbook/filekind.h"
#include "workbook/workbookreader.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace listcheck {
namespace {

QString displayName(const QString &path) { return path == QLatin1String("-") ? QStringLiteral("<stdin>") : path; }

bool hasXlsxSuffix(const QString &path) { return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive); }

// The sheet option as the reader takes it: a number is the sheet's place.
workbook::SheetChoice sheetChoice(const QString &sheet)
{
    workbook::SheetChoice choice;
    bool number = false;
    const int n = sheet.toInt(&number);
    // Only a positive number is a sheet's place, so "0", "-1" or "Sheet1" are looked up as names.
    if (number && n > 0)
        choice.number = n;
    else
        choice.name = sheet;
    return choice;
}

// The sheet's name for the checked sheet and for messages.
QString sheetName(const workbook::WorkbookReader &reader)
{
    const auto &sheets = reader.sheets();
    const int i = reader.sheetIndex();
    // An index outside the sheet list gives an empty name rather than a failure.
    if (i < 0 || static_cast<std::size_t>(i) >= sheets.size())
        return {};
    return QString::fromStdString(sheets[static_cast<std::size_t>(i)].name);
}

// Opens the input, the output and the database, and runs the check.
bool checkFiles(const QString &input, const QString &output, const RunOptions &options, Summary *summary,
                const std::function<void(const Progress &)> &progress, const std::atomic_bool *cancel)
{
    *summary = Summary();
    // Every early exit goes through here, so a false return always leaves the reason in
    // summary->failure.
    const auto fail = [summary](Problem problem) {
        summary->failure = std::move(problem);
        return false;
    };
    const bool fromStdin = input == QLatin1String("-");
    const bool toStdout = output == QLatin1String("-");
    const bool write = !options.summaryOnly;
    const bool workbookOut = write && writesWorkbook(output, options);
    // The check is skipped for "-" on either side, and when only a summary is written (nothing is
    // overwritten then).
    if (write && !fromStdin && !toStdout && platform::sameFile(input, output))
        return fail({output, 0, QStringLiteral("the output would overwrite the input")});
    if (workbookOut && toStdout)
        return fail({output, 0, QStringLiteral("a workbook cannot be written to standard output: name an .xlsx file")});

    // What the input is, by its content: a list, a workbook, or a file
    // that is neither (read as text, it would give rows of garbage).
    workbook::FileIdentity identity;
    const QFileInfo info(input);
    // Standard input is never identified: identity keeps its default, and binary input from it is
    // refused later by the run (refuseBinary).
    if (!fromStdin) {
        if (info.isDir())
            return fail({input, 0, QStringLiteral("is a directory")});
        QString error;
        if (!workbook::identifyFile(input, &identity, &error))
            return fail({input, 0, error});
    }
    const bool workbookIn = workbook::isWorkbook(identity.kind);
    if (!workbookIn && identity.kind != workbook::FileKind::Text)
        return fail({input, 0, QString::fromStdString(identity.what)});
    if (workbookIn && !options.inputEncoding.isEmpty())
        return fail({input, 0, QStringLiteral("is a workbook: an input encoding applies only to a CSV list")});
    if (workbookOut && !options.outputEncoding.isEmpty())
        return fail({output, 0, QStringLiteral("is a workbook: an output encoding applies only to a CSV output")});

    Encoding outputEncoding = Encoding::Utf8;
    // On failure outputEncoding has already filled summary, so this returns false without calling
    // fail.
    if (!ListRun::outputEncoding(options, &outputEncoding, summary))
        return false;
    QString dbError;
    const std::unique_ptr<RegionNames> regions =
        options.dbFile.isEmpty() ? RegionNames::bundled() : RegionNames::open(options.dbFile, &dbError);
    if (!regions)
        return fail({options.dbFile, 0, dbError});

    // These are declared before reader, sink and run, so they are destroyed after them: the reader
    // reads from in, and the lambdas below point into book and sheet.
    QFile file;
    workbook::WorkbookReader book;
    TypedRows typedRows;
    std::unique_ptr<QIODevice> sheet;
    QIODevice *in = &file;
    QString inputName = displayName(input);
    qint64 bytesTotal = -1;
    RunTuning tuning;
    if (workbookIn) {
        if (!book.open(input, sheetChoice(options.sheet)))
            return fail({input, 0, book.errorString()});
        sheet = std::make_unique<WorkbookInput>(book, workbookOut ? &typedRows : nullptr);
        in = sheet.get();
        inputName = QStringLiteral("%1 (sheet \"%2\")").arg(input, sheetName(book));
        // For a workbook, progress is counted in the reader's own units: bytesTotal and inputDone
        // must come from the same reader.
        bytesTotal = static_cast<qint64>(book.progressTotal());
        tuning.inputDone = [&book] { return static_cast<qint64>(book.progressDone()); };
        tuning.delimiter = WorkbookInput::kDelimiter;
        tuning.sheetRows = true;
        // Read on this thread as the run collects, so the rows asked for are known.
        const auto *rows = static_cast<const WorkbookInput *>(sheet.get());
        tuning.rowOfLine = [rows](qint64 line) { return rows->sheetRow(line); };
    } else {
        if (!fromStdin)
            file.setFileName(input);
        tuning.refuseBinary = fromStdin;
        // Opening fails here with the file's own error text, named as the user gave it ("<stdin>"
        // for "-").
        if (fromStdin ? !file.open(stdin, QIODevice::ReadOnly) : !file.open(QIODevice::ReadOnly))
            return fail({displayName(input), 0, file.errorString()});
        // Only a regular file has a size to measure progress by; a pipe or device keeps bytesTotal
        // at -1.
        if (!fromStdin && info.isFile()) {
            bytesTotal = info.size();
            tuning.inputFile = input;
        }
    }

    ChunkReader reader(*in, inputName);
    std::unique_ptr<Output> sink;
    // typedRows is filled only when the input is a workbook and the output is one too (see the
    // constructor's pointer above), so only then is it passed on.
    if (workbookOut)
        sink = std::make_unique<WorkbookOutput>(output, workbookIn ? sheetName(book) : QString(), summary,
                                                workbookIn ? &typedRows : nullptr, options.language);
    else
        sink = std::make_unique<OutputSink>(output);
    ListRun run(options, tuning, summary, progress, cancel);
    if (workbookIn) {
        // Known before the run, so the checked workbook's 汇总 names them.
        summary->checked.sheet = sheetName(book);
        const int other = book.otherSheetIndex();
        if (other >= 0)
            summary->checked.otherSheet = QString::fromStdString(book.sheets()[static_cast<std::size_t>(other)].name);
    }
    // With summaryOnly the run gets no sink and writes nothing.
    const bool ok = run.exec(reader, bytesTotal, write ? sink.get() : nullptr, outputEncoding, *regions);
    if (workbookIn) {
        // Problems name the row the spreadsheet shows.
        const auto *rows = static_cast<const WorkbookInput *>(sheet.get());
        // sheetRow(0) is 0, so a problem or failure with no line stays without one.
        for (Problem &p : summary->problems)
            p.line = rows->sheetRow(p.line);
        summary->failure.line = rows->sheetRow(summary->failure.line);
    }
    return ok;
}

} // namespace

bool writesWorkbook(const QString &output, const RunOptions &options)
{
    switch (options.outputFormat) {
    case OutputFormat::Csv:
        return false;
    case OutputFormat::Xlsx:
        return true;
    case OutputFormat::ByName:
        break;
    }
    // ByName goes by the suffix, case-insensitively: "out.XLSX" writes a workbook, "out.csv" a CSV
    // file.
    return hasXlsxSuffix(output);
}

bool checkList(const QString &input, const QString &output, const RunOptions &options, Summary *summary,
               const std::function<void(const Progress &)> &progress, const std::atomic_bool *cancel, QString *error)
{
    Summary local;
    // The summary is optional; a local one still carries the failure so that *error can be filled.
    Summary *const s = summary ? summary : &local;
    const bool ok = checkFiles(input, output, options, s, progress, cancel);
    if (!ok && error)
        *error = problemText(s->failure);
    return ok;
}

} // namespace listcheck
