#include "listcheck/workbookoutput.h"

#include "identity/deepcheck.h"
#include "listcheck/chunkchecker.h"
#include "listcheck/listcheck.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace listcheck {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The fields of one CSV record (without its line end), unquoted.
void splitRecord(std::string_view record, char delimiter, std::vector<std::string> &fields)
{
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        std::string &field = fields.emplace_back();
        if (i < record.size() && record[i] == '"') {
            ++i;
            while (i < record.size()) {
                if (record[i] == '"') {
                    if (i + 1 < record.size() && record[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += record[i++];
            }
        }
        const std::size_t end = std::min(record.find(delimiter, i), record.size());
        field.append(record.substr(i, end - i));
        if (end == record.size())
            return;
        i = end + 1;
    }
}

} // namespace

WorkbookOutput::WorkbookOutput(QString target, QString sheetName, const Summary *summary, TypedRows *typedRows,
                               bool english)
    : m_target(std::move(target)), m_sheetName(std::move(sheetName)), m_summary(summary), m_typedRows(typedRows),
      m_english(english)
{
    for (identity::Verdict v : {identity::Verdict::Valid, identity::Verdict::ValidUpgraded})
        m_validWords.push_back(identity::verdictWord(v, english));
}

bool WorkbookOutput::fail(const QString &message)
{
    m_failure = {m_target, 0, message};
    m_writer.discard();
    return false;
}

bool WorkbookOutput::open(const ListLayout &layout)
{
    m_layout = layout;
    m_delimiter = layout.delimiter ? layout.delimiter : ',';
    const QByteArray sheet = m_sheetName.toUtf8();
    if (!m_writer.open(m_target, std::string_view(sheet.constData(), static_cast<std::size_t>(sheet.size())),
                       std::max(layout.columns, 1)))
        return fail(m_writer.errorString());
    m_headerDue = layout.header;
    if (!layout.header) {
        // A list without a header row still gets the names of the
        // appended columns, above blank input columns.
        m_appended.clear();
        for (const char *name : appendedColumnNames(m_english))
            m_appended.emplace_back(name);
        if (!m_writer.writeRow({}, m_appended, false))
            return fail(m_writer.errorString());
    }
    return true;
}

bool WorkbookOutput::write(const char *data, std::size_t size)
{
    m_text.append(data, size);
    if (!m_started && m_text.size() >= kBom.size()) {
        if (std::string_view(m_text).starts_with(kBom))
            m_text.erase(0, kBom.size());
        m_started = true;
    }
    return !m_started || writeRecords(false);
}

bool WorkbookOutput::writeRecords(bool atEnd)
{
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' && !quoted) {
            std::string_view record(m_text.data() + start, i - start);
            if (record.ends_with('\r'))
                record.remove_suffix(1);
            if (!writeRecord(record))
                return false;
            start = i + 1;
        }
    }
    if (atEnd && start < m_text.size()) {
        if (!writeRecord(std::string_view(m_text).substr(start)))
            return false;
        start = m_text.size();
    }
    m_text.erase(0, start);
    return true;
}

bool WorkbookOutput::writeRecord(std::string_view record)
{
    splitRecord(record, m_delimiter, m_fields);
    const std::size_t appendedCount = appendedColumnNames(m_english).size();
    const std::size_t inputCount = m_fields.size() > appendedCount ? m_fields.size() - appendedCount : 0;

    m_appended.clear();
    for (std::size_t i = inputCount; i < m_fields.size(); ++i)
        m_appended.emplace_back(m_fields[i]);

    workbook::OwnedRow typed;
    std::span<const workbook::Cell> cells;
    if (m_typedRows && !m_typedRows->empty()) {
        typed = std::move(m_typedRows->front());
        m_typedRows->pop_front();
        cells = typed.row().cells;
    } else {
        m_cells.clear();
        for (std::size_t i = 0; i < inputCount; ++i) {
            workbook::Cell &cell = m_cells.emplace_back();
            cell.kind = m_fields[i].empty() ? workbook::CellKind::Empty : workbook::CellKind::Text;
            cell.text = m_fields[i];
        }
        cells = m_cells;
    }

    bool flagged = false;
    if (m_headerDue) {
        m_headerDue = false;
    } else if (m_appended.size() > static_cast<std::size_t>(kVerdictColumn)) {
        const std::string_view verdict = m_appended[kVerdictColumn];
        flagged = std::find(m_validWords.begin(), m_validWords.end(), verdict) == m_validWords.end();
    }
    if (!m_writer.writeRow(cells, m_appended, flagged))
        return fail(m_writer.errorString());
    return true;
}

bool WorkbookOutput::commit()
{
    if (!writeRecords(true))
        return false;
    std::vector<QByteArray> labels;
    std::vector<workbook::SummaryCount> counts;
    const auto add = [&](const QString &label, qint64 count) {
        labels.push_back(label.toUtf8());
        counts.push_back({});
        counts.back().count = count;
    };
    if (m_summary) {
        add(m_english ? QStringLiteral("rows") : QStringLiteral("行数"), m_summary->rows);
        for (const auto &[word, count] : m_summary->counts)
            add(word, count);
    }
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i].label = std::string_view(labels[i].constData(), static_cast<std::size_t>(labels[i].size()));
    if (!m_writer.writeSummary(counts) || !m_writer.commit())
        return fail(m_writer.errorString());
    return true;
}

void WorkbookOutput::cancel() { m_writer.discard(); }

} // namespace listcheck
