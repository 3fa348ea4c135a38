#include "regionnames.h"

#include "regionlookup.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <string>
#include <unordered_map>

namespace listcheck {
namespace {

// Looks each code up once in the open table and keeps the answer.
class CachedLookup final : public RegionNames {
public:
    CachedLookup(std::unique_ptr<region::Connection> cn, std::unique_ptr<region::Recordset> rs)
        : m_cn(std::move(cn)), m_rs(std::move(rs)) {}

    Name name(std::uint32_t code) const override
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_cache.find(code);
        if (it == m_cache.end()) {
            const QString key = QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
            const region::LookupResult r = m_rs->findFirst(key);
            Entry e;
            e.found = r.status == region::LookupStatus::Found;
            e.utf8 = r.name.toStdString();
            it = m_cache.emplace(code, std::move(e)).first;
        }
        return {it->second.utf8, it->second.found};
    }

private:
    struct Entry {
        std::string utf8;
        bool found = false;
    };
    std::unique_ptr<region::Connection> m_cn;
    std::unique_ptr<region::Recordset> m_rs;
    mutable QMutex m_mutex;
    mutable std::unordered_map<std::uint32_t, Entry> m_cache;
};

} // namespace

std::unique_ptr<RegionNames> openRegionNames(const QString &dbFile, QString *error)
{
    region::LookupStatus status = region::LookupStatus::Unreadable;
    auto cn = region::Connection::open(dbFile, &status);
    std::unique_ptr<region::Recordset> rs;
    if (cn)
        rs = region::Recordset::open(*cn, QStringLiteral("city"), &status);
    if (!rs) {
        *error = QStringLiteral("%1: %2").arg(dbFile, region::describe(status));
        return nullptr;
    }
    return std::make_unique<CachedLookup>(std::move(cn), std::move(rs));
}

} // namespace listcheck
