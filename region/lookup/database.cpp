#include "region/lookup/database.h"

#include "region/lookup/filesnapshot.h"

#include <memory>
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
    // may exceed libmdb's bind size). Left uninitialised: the conversion
    // writes what is read back, and zeroing libmdb's 16 KiB bind size for
    // each of a table's ten thousand names was most of the start-up of a
    // list check.
    const size_t room = size_t(size) * 3 + 16;
    char small[512];
    std::unique_ptr<char[]> large;
    char *buf = small;
    if (room > sizeof small) {
        large.reset(new char[room]);
        buf = large.get();
    }
    const int n = mdb_unicode2ascii(mdb, static_cast<const char *>(data), size_t(size), buf, room);
    return QString::fromUtf8(buf, n);
}

Connection::Connection(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Connection::~Connection() = default;

bool Connection::isJet3() const { return !d->layout->jet4(); }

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
