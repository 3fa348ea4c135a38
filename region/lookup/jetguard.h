#pragma once
// Structure checks run on the raw bytes of an Access file before libmdb is
// allowed to parse the same bytes. libmdb 1.0.0 trusts the file: page
// pointers, row offsets and column counts are used unchecked, and several
// of its readers print to the terminal, loop or read past their buffers on
// bad input. Every check mirrors the exact reads libmdb is about to do, so
// that once a check passes the libmdb call stays inside the file, inside its
// buffers and silent. The checks are pure functions of the bytes: no libmdb,
// no I/O. One file per structure:
//
//   headercheck.h    page 0: signature, version, whole pages
//   tabledefcheck.h  a table definition: column entries, names, map pointers
//   usagemap.h       the data pages a table's usage map names
//   rowslots.h       a data page's row offset table, flags, row pointers
//   rowcrack.h       one row split into its fields, as mdb_crack_row does
//   longvalue.h      memo values stored in the row or on long-value pages
//   textcompare.h    stored Jet 4 text compared without conversion

#include "region/lookup/headercheck.h"
#include "region/lookup/longvalue.h"
#include "region/lookup/rowcrack.h"
#include "region/lookup/rowslots.h"
#include "region/lookup/tabledefcheck.h"
#include "region/lookup/textcompare.h"
#include "region/lookup/usagemap.h"
