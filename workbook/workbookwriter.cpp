#include "workbook/workbookwriter.h"

#include "text/utf8.h"
#include "workbook/identityshape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace workbook {

namespace {

constexpr std::size_t kMaxCellCharacters = 32767;

// A new, empty file beside target for libxlsxwriter to write into, made
// with the permissions a new file gets (0666 less the umask), as the target
// itself would be. Empty with *error when the directory is not writable.
QString reserveTemporary(const QFileInfo &target, QString *error)
{
#ifdef _WIN32
    QTemporaryFile file(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = file.errorString();
        return {};
    }
    return file.fileName();
#else
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            target.absoluteDir().filePath(QStringLiteral(".%1.%2")
                                              .arg(target.fileName())
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    *error = QStringLiteral("cannot make a temporary file");
    return {};
#endif
}

} // namespace

WorkbookWriter::WorkbookWriter() = default;

WorkbookWriter::~WorkbookWriter() { discard(); }

bool WorkbookWriter::fail(const QString &message)
{
    m_error = message;
    discard();
    return false;
}

bool WorkbookWriter::open(const QString &target, std::string_view sheetName, int inputColumns)
{
    discard();
    m_error.clear();
    m_target = target;
    m_rows = 0;
    m_columns = 0;
    m_inputColumns = inputColumns;
    const QFileInfo info(target);
    QString why;
    m_temporary = reserveTemporary(info, &why);
    if (m_temporary.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(target, why));

    // The sheet's temporary data goes beside the target too: /tmp may be
    // held in memory.
    const QByteArray directory = QFile::encodeName(info.absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(directory.constData());
    m_workbook = workbook_new_opt(QFile::encodeName(m_temporary).constData(), &options);
    if (!m_workbook)
        return fail(QStringLiteral("%1: cannot start the workbook").arg(target));

    // A tab name: at most 31 characters, none of []:*?/\, not the summary's.
    std::string name;
    std::size_t characters = 0;
    // Repaired first, so the workbook stays well-formed XML.
    std::string valid;
    text::appendValidUtf8(valid, sheetName);
    for (std::size_t i = 0; i < valid.size() && characters < 31;) {
        const auto b = static_cast<unsigned char>(valid[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const char c = valid[i];
        if (len == 1
            && (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\'
                || static_cast<unsigned char>(c) < 0x20))
            name += '_';
        else
            name.append(valid, i, len);
        i += len;
        ++characters;
    }
    while (!name.empty() && name.front() == '\'')
        name.erase(0, 1);
    while (!name.empty() && name.back() == '\'')
        name.pop_back();
    if (name.empty() || name == kSummarySheetName)
        name = "核验结果";
    m_sheet = workbook_add_worksheet(m_workbook, name.c_str());
    m_summary = workbook_add_worksheet(m_workbook, std::string(kSummarySheetName).c_str());
    if (!m_sheet || !m_summary)
        return fail(QStringLiteral("%1: cannot start the workbook's sheets").arg(target));

    static const char *const kNumberFormats[StyleCount] = {nullptr, "@", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss",
                                                           "hh:mm:ss"};
    for (int flagged = 0; flagged < 2; ++flagged) {
        for (int style = 0; style < StyleCount; ++style) {
            lxw_format *f = workbook_add_format(m_workbook);
            if (kNumberFormats[style])
                format_set_num_format(f, kNumberFormats[style]);
            if (flagged) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, kFlaggedFill);
            }
            m_formats[flagged][style] = f;
        }
    }
    worksheet_freeze_panes(m_sheet, 1, 0);
    return true;
}

lxw_format *WorkbookWriter::format(Style style, bool flagged) const
{
    if (!flagged && style == Plain)
        return nullptr;
    return m_formats[flagged ? 1 : 0][style];
}

bool WorkbookWriter::writeRow(std::span<const Cell> cells, std::span<const std::string_view> appended, bool flagged)
{
    if (!m_workbook)
        return false;
    if (m_rows >= LXW_ROW_MAX)
        return fail(QStringLiteral("%1: more rows than a sheet holds (%2)").arg(m_target).arg(LXW_ROW_MAX));
    if (m_inputColumns < 0)
        m_inputColumns = static_cast<int>(cells.size());
    const auto appendAt = static_cast<std::size_t>(m_inputColumns);
    // The column of input cell i: cells past inputColumns go after the appended ones.
    const auto columnOf = [&](std::size_t i) { return static_cast<lxw_col_t>(i < appendAt ? i : i + appended.size()); };
    const std::size_t width = std::max(cells.size(), appendAt) + appended.size();
    if (width > LXW_COL_MAX)
        return fail(QStringLiteral("%1: row %2 has more columns than a sheet holds (%3)")
                        .arg(m_target)
                        .arg(m_rows + 1)
                        .arg(LXW_COL_MAX));
    const lxw_row_t row = m_rows;
    if (flagged)
        worksheet_set_row(m_sheet, row, LXW_DEF_ROW_HEIGHT, format(Plain, true));

    const auto writeText = [&](lxw_col_t column, std::string_view value, Style style) {
        std::size_t characters = 0;
        if (!text::countUtf8Characters(value, &characters)) {
            m_scratch.clear();
            text::appendValidUtf8(m_scratch, value);
            text::countUtf8Characters(m_scratch, &characters);
        } else {
            m_scratch.assign(value);
        }
        if (characters > kMaxCellCharacters)
            return fail(QStringLiteral("%1: row %2, column %3: a text of %4 characters, more than a cell holds (%5)")
                            .arg(m_target)
                            .arg(row + 1)
                            .arg(column + 1)
                            .arg(characters)
                            .arg(kMaxCellCharacters));
        const lxw_error rc = m_scratch.empty()
            ? (flagged ? worksheet_write_blank(m_sheet, row, column, format(style, flagged)) : LXW_NO_ERROR)
            : worksheet_write_string(m_sheet, row, column, m_scratch.c_str(), format(style, flagged));
        if (rc != LXW_NO_ERROR)
            return fail(
                QStringLiteral("%1: row %2: %3").arg(m_target).arg(row + 1).arg(QString::fromUtf8(lxw_strerror(rc))));
        return true;
    };

    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells[i];
        const lxw_col_t column = columnOf(i);
        lxw_error rc = LXW_NO_ERROR;
        switch (cell.kind) {
        case CellKind::Empty:
            if (flagged)
                rc = worksheet_write_blank(m_sheet, row, column, format(Plain, true));
            break;
        case CellKind::Text:
        case CellKind::Error:
            if (!writeText(column, cell.text, identityLikeText(cell.text) ? Identity : Plain))
                return false;
            break;
        case CellKind::Number:
            if (identityLikeNumber(cell.number)) {
                if (!writeText(column, survivingDigits(cell.number), Identity))
                    return false;
            } else if (std::isfinite(cell.number)) {
                rc = worksheet_write_number(m_sheet, row, column, cell.number, format(Plain, flagged));
            } else if (!writeText(column, cell.text, Plain)) {
                return false;
            }
            break;
        case CellKind::Date: {
            const double whole = std::floor(cell.number);
            const Style style = cell.number < 1 ? Time : cell.number == whole ? Date : DateTime;
            rc = worksheet_write_number(m_sheet, row, column, cell.number, format(style, flagged));
            break;
        }
        case CellKind::Boolean:
            rc = worksheet_write_boolean(m_sheet, row, column, cell.number != 0, format(Plain, flagged));
            break;
        }
        if (rc != LXW_NO_ERROR)
            return fail(
                QStringLiteral("%1: row %2: %3").arg(m_target).arg(row + 1).arg(QString::fromUtf8(lxw_strerror(rc))));
    }
    for (std::size_t i = 0; i < appended.size(); ++i) {
        const auto column = static_cast<lxw_col_t>(appendAt + i);
        if (!writeText(column, appended[i], identityLikeText(appended[i]) ? Identity : Plain))
            return false;
    }
    m_columns = std::max<std::uint32_t>(m_columns, static_cast<std::uint32_t>(width));
    ++m_rows;
    return true;
}

bool WorkbookWriter::writeSummary(std::span<const SummaryCount> counts)
{
    if (!m_workbook)
        return false;
    worksheet_set_column(m_summary, 0, 0, 24, nullptr);
    lxw_row_t row = 0;
    for (const SummaryCount &c : counts) {
        m_scratch.clear();
        text::appendValidUtf8(m_scratch, c.label);
        if (worksheet_write_string(m_summary, row, 0, m_scratch.c_str(), nullptr) != LXW_NO_ERROR
            || (c.counted
                && worksheet_write_number(m_summary, row, 1, static_cast<double>(c.count), nullptr) != LXW_NO_ERROR))
            return fail(QStringLiteral("%1: cannot write the summary").arg(m_target));
        ++row;
    }
    return true;
}

bool WorkbookWriter::commit()
{
    if (!m_workbook)
        return false;
    if (m_rows > 0 && m_columns > 0)
        worksheet_autofilter(m_sheet, 0, 0, m_rows - 1, static_cast<lxw_col_t>(m_columns - 1));
    const lxw_error rc = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (rc != LXW_NO_ERROR)
        return fail(QStringLiteral("%1: %2").arg(m_target, QString::fromUtf8(lxw_strerror(rc))));
    // A result written over an older one keeps the older one's permissions.
    if (QFileInfo::exists(m_target))
        QFile::setPermissions(m_temporary, QFile::permissions(m_target));
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(m_temporary).toStdString(), QFile::encodeName(m_target).toStdString(),
                            ec);
    if (ec)
        return fail(QStringLiteral("%1: %2").arg(m_target, QString::fromLocal8Bit(ec.message())));
    m_temporary.clear();
    return true;
}

void WorkbookWriter::discard()
{
    if (m_workbook) {
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
    }
    m_sheet = nullptr;
    m_summary = nullptr;
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}

} // namespace workbook
