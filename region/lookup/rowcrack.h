#pragma once
// One row split into its fields, computed exactly as mdb_crack_row will, so
// that libmdb is only ever handed rows whose every read stays inside them.

#include "region/lookup/headercheck.h"

#include <vector>

namespace region::jetguard {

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
    int start = 0;  // offset in the page
    int size = 0;
    bool null = true;
};

// Mirrors mdb_crack_row for one row: computes each column's position as
// libmdb will and rejects the row unless every read it makes (column count,
// null mask, variable offset table, jump table, field bytes) stays within
// the row. On success `out` holds one position per column, in `columns`
// order. `offsets` is scratch space, kept by the caller across rows.
bool crackRow(const uchar *page, const JetLayout &layout, int rowStart, int rowSize,
              const CrackColumn *columns, int numColumns, unsigned numVarCols, FieldPos *out,
              std::vector<unsigned> &offsets);

} // namespace region::jetguard
