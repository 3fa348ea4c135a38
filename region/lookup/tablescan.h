#pragma once
// One table of an open database, read row by row in stored order: the
// table definition through libmdb once the checks passed, then the rows of
// the data pages its usage map names. Internal to the lookup; the body of
// Recordset, also used for the system catalog and the whole-table listing.

#include "region/lookup/database.h"
#include "region/lookup/jetguard.h"

#include <optional>
#include <vector>

namespace region {

struct Recordset::Impl {
    Connection::Impl *cn = nullptr;
    MdbCatalogEntry *entry = nullptr;
    MdbTableDef *table = nullptr;
    jetguard::TableCheck check;
    std::vector<jetguard::CrackColumn> crack;  // table->columns order
    std::vector<MdbField> fields;
    std::vector<jetguard::FieldPos> positions;
    int codeCol = -1;  // of table city, found when it is opened
    int nameCol = -1;

    Impl() = default;
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    ~Impl();

    MdbColumn *column(unsigned i) const { return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i)); }
    int columnIndex(const char *name) const;

    // Reads the definition on tdefPage with libmdb, after the checks say
    // every read it makes stays in the file. Builds the catalog entry itself
    // instead of going through mdb_read_catalog, which parses property blobs
    // that can hang or flood the terminal and that a lookup never needs.
    bool load(Connection::Impl &conn, quint32 tdefPage, const char *name, int objectType);

    enum class Walk { Done, Stopped, Corrupt };

    // Visits the rows in stored order, as Access shows them: the data pages
    // in usage-map order, the rows of each page in slot order. Deleted rows
    // are left out; a row that moved to another page is read where its
    // pointer leads, in the pointer's place (the moved row itself is flagged
    // deleted, so it is not met twice). Each row is checked and its field
    // positions computed exactly as mdb_crack_row will; `visit()` reads the
    // stored bytes at those positions (nothing converted) and returns true
    // to stop. Only a row the caller wants is then handed to libmdb, through
    // crackCurrent().
    template <typename Visit>
    Walk walk(Visit &&visit)
    {
        const jetguard::JetLayout &layout = *cn->layout;
        for (quint32 pg : check.dataPages) {
            const uchar *page = cn->page(pg);
            // Pages the map names that hold another object's rows: libmdb's
            // own scan skips them too (with a warning we do not want).
            if (page[0] != jet::page::data || jet::get32(page + 4) != check.tdefPage)
                continue;
            const int rows = jetguard::dataPageRowCount(page, layout);
            if (rows < 0)
                return Walk::Corrupt;
            for (int r = 0; r < rows; ++r) {
                jetguard::RowSlot slot;
                if (!jetguard::rowSlot(page, layout, r, &slot))
                    return Walk::Corrupt;
                const uchar *rowPage = page;
                quint32 rowPg = pg;
                if (slot.deleted || slot.size == 0)
                    continue;
                if (slot.lookup) {
                    switch (jetguard::scanRow(cn->bytes, layout, check.tdefPage, page, pg, slot, &rowPage, &rowPg, &slot)) {
                    case jetguard::ScanRow::Skip:
                        continue;
                    case jetguard::ScanRow::Corrupt:
                        return Walk::Corrupt;
                    case jetguard::ScanRow::Row:
                        break;
                    }
                }
                if (!jetguard::crackRow(rowPage, layout, slot.start, slot.size, crack.data(), int(crack.size()),
                                        table->num_var_cols, positions.data(), offsets))
                    return Walk::Corrupt;
                current = {rowPg, slot.start, slot.size, rowPage};
                if (visit())
                    return Walk::Stopped;
            }
        }
        return Walk::Done;
    }

    // Stored bytes of column i in the current row, or nullptr for NULL.
    const uchar *stored(int i, int *size) const
    {
        const jetguard::FieldPos &f = positions[size_t(i)];
        *size = f.size;
        return f.null ? nullptr : current.page + f.start;
    }

    // libmdb's split of the current row (mdb_crack_row on its own copy of
    // the page). The checks made it safe; it must agree with them.
    const MdbField *crackCurrent();

    // Text of column i (text or memo) in the current row, after
    // crackCurrent(): std::nullopt when a memo's storage is damaged; *isNull
    // for NULL.
    std::optional<QString> text(int i, bool *isNull) const;

    struct Current {
        quint32 pg = 0;
        int start = 0;
        int size = 0;
        const uchar *page = nullptr;
    } current;
    std::vector<unsigned> offsets;
};

} // namespace region
