#pragma once
// Region names for an identity number, read from the region database
// (sfzq6.mdb, an Access file with table `city`: columns `code` and `name`).
//
// Every lookup opens the file, reads it and closes it again: nothing is kept
// between lookups, so a database replaced while the program runs is read
// afresh by the next lookup. The file is opened read-only and never written.
//
// Rows are read as Access shows them after edits: deleted rows left out,
// rows moved to another page read where they moved, every page the table's
// usage map names, names stored as memo (long) values. A file that is
// missing, unreadable, truncated or corrupt, or lacks the table or its
// columns, gives the empty name and a status saying why; the lookup never
// prints, never crashes and never hangs on such a file.

#include "region/lookup/lookupstatus.h"
#include "region/lookup/regionkeys.h"

#include <QString>
#include <memory>

namespace region {

// Open, read-only libmdb handle on one database file. The file's bytes are
// read once, checked for structure, and handed to libmdb from memory, so
// the handle sees one consistent copy even if the file changes meanwhile.
class Connection {
public:
    struct Impl;

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // nullptr (and *status set) when the file cannot be opened as a database.
    static std::unique_ptr<Connection> open(const QString &dbFile, LookupStatus *status);

    bool isJet3() const;
    Impl &impl() const { return *d; }

private:
    explicit Connection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// One table of an open Connection (libmdb MdbTableDef) with its `code`
// (text) and `name` (text or memo) columns found by name, in any order and
// case.
class Recordset {
public:
    struct Impl;

    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // nullptr (and *status set) when the table is missing or unusable. The
    // Connection must outlive the Recordset.
    static std::unique_ptr<Recordset> open(Connection &cn, const QString &table,
                                           LookupStatus *status);

    // Name of the first row, in stored order, whose code equals key.
    LookupResult findFirst(const QString &key);

    Impl &impl() const { return *d; }

private:
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Opens dbFile into Cn, table `city` into Rs, finds the first row whose
// code equals key and returns its name. Rs and then Cn are closed and
// emptied before it returns, on every path.
LookupResult lookupName(std::unique_ptr<Connection> &Cn, std::unique_ptr<Recordset> &Rs,
                        const QString &dbFile, const QString &key);

} // namespace region
