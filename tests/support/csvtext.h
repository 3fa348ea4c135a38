// CSV text read back into records, for tests that compare what a program
// wrote cell by cell without another program in between.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace testsupport {

// The records of UTF-8 CSV (a byte order mark skipped): comma-separated,
// RFC 4180 quoting, CR LF or LF line ends.
QList<QStringList> csvRecords(const QByteArray &utf8);

} // namespace testsupport
