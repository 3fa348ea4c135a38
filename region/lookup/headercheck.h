#pragma once
// Page 0 of an Access file: which of the two page formats it uses.

#include "region/jet/jetformat.h"

#include <QByteArray>

namespace region::jetguard {

using JetLayout = jet::Layout;

enum class HeaderCheck { Ok, TooShort, NotJet, UnknownVersion, Truncated };

// Checks page 0: the database page type, the "Standard Jet DB"/"Standard ACE
// DB" signature, a version libmdb knows, and a length that is a whole
// number of pages with at least the system pages (0 to 2). On Ok, *layout
// points at the file's page layout.
HeaderCheck checkHeader(const QByteArray &file, const JetLayout **layout);

// The page's bytes when the whole page lies in the file, else nullptr.
const uchar *pageAt(const QByteArray &file, const JetLayout &layout, quint32 page);
quint32 pageCount(const QByteArray &file, const JetLayout &layout);

} // namespace region::jetguard
