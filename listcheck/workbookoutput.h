#pragma once
// The checked list as a workbook (.xlsx): takes the run's annotated CSV
// text record by record and writes each as a sheet row through
// workbook::WorkbookWriter. The input's own cells come from the typed rows
// the workbook input kept (numbers, dates and booleans stay what they
// were), or, for a CSV input, from the record's fields as text. The
// appended columns are text; a row whose verdict is not valid is flagged;
// "汇总" gets the summary's counts at commit.

#include "listcheck/output.h"
#include "listcheck/workbook/workbookwriter.h"
#include "listcheck/workbookinput.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace listcheck {

struct Summary;

class WorkbookOutput : public Output {
public:
    // summary is read at commit(); typedRows may be null (a CSV input).
    WorkbookOutput(QString target, QString sheetName, const Summary *summary, TypedRows *typedRows, bool english);

    bool open(const ListLayout &layout) override;
    bool write(const char *data, std::size_t size) override;
    bool commit() override;
    void cancel() override;
    const Problem &failure() const override { return m_failure; }

private:
    bool fail(const QString &message);
    // Splits the complete records at the start of m_text and writes them.
    bool writeRecords(bool atEnd);
    bool writeRecord(std::string_view record);

    const QString m_target;
    const QString m_sheetName;
    const Summary *const m_summary;
    TypedRows *const m_typedRows;
    const bool m_english;

    workbook::WorkbookWriter m_writer;
    ListLayout m_layout;
    char m_delimiter = ',';
    std::string m_text;       // bytes not yet split into records
    bool m_started = false;   // a byte order mark is looked for at the start
    bool m_headerDue = false; // the next record is the header row
    std::vector<std::string> m_fields;
    std::vector<workbook::Cell> m_cells;
    std::vector<std::string_view> m_appended;
    std::vector<std::string_view> m_validWords;
    Problem m_failure;
};

} // namespace listcheck
