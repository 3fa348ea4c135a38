// Whole lists: quvexa-check's run, with the checker's region table.
#include "checker.h"
#include "errors.h"

#include "listcheck/listcheck.h"

#include <QDate>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

// NULL gives an empty QString, so an option string left NULL is passed to the run as empty.
QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// Splits yyyymmdd into year d / 10000, month d / 100 % 100 and day d % 100. A 0 gives a null
// QDate, for a date left unset. Nothing is validated here, because readOptions has already checked
// the date.
QDate day(std::uint32_t d)
{
    return d == 0 ? QDate()
                  : QDate(static_cast<int>(d / 10000), static_cast<int>(d / 100 % 100), static_cast<int>(d % 100));
}

// Starts from the defaults and copies only the bytes the caller's struct has. A program built
// against a shorter struct keeps the defaults for the later fields, and a longer struct is cut to
// this library's size. The values are then checked, and false means *error is set.
bool readOptions(const quvexa_file_options &given, quvexa_file_options *o, quvexa_error *error)
{
    quvexa_file_options_init(o);
    // The struct must reach at least past language, the first field after struct_size, so an unset
    // struct_size of 0 fails here.
    if (given.struct_size < offsetof(quvexa_file_options, language) + sizeof given.language)
        return capi::fail(error, QUVEXA_ERROR_ARGUMENT,
                          "quvexa_file_options: struct_size not set (call quvexa_file_options_init)"),
               false;
    std::memcpy(o, &given, std::min(given.struct_size, sizeof *o));
    o->struct_size = sizeof *o;
    // A date of 0 is the default (today, or the day of the check), so it is not checked.
    if ((o->today != 0 && !capi::calendarDay(o->today)) || (o->age_on != 0 && !capi::calendarDay(o->age_on)))
        return capi::fail(error, QUVEXA_ERROR_OPTION, "a date of the options is not a calendar day (yyyymmdd)"), false;
    if (o->language != QUVEXA_CHINESE && o->language != QUVEXA_ENGLISH)
        return capi::fail(error, QUVEXA_ERROR_OPTION, "unknown language"), false;
    if (o->format < QUVEXA_FORMAT_BY_NAME || o->format > QUVEXA_FORMAT_XLSX)
        return capi::fail(error, QUVEXA_ERROR_OPTION, "unknown output format"), false;
    if (o->threads < 0 || o->header_row < 0)
        return capi::fail(error, QUVEXA_ERROR_OPTION, "threads and header_row may not be negative"), false;
    return true;
}

// What a failure's file says of it: the database's, the output's, else the
// input's.
quvexa_status statusOf(const listcheck::Summary &s, const QString &output, const QString &dbFile)
{
    // The order decides the status. Cancellation comes first, and it counts only when the failure
    // names no file. The missing column and a bad option come next. Only then is the failing file
    // compared with the database and the output, and any other file counts as the input.
    if (s.failure.message == QStringLiteral("cancelled") && s.failure.file.isEmpty())
        return QUVEXA_ERROR_CANCELLED;
    if (s.noNumberColumn)
        return QUVEXA_ERROR_NO_COLUMN;
    if (s.badOption)
        return QUVEXA_ERROR_OPTION;
    if (!dbFile.isEmpty() && s.failure.file == dbFile)
        return QUVEXA_ERROR_DATABASE;
    if (!output.isEmpty() && s.failure.file == output)
        return QUVEXA_ERROR_OUTPUT;
    return QUVEXA_ERROR_INPUT;
}

void fillSummary(const listcheck::Summary &s, quvexa_summary *out)
{
    // Zeroed first, so the unused bytes of the text fields are 0.
    std::memset(out, 0, sizeof *out);
    out->rows = s.rows;
    out->total_rows = s.totalRows;
    std::copy(s.counts.begin(), s.counts.end(), out->verdicts);
    std::copy(s.types.begin(), s.types.end(), out->doc_types);
    out->duplicate_rows = s.duplicateRows;
    out->repeated_persons = s.repeatedPersons;
    out->cross_mismatches = s.crossMismatches;
    out->unreadable_values = s.unreadableValues;
    out->problem_rows = s.problems.size();
    const QByteArray sheet = s.checked.sheet.toUtf8();
    const QByteArray heading = s.checked.header.toUtf8();
    capi::copyText({sheet.constData(), static_cast<std::size_t>(sheet.size())}, out->sheet, sizeof out->sheet);
    capi::copyText({heading.constData(), static_cast<std::size_t>(heading.size())}, out->heading, sizeof out->heading);
    out->column = s.checked.column;
    out->header_row = s.checked.headerRow;
}

} // namespace

extern "C" {

void quvexa_file_options_init(quvexa_file_options *options)
{
    if (!options)
        return;
    // Every field not set below is 0, which means the Chinese language, the format chosen by name,
    // one thread per core, today, no strings, and a header row that is found.
    std::memset(options, 0, sizeof *options);
    options->struct_size = sizeof *options;
    options->duplicates = 1;
    options->cross_check = 1;
}

quvexa_status quvexa_check_file(const quvexa_checker *checker, const char *input, const char *output,
                                const quvexa_file_options *options, quvexa_progress_fn progress, void *user,
                                quvexa_summary *summary, quvexa_error *error)
{
    return capi::guarded(error, [&]() -> quvexa_status {
        quvexa_file_options o;
        // o holds the defaults, so a NULL options pointer checks with them.
        quvexa_file_options_init(&o);
        if (!checker || !input || !*input)
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check_file: a checker and an input are needed");
        if (options && !readOptions(*options, &o, error))
            return error ? error->status : QUVEXA_ERROR_ARGUMENT;
        if (!o.summary_only && (!output || !*output))
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "quvexa_check_file: an output is needed (or summary_only)");

        listcheck::RunOptions run;
        run.dbFile = checker->dbFile;
        run.jobs = o.threads;
        run.today = day(o.today);
        run.ageOn = day(o.age_on);
        run.column = text(o.column);
        run.inputEncoding = o.input_encoding ? QByteArray(o.input_encoding) : QByteArray();
        run.outputEncoding = o.output_encoding ? QByteArray(o.output_encoding) : QByteArray();
        run.summaryOnly = o.summary_only != 0;
        run.sheet = text(o.sheet);
        run.headerRow = o.header_row;
        run.outputFormat = o.format == QUVEXA_FORMAT_CSV ? listcheck::OutputFormat::Csv
            : o.format == QUVEXA_FORMAT_XLSX             ? listcheck::OutputFormat::Xlsx
                                                         : listcheck::OutputFormat::ByName;
        run.language = o.language == QUVEXA_ENGLISH ? identity::Language::English : identity::Language::Chinese;
        run.duplicates = o.duplicates != 0;
        run.crossCheck = o.cross_check != 0;
        run.sexColumn = text(o.sex_column);
        run.birthColumn = text(o.birth_column);
        run.onlyProblems = o.only_problems != 0;

        // Set when the callback returns non-zero. checkList is handed its address, and once it is
        // set the callback is not called again.
        std::atomic_bool cancel{false};
        const auto report = [&](const listcheck::Progress &p) {
            if (!progress || cancel)
                return;
            const quvexa_progress given{p.bytesDone, p.bytesTotal, p.rows};
            if (progress(&given, user) != 0)
                cancel = true;
        };
        const QString in = QString::fromUtf8(input);
        // In summary-only mode output is ignored and left empty, so statusOf never names the
        // output as the failing file.
        const QString out = run.summaryOnly ? QString() : QString::fromUtf8(output);
        listcheck::Summary s;
        QString why;
        if (!listcheck::checkList(in, out, run, &s, report, &cancel, &why))
            return capi::fail(error, statusOf(s, out, checker->dbFile), why);
        if (summary)
            fillSummary(s, summary);
        capi::succeed(error);
        return QUVEXA_OK;
    });
}

} // extern "C"
