#pragma once
// What the workbook tests share: running the fixture programs, a sheet read
// into owned values, and the table of cell kinds every producer's workbook
// is checked against.

#include "workbook/cell.h"
#include "workbook/workbookreader.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace workbooktest {

// Runs program with args; false with *error (its exit status and stderr).
bool run(const QString &program, const QStringList &args, QByteArray *output, QString *error, int timeoutMs = 120000);

// make_fixtures.py into directory.
bool makeFixtures(const QString &directory, QString *error);

struct ReadCell {
    workbook::CellKind kind = workbook::CellKind::Empty;
    bool formula = false;
    double number = 0;
    QString text;
};
using SheetRows = QMap<quint32, QList<ReadCell>>; // row number: cells from column A

// The whole sheet; false with *error.
bool readSheet(const QString &path, const workbook::SheetChoice &choice, SheetRows *rows, QString *error);

// The cell at a reference such as "B12" (Empty when the row or cell is absent).
ReadCell cellAt(const SheetRows &rows, const QString &reference);

enum Producer : unsigned {
    Openpyxl = 1,        // kinds.xlsx, written by openpyxl
    LibreOfficeXlsx = 2, // kinds.fods saved as .xlsx by LibreOffice
    LibreOfficeXls = 4,  // kinds.fods saved as .xls by LibreOffice
};

// QTest rows for one producer: columns file (a name in the fixture
// directory), sheet, reference, kind (int), text, number (NaN: not checked),
// formula, digits (workbook::survivingDigits of the number; empty: not
// checked).
void addCellKindColumns();
void addCellKindRows(Producer producer);
// Checks the current row of that table against the sheets read from
// directory (read once and kept in cache).
void checkCellKind(const QString &directory, QMap<QString, SheetRows> *cache);

// The row numbers of the kinds sheet: 1 to 12, then 15 to 20.
QList<quint32> kindsRowNumbers();

} // namespace workbooktest
