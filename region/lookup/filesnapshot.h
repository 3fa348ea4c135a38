#pragma once
// The lookup's one read of the database file: its whole content, taken once,
// so that the checks and libmdb see the same consistent copy even if the file
// changes meanwhile. Only regular files are read (a FIFO or device named like
// the database would block a plain read), and only up to a size no region
// database comes near.

#include <QByteArray>
#include <QString>

#include <optional>

namespace region {

std::optional<QByteArray> readFileSnapshot(const QString &path);

} // namespace region
