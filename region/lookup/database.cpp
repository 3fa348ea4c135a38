#include "region/lookup/database.h"

#include "region/lookup/filesnapshot.h"

#include <vector>

namespace region {

Connection::Impl::~Impl()
{
    if (mdb)
        mdb_close(mdb);
}

QString Connection::Impl::text(const void *data, int size) const
{
    // Room for every stored byte to become a 3-byte UTF-8 sequence (a memo
    // may exceed libmdb's bind size).
    const size_t room = std::max<size_t>(mdb->bind_size > 0 ? mdb->bind_size : MDB_BIND_SIZE,
                                         size_t(size) * 3 + 16);
    std::vector<char> buf(room);
    const int n = mdb_unicode2ascii(mdb, static_cast<const char *>(data), size_t(size), buf.data(), buf.size());
    return QString::fromUtf8(buf.data(), n);
}

Connection::Connection(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Connection::~Connection() = default;

bool Connection::isJet3() const
{
    return !d->layout->jet4();
}

std::unique_ptr<Connection> Connection::open(const QString &dbFile, LookupStatus *status)
{
    *status = LookupStatus::Unreadable;
    auto impl = std::make_unique<Impl>();
    std::optional<QByteArray> bytes = readFileSnapshot(dbFile);
    if (!bytes)
        return nullptr;
    impl->bytes = std::move(*bytes);
    if (jetguard::checkHeader(impl->bytes, &impl->layout) != jetguard::HeaderCheck::Ok)
        return nullptr;
    impl->mdb = mdb_open_buffer(impl->bytes.data(), size_t(impl->bytes.size()), MDB_NOFLAGS);
    if (!impl->mdb)
        return nullptr;
    // Encrypted pages would reach libmdb deciphered but our checks would see
    // ciphertext; region databases are never encrypted.
    if (impl->mdb->f->db_key != 0 || bool(impl->mdb->f->jet_version == MDB_VER_JET3) != !impl->layout->jet4())
        return nullptr;
    *status = LookupStatus::Found;
    return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

} // namespace region
