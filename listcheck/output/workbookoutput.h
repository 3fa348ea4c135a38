#pragma once
// The checked list as a workbook (.xlsx): takes the run's annotated CSV
// text record by record and writes each as a sheet row through
// workbook::WorkbookWriter. The input's own cells come from the typed rows
// the workbook input kept (numbers, dates and booleans stay what they
// were), or, for a CSV input, from the record's fields as text. The
// appended columns are text; a row whose verdict is not valid is flagged;
// "汇总" gets the summary's counts at commit.
//
// Writing a workbook (deflate, and a formatted print per cell) costs more
// than reading one, so it runs on a thread of its own: write() hands over
// blocks of whole records with their typed rows, a few at most in flight.

#include "listcheck/input/workbookinput.h"
#include "listcheck/output/output.h"
#include "workbook/workbookwriter.h"

#include <QString>

#include <condition_variable>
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
    WorkbookOutput(QString target, QString sheetName, const Summary *summary, TypedRows *typedRows, bool english);
    ~WorkbookOutput() override;
    WorkbookOutput(const WorkbookOutput &) = delete;
    WorkbookOutput &operator=(const WorkbookOutput &) = delete;

    bool open(const ListLayout &layout) override;
    bool write(const char *data, std::size_t size) override;
    // Drops the typed rows of rows left out.
    bool skip(std::size_t count) override;
    bool commit() override;
    void cancel() override;
    const Problem &failure() const override { return m_failure; }

private:
    // Whole records of the annotated text, and the typed rows they belong to.
    struct Block {
        std::string text;
        std::vector<workbook::OwnedRow> typed;
    };

    bool fail(const QString &message);
    // Hands the complete records at the start of m_text to the writer
    // thread; at the end, what is left too.
    bool handOver(bool atEnd);
    // The writer thread: writes blocks until the last one.
    void writeBlocks();
    bool writeRecord(std::string_view record, const workbook::OwnedRow *typed);
    // Ends the writer thread; true when it wrote everything it was given.
    bool stopWriter();

    const QString m_target;
    const QString m_sheetName;
    const Summary *const m_summary;
    TypedRows *const m_typedRows;
    const bool m_english;

    workbook::WorkbookWriter m_writer; // on the writer thread from open() to stopWriter()
    ListLayout m_layout;
    char m_delimiter = ',';
    std::string m_text;     // bytes not yet handed over
    bool m_started = false; // a byte order mark is looked for at the start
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
    bool m_headerDue = false; // the next record is the header row
    std::vector<std::string> m_fields;
    std::vector<workbook::Cell> m_cells;
    std::vector<std::string_view> m_appended;
    std::vector<std::string_view> m_validWords;
};

} // namespace listcheck
