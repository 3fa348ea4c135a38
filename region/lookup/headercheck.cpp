#include "region/lookup/headercheck.h"

#include <cstring>

namespace region::jetguard {

HeaderCheck checkHeader(const QByteArray &file, const JetLayout **layout)
{
    static const char jetName[] = "Standard Jet DB";
    static const char aceName[] = "Standard ACE DB";
    if (file.size() < 2048)
        return HeaderCheck::TooShort;
    const auto *p = reinterpret_cast<const uchar *>(file.constData());
    const uchar *name = p + jet::header::engineName;
    if (p[0] != jet::page::header
        || (std::memcmp(name, jetName, sizeof jetName) != 0 && std::memcmp(name, aceName, sizeof aceName) != 0))
        return HeaderCheck::NotJet;
    // Versions mdb_open accepts: 0 is Jet 3, 1 Jet 4, 2-6 the ACE formats
    // that share Jet 4's page layout.
    const uchar version = p[jet::header::version];
    if (version > 6)
        return HeaderCheck::UnknownVersion;
    const JetLayout &l = version == 0 ? jet::jet3Layout : jet::jet4Layout;
    // Page 2 holds the system catalog's definition; a partial page means the
    // copy stopped short.
    if (file.size() % l.pageSize != 0 || file.size() < 3 * l.pageSize)
        return HeaderCheck::Truncated;
    *layout = &l;
    return HeaderCheck::Ok;
}

const uchar *pageAt(const QByteArray &file, const JetLayout &layout, quint32 page)
{
    const qint64 offset = qint64(page) * layout.pageSize;
    if (offset + layout.pageSize > file.size())
        return nullptr;
    return reinterpret_cast<const uchar *>(file.constData()) + offset;
}

quint32 pageCount(const QByteArray &file, const JetLayout &layout)
{
    return quint32(file.size() / layout.pageSize);
}

} // namespace region::jetguard
