/*
 * Turns a run's Summary into labelled counts and text lines in the chosen language, taking each
 * label from identity's word tables. Verdict and document-type counts follow the enums' order,
 * from 0 up to their counts. The duplicate and cross-check counts are added only when those checks
 * were asked for. checkedLines describes the checked column, naming it by letters for a sheet and
 * by a 1-based number otherwise.
 */
#include "listcheck/summarycounts.h"

#include <string_view>

namespace listcheck {
namespace {

QString text(std::string_view word) { return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())); }

} // namespace

CountList verdictCounts(const Summary &summary, identity::Language language)
{
    CountList counts;
    for (int v = 0; v < identity::kOutcomeCount; ++v)
        counts.append({text(identity::verdictWord(static_cast<identity::Outcome>(v), language)),
                       summary.counts[static_cast<std::size_t>(v)]});
    return counts;
}

CountList typeCounts(const Summary &summary, identity::Language language)
{
    CountList counts;
    for (int t = 0; t < identity::kDocTypeCount; ++t)
        counts.append({text(identity::docTypeWord(static_cast<identity::DocType>(t), language)),
                       summary.types[static_cast<std::size_t>(t)]});
    return counts;
}

QPair<QString, qint64> totalRowCount(const Summary &summary, identity::Language language)
{
    return {text(identity::words(language).summary.totalRows), summary.totalRows};
}

CountList summaryCounts(const Summary &summary, identity::Language language, bool duplicates, bool crossCheck)
{
    const identity::Words::SummaryLabels &w = identity::words(language).summary;
    // The row count and the total row count come first, then the verdicts, then the document
    // types.
    CountList counts = {{text(w.rows), summary.rows}, {text(w.totalRows), summary.totalRows}};
    counts += verdictCounts(summary, language);
    counts += typeCounts(summary, language);
    if (duplicates) {
        counts.append({text(w.duplicateRows), summary.duplicateRows});
        counts.append({text(w.repeatedPersons), summary.repeatedPersons});
    }
    if (crossCheck) {
        counts.append({text(w.crossMismatches), summary.crossMismatches});
        counts.append({text(w.unreadableValues), summary.unreadableValues});
    }
    return counts;
}

QString columnLetters(int column)
{
    QString letters;
    // This is bijective base 26 on column + 1. For column 27: n=28 gives (27)%26=1, so 'B'; then
    // n=27/26=1 gives 'A', which yields "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QStringList checkedLines(const Summary &summary, identity::Language language)
{
    const CheckedColumn &c = summary.checked;
    // A negative column gives no lines at all.
    if (c.column < 0)
        return {};
    const identity::Words::Checked &w = identity::words(language).checked;
    const bool sheet = !c.sheet.isEmpty();
    // A sheet shows the 0-based column as letters; plain text shows it as column + 1.
    const auto columnName = [sheet](int column) { return sheet ? columnLetters(column) : QString::number(column + 1); };
    QString line = text(w.intro);
    if (sheet)
        line += text(w.sheet).arg(c.sheet);
    line += text(w.column).arg(columnName(c.column));
    if (!c.header.isEmpty())
        line += text(w.heading).arg(c.header);
    // A header row above 0 is named by number; 0 or less uses the no-header wording.
    line += c.headerRow > 0 ? text(w.headerRow).arg(c.headerRow) : text(w.noHeader);
    QStringList lines{line};
    // A negative otherColumn adds no line, and neither does an empty otherSheet.
    if (c.otherColumn >= 0)
        lines.append(text(w.otherColumn).arg(columnName(c.otherColumn)));
    if (!c.otherSheet.isEmpty())
        lines.append(text(w.otherSheet).arg(c.otherSheet));
    return lines;
}

} // namespace listcheck
