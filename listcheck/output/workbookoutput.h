#pragma once
// The checked list as a workbook (.xlsx): takes the run's annotated CSV
// text record by record and writes each as a sheet row through
// workbook::WorkbookWriter. The input's own cells come from the typed rows
// the workbook input kept (numbers, dates and booleans stay what they
// were), or, for a CSV input, from the record's fields as text. A data
// record is the input's columns, the appended ones, then the cells of a row
// wider than the header. Of the appended columns 年龄 is a number and
// 出生日期 a date (in the format the sheet's other dates get); the rest are
// text. A row the run says needs attention (its verdict is not valid) is
// filled; "汇总" gets the summary's counts at commit.
//
// Each row of a workbook input goes to the sheet row it came from, so the
// empty rows stay where they were and 与第N行重复 names the output's row N
// too; a CSV input's records follow one another from row 1 (one left out
// leaves its row empty, as a workbook's does). The records
// above the header (titles) are written as they are. A list without a
// header gets the names of the appended columns in the empty row above its
// first record, or, when there is none (the list starts on row 1), in row 1
// with every record one row down.
//
// Writing a workbook (deflate, and a formatted print per cell) costs more
// than reading one, so it runs on a thread of its own: write() hands over
// blocks of whole records with their typed rows, a few at most in flight.

#include "identity/words.h"
#include "listcheck/input/workbookinput.h"
#include "listcheck/output/output.h"
#include "workbook/workbookwriter.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace listcheck {

struct Summary;

class WorkbookOutput : public Output {
public:
    // summary is read at commit(); typedRows may be null (a CSV input).
    WorkbookOutput(QString target, QString sheetName, const Summary *summary, TypedRows *typedRows,
                   identity::Language language);
    ~WorkbookOutput() override;
    WorkbookOutput(const WorkbookOutput &) = delete;
    WorkbookOutput &operator=(const WorkbookOutput &) = delete;

    bool open(const ListLayout &layout) override;
    bool write(const char *data, std::size_t size) override;
    // Drops the typed rows of rows left out.
    bool skip(std::size_t count) override;
    bool wantsRowAttention() const override { return true; }
    void rowAttention(bool needed) override { m_attention.push_back(needed); }
    bool commit() override;
    void cancel() override;
    const Problem &failure() const override { return m_failure; }

private:
    enum class RecordKind : std::uint8_t { Title, Header, Data, Flagged };
    // Where a record goes (its 0-based sheet row) and what it is.
    struct Record {
        std::uint32_t row = 0;
        RecordKind kind = RecordKind::Data;
    };
    // Whole records of the annotated text, the typed rows they belong to and
    // where each goes.
    struct Block {
        std::string text;
        std::vector<workbook::OwnedRow> typed;
        std::vector<Record> records;
        // A list without a header: the row the appended columns' names go
        // to before the records, or -1.
        std::int64_t headingsRow = -1;
    };

    bool fail(const QString &message);
    // Hands the complete records at the start of m_text to the writer
    // thread; with all, what is left too (it ends where a record does).
    bool handOver(bool all);
    // Where the next record goes, given its typed row (or null).
    Record place(const workbook::OwnedRow *typed, std::int64_t *headingsRow);
    bool push(Block &&block);
    // The writer thread: writes blocks until the last one.
    void writeBlocks();
    bool writeRecord(std::string_view record, const workbook::OwnedRow *typed, Record where);
    bool writeHeadings(std::uint32_t row);
    // Ends the writer thread; true when it wrote everything it was given.
    bool stopWriter();

    const QString m_target;
    const QString m_sheetName;
    const Summary *const m_summary;
    TypedRows *const m_typedRows;
    const identity::Language m_language;

    workbook::WorkbookWriter m_writer; // on the writer thread from open() to stopWriter()
    ListLayout m_layout;
    char m_delimiter = ',';
    std::size_t m_columns = 1;    // the input's: where the appended columns start
    std::string m_text;           // bytes not yet handed over
    bool m_started = false;       // a byte order mark is looked for at the start
    int m_titlesDue = 0;          // records above the header still to come
    bool m_headerDue = false;     // the header row is still to come
    bool m_headingsDue = false;   // no header: the appended columns' names go above the first record
    std::uint32_t m_nextRow = 0;  // the first sheet row still free (a CSV input's next record goes there)
    std::uint32_t m_shift = 0;    // rows every record moves down (a list without a header from row 1)
    std::deque<bool> m_attention; // of the rows given and not yet handed over
    Problem m_failure;

    // Between the two threads.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks;
    bool m_last = false;         // no more blocks will come
    bool m_writerFailed = false; // the writer stopped; m_writerError says why
    QString m_writerError;
    std::thread m_thread;

    // The writer thread's own.
    std::vector<std::string> m_fields;
    std::vector<workbook::Cell> m_cells;
    std::vector<workbook::Cell> m_appended;
    std::vector<workbook::Cell> m_surplus;
};

} // namespace listcheck
