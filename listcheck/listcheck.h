#pragma once
// Checks a whole list of identity numbers: a CSV file (or plain text, one
// number a line) or a sheet of a workbook (.xlsx, .xlsm, .xls) in, every row
// out in input order with the deep check's columns appended, as CSV or as a
// workbook. Used by quvexa-check and by a list dropped on the window.

#include "identity/words.h"
#include "listcheck/problem.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>

namespace listcheck {

enum class OutputFormat {
    ByName, // a workbook when the output's name ends in .xlsx, else CSV
    Csv,
    Xlsx,
};

struct RunOptions {
    QString dbFile;            // region database (sfzq6.mdb); empty: the table built into the program
    int jobs = 0;              // worker threads; 0 = all cores
    QDate today;               // invalid = the current date
    QString column;            // empty = found by header or content; a name or 1-based number
    QByteArray inputEncoding;  // empty = detected (UTF-8 with/without BOM or GB 18030)
    QByteArray outputEncoding; // empty = UTF-8 with BOM
    bool summaryOnly = false;  // counts only, no rows written
    QString sheet;             // a workbook's sheet by name or 1-based number; empty = the one with most numbers
    qint64 headerRow = 0;      // the header's row as the clerk sees it (1-based); 0 = found
    OutputFormat outputFormat = OutputFormat::ByName;
    // --lang en: English headers, verdicts and notes.
    identity::Language language = identity::Language::Chinese;
    // Rows of a person listed before get 与第N行重复; the table of numbers
    // seen costs about 16 bytes per distinct number. Off: constant memory.
    bool duplicates = true;
    // The row's own sex and birth-date columns held against the number:
    // found by header name unless named here (a header name or a 1-based number).
    bool crossCheck = true;
    QString sexColumn;
    QString birthColumn;
    QDate ageOn;               // the day of the age column; invalid = today
    bool onlyProblems = false; // write the header and only the rows needing attention
};

// Whether a run with these options writes a workbook to output.
bool writesWorkbook(const QString &output, const RunOptions &options);

struct Progress {
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1;
    qint64 rows = 0;
};

// What a run checked: the clerk reads it to tell whether the guess was right.
struct CheckedColumn {
    QString sheet;        // a workbook's sheet; empty for a CSV list
    int column = -1;      // the number column, 0-based; -1: not found
    QString header;       // its heading; empty without a header row
    qint64 headerRow = 0; // the header's row as the clerk sees it; 0: no header row
    int otherColumn = -1; // a second column nearly as full of numbers, or -1
    QString otherSheet;   // a second sheet nearly as full of numbers, or empty
};

struct Summary {
    CheckedColumn checked;
    qint64 rows = 0;
    // Rows a cell names a total (合计, 总计, 小计) and that hold no number:
    // among the rows, not checked, and in none of the counts below.
    qint64 totalRows = 0;
    // Rows by verdict (the citizen number's, then 其他证件, 已打码,
    // 国籍代码未知) and by document type; summarycounts.h gives them words.
    std::array<qint64, identity::kOutcomeCount> counts{}; // by identity::Outcome
    std::array<qint64, identity::kDocTypeCount> types{};  // by identity::DocType
    // Rows reported (unterminated quote, undecodable bytes, missing column,
    // fields past the header's, a NUL byte)
    // in line order; past 1000 of them, one more without a line counts the rest.
    QList<Problem> problems;
    qint64 duplicateRows = 0;    // rows repeating a person listed before
    qint64 repeatedPersons = 0;  // persons listed more than once
    qint64 crossMismatches = 0;  // rows whose sex or birth date disagrees with the number
    qint64 unreadableValues = 0; // sex or birth-date values that could not be read
    // Why the run failed; empty when it succeeded.
    Problem failure;
    // The failure lies in an option's value (--column, an encoding name):
    // the command line's usage error.
    bool badOption = false;
    // The failure is that no column holds numbers: the command line may
    // add how to name one.
    bool noNumberColumn = false;
};

// Checks input ("-" = stdin; a workbook is told by its content) into output ("-" = stdout; ignored when
// summaryOnly). Runs on the calling thread, with worker threads of its own;
// progress is called on the calling thread at most every ~50 ms and at the
// end. When *cancel becomes true the run stops, nothing is written (no
// output file, no temporary left) and it returns false with the failure
// "cancelled". Output goes to a temporary file beside output, renamed into
// place at the end; an output naming the input is refused.
// Returns false with summary->failure when the input or the database cannot
// be read or the output cannot be written; error (may be null) then holds
// the failure as one line of text (problemText).
bool checkList(const QString &input, const QString &output, const RunOptions &options, Summary *summary,
               const std::function<void(const Progress &)> &progress, const std::atomic_bool *cancel, QString *error);

} // namespace listcheck
