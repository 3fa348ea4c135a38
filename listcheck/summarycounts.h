#pragma once
// A run's counts with their words, in the order every program lists them:
// quvexa-check on stderr, the workbook's sheet 汇总 and the window.

#include "identity/words.h"
#include "listcheck/listcheck.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace listcheck {

using CountList = QList<QPair<QString, qint64>>;

// Every verdict in its fixed order (identity::Outcome), zero counts included.
CountList verdictCounts(const Summary &summary, identity::Language language);

// Every document type in its fixed order (identity::DocType), the same way.
CountList typeCounts(const Summary &summary, identity::Language language);

// The total rows (合计), which are in none of the verdicts' counts.
QPair<QString, qint64> totalRowCount(const Summary &summary, identity::Language language);

// The rows, the total rows, the verdicts, the types, then, where the run looked for them,
// the duplicates' and the cross-check's counts.
CountList summaryCounts(const Summary &summary, identity::Language language, bool duplicates, bool crossCheck);

// What the run checked, as lines: the sheet, the number column (a
// workbook's by letter, a CSV list's by number) with its heading, the header
// row; then a line for a close runner-up column or sheet, naming the option
// that chooses. Empty when no column was decided.
QStringList checkedLines(const Summary &summary, identity::Language language);

// A sheet's column letters: 0 is A, 26 is AA.
QString columnLetters(int column);

} // namespace listcheck
