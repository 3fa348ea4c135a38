#pragma once
// The open database behind a Connection: the file's bytes, its page layout
// and the libmdb handle reading those bytes from memory. Internal to the
// lookup; names libmdb's types.

#include "region/lookup/regionlookup.h"

#include "region/lookup/headercheck.h"

#include "region/lookup/libmdbheader.h"

#include <QByteArray>

namespace region {

struct Connection::Impl {
    QByteArray bytes; // libmdb reads these through fmemopen: must outlive mdb
    const jetguard::JetLayout *layout = nullptr;
    MdbHandle *mdb = nullptr;

    Impl() = default;
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    ~Impl();

    const uchar *page(quint32 n) const
    {
        return reinterpret_cast<const uchar *>(bytes.constData()) + qint64(n) * layout->pageSize;
    }

    // Converts stored text (Jet 4 UCS-2 or compressed, Jet 3 code page) to a
    // QString the way libmdb converts a bound column.
    QString text(const void *data, int size) const;
};

} // namespace region
