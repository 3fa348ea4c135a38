#pragma once
// Checks a whole list of identity numbers: a CSV file (or plain text, one
// number a line) in, every row out in input order with the deep check's
// columns appended. Used by quvexa-check and by a list dropped on the window.

#include "listcheck/problem.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace listcheck {

struct RunOptions {
    QString dbFile;            // region database (sfzq6.mdb)
    int jobs = 0;              // worker threads; 0 = all cores
    QDate today;               // invalid = the current date
    QString column;            // empty = found by header or content; a name or 1-based number
    bool english = false;      // --lang en: English headers and verdict words
    QByteArray inputEncoding;  // empty = detected (UTF-8 with/without BOM or GB 18030)
    QByteArray outputEncoding; // empty = UTF-8 with BOM
    bool summaryOnly = false;  // counts only, no rows written
};

struct Progress {
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1;
    qint64 rows = 0;
};

struct Summary {
    qint64 rows = 0;
    QList<QPair<QString, qint64>>
        counts; // every verdict in a fixed order, word in the run's language, zero counts included
    // Rows reported (unterminated quote, undecodable bytes, missing column)
    // in line order; past 1000 of them, one more without a line counts the rest.
    QList<Problem> problems;
    // Why the run failed; empty when it succeeded.
    Problem failure;
    // The failure lies in an option's value (--column, an encoding name):
    // the command line's usage error.
    bool badOption = false;
    // The failure is that no column holds numbers: the command line may
    // add how to name one.
    bool noNumberColumn = false;
};

// Checks input ("-" = stdin) into output ("-" = stdout; ignored when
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
