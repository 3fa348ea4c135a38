#pragma once
// Structure checks run on the raw bytes of an Access file before libmdb is
// allowed to parse the same bytes. libmdb 1.0.0 trusts the file: page
// pointers, row offsets and column counts are used unchecked, and several
// of its readers print to the terminal, loop or read past their buffers on
// bad input. Every check here mirrors the exact reads libmdb is about to do,
// so that once a check passes the libmdb call stays inside the file, inside
// its buffers and silent.
//
// Everything here is pure: functions of the bytes, no libmdb, no I/O.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>
#include <vector>

namespace region::jetguard {

// Per-format constants, as libmdb's MdbJet3Constants / MdbJet4Constants.
struct JetLayout {
    bool jet3 = false;
    int pageSize = 0;
    int rowCountOffset = 0;   // data page: number of rows, then the row table
    int numRowsOffset = 0;    // table definition: row count
    int numColsOffset = 0;    // table definition: column count (var count 2 before)
    int numIdxsOffset = 0;
    int numRealIdxsOffset = 0;
    int usageMapOffset = 0;   // table definition: row pointer of the usage map
    int freeMapOffset = 0;
    int colsStartOffset = 0;
    int realIdxEntrySize = 0;
    int colEntrySize = 0;
};

enum class HeaderCheck { Ok, TooShort, NotJet, UnknownVersion, Truncated };

// Checks page 0: the database page type, the "Standard Jet DB"/"Standard ACE
// DB" signature, a version libmdb knows, and a length that is a whole
// number of pages with at least the system pages (0 to 2).
HeaderCheck checkHeader(const QByteArray &file, JetLayout *layout);

// One column as the table definition stores it, in stored order.
struct RawColumn {
    int type = 0;
    int colNum = 0;        // bit of the null mask
    int varColNum = 0;     // slot in the variable-length offset table
    int fixedOffset = 0;
    int size = 0;
    bool fixed = false;
    QByteArray name;       // stored bytes of the name (not converted)
};

struct TableCheck {
    quint32 tdefPage = 0;
    unsigned numCols = 0;
    unsigned numVarCols = 0;
    QList<RawColumn> columns;       // stored order
    QList<quint32> dataPages;       // in the order libmdb's usage-map walk gives
};

// Validates the table definition on tdefPage the way mdb_read_table and
// mdb_read_columns read it (page chain, column entries, names, usage and
// free map row pointers), and resolves the usage map to the data pages that
// belong to this table. std::nullopt when anything would leave the file or
// the page, or a value is out of what libmdb can hold.
std::optional<TableCheck> checkTable(const QByteArray &file, const JetLayout &layout,
                                     quint32 tdefPage);

// Row slot of a data page as mdb_find_row computes it.
struct RowSlot {
    int start = 0;       // offset in the page, flags removed
    int size = 0;
    bool deleted = false;
    bool overflow = false;  // "lookup" flag: the slot holds a pointer to another row
};

// Number of rows on a data page when its row table fits the page, else -1.
int dataPageRowCount(const uchar *page, const JetLayout &layout);
// Slot `row` of a data page; false when the offsets are out of order or range.
bool rowSlot(const uchar *page, const JetLayout &layout, int row, RowSlot *slot);

// Column properties as libmdb's MdbColumn holds them after mdb_read_columns
// (sorted by colNum), which drive mdb_crack_row.
struct CrackColumn {
    int colNum = 0;
    int varColNum = 0;
    int fixedOffset = 0;
    int size = 0;
    bool fixed = false;
};

struct FieldPos {
    int start = 0;   // offset in the page
    int size = 0;
    bool null = true;
};

// Mirrors mdb_crack_row for one row: computes each column's position as
// libmdb will and rejects the row unless every read it makes (column count,
// null mask, variable offset table, jump table, field bytes) stays within
// the row. On success `out` holds one position per column, in `columns`
// order.
// `offsets` is scratch space, kept by the caller across rows.
bool crackRow(const uchar *page, const JetLayout &layout, int rowStart, int rowSize,
              const CrackColumn *columns, int numColumns, unsigned numVarCols,
              FieldPos *out, std::vector<unsigned> &offsets);

// Stored text compare without conversion. Jet 4 text is UCS-2 LE, or, when
// it starts with 0xFF 0xFE, "compressed": one byte per character, a 0x00
// toggling between one- and two-byte runs. keyUtf16 is the key in UTF-16.
bool jet4TextEquals(const uchar *data, int size, const char16_t *key, int keyLength);

} // namespace region::jetguard
