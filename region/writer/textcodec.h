// How text values and object names are stored.
#pragma once

#include "region/writer/columns.h"

namespace jet::detail {

// A text value as it goes into a row. Jet 4: UTF-16LE, or, when every
// character fits in one byte, the compressed form (0xFF 0xFE, then one byte
// per character), which readers recognise by that prefix. Jet 3: the bytes of
// the code page. nullopt, with *error set, when the text cannot be stored.
std::optional<QByteArray> encodeText(const Format &format, quint16 codePage, const QString &text,
                                     QString *error);

// A column name in a table definition: plain UTF-16LE in Jet 4, the code
// page in Jet 3 (never compressed).
std::optional<QByteArray> encodeName(const Format &format, quint16 codePage, const QString &name,
                                     QString *error);

// The collation recorded for a code page's text (Jet 3), or General.
quint16 sortOrderFor(const Format &format, quint16 codePage);

} // namespace jet::detail
