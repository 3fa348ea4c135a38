#pragma once
// The checked list as a workbook (.xlsx): takes the run's annotated CSV
// text record by record and writes each as a sheet row through
// workbook::WorkbookWriter. The input's own cells come from the typed rows
// the workbook input kept (numbers, dates and booleans stay what they
// were), or, for a CSV input, from the record's fields as text. The
// appended columns are text; a row the run says needs attention (its
// verdict is not valid) is filled; "汇总" gets the summary's counts at
// commit.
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
    // Whole records of the annotated text, the typed rows they belong to and
    // whether each needs attention.
    struct Block {
        std::string text;
        std::vector<workbook::OwnedRow> typed;
        std::vector<bool> attention;
    };

    bool fail(const QString &message);
    // Hands the complete records at the start of m_text to the writer
    // thread; at the end, what is left too.
    bool handOver(bool atEnd);
    // The writer thread: writes blocks until the last one.
    void writeBlocks();
    bool writeRecord(std::string_view record, const workbook::OwnedRow *typed, bool attention);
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
    std::string m_text;           // bytes not yet handed over
    bool m_started = false;       // a byte order mark is looked for at the start
    bool m_headerDue = false;     // the next record handed over is the header row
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
    std::vector<std::string_view> m_appended;
};

} // namespace listcheck
