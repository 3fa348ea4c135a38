#pragma once
// The collector's work on a chunk's marked rows, in input order: the
// duplicate lookups, whose answers are spliced into each row's 重复 field,
// for --only-problems, leaving out the rows that need no attention, and for
// an output that asks (a workbook), telling it which rows need attention.
// Workers cannot do either: both depend on the rows before, in other chunks.

#include "listcheck/check/chunkchecker.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/input/encoding.h"

#include <functional>
#include <memory>
#include <string>

namespace listcheck {

class Output;

class MarkedRows {
public:
    // duplicates: look rows up; onlyProblems: leave out the rest.
    // rowOfLine maps a line of the text to the row the user sees (empty:
    // the line itself); expectedRows sizes the duplicate table (0: not known).
    MarkedRows(bool duplicates, bool onlyProblems, identity::Language language, Encoding outputEncoding,
               std::function<qint64(qint64)> rowOfLine, qint64 expectedRows);
    ~MarkedRows();

    // result's rows, whose first line is the text's line lineBase + 1, to
    // output (null: counts only). False when output fails.
    bool take(const ChunkResult &result, qint64 lineBase, Output *output);

    qint64 duplicateRows() const { return m_duplicateRows; }
    qint64 repeatedPersons() const { return m_repeatedPersons; }

private:
    std::unique_ptr<DuplicateTable> m_table;
    const bool m_onlyProblems;
    const identity::Language m_language;
    const Encoding m_outputEncoding;
    const std::function<qint64(qint64)> m_rowOfLine;
    std::string m_text;
    qint64 m_duplicateRows = 0;
    qint64 m_repeatedPersons = 0;
};

} // namespace listcheck
