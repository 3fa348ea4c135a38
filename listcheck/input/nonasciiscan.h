#pragma once
// Where a file's first non-ASCII byte is. A list whose first rows are ASCII
// (numbers, Latin names) says nothing of its encoding there: the Chinese
// text that decides it may come megabytes later. The file is read a block
// at a time and scanned 32 bytes at a time, at the speed memory is read.

#include <QByteArray>
#include <QString>

namespace listcheck {

// The text around the first byte >= 0x80 at or after offset from in the
// file at path: from the start of its line, up to window bytes. Empty when
// there is none (or the file cannot be read again: the caller keeps what
// its sample says). *atEnd: the text runs to the end of the file.
QByteArray firstNonAsciiText(const QString &path, qint64 from, qsizetype window, bool *atEnd);

// The offset of the first byte >= 0x80 in [data, data + size), or size.
std::size_t findNonAscii(const char *data, std::size_t size);

} // namespace listcheck
