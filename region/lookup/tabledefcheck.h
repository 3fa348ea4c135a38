#pragma once
// A table definition (TDEF page chain): its columns and the pages its usage
// map names, checked the way mdb_read_table and mdb_read_columns read them.

#include "region/lookup/headercheck.h"

#include <QList>

#include <optional>

namespace region::jetguard {

// One column as the table definition stores it, in stored order.
struct RawColumn {
    int type = 0;
    int colNum = 0;     // bit of the null mask
    int varColNum = 0;  // slot in the variable-length offset table
    int fixedOffset = 0;
    int size = 0;
    bool fixed = false;
    QByteArray name;  // stored bytes of the name (not converted)
};

struct TableCheck {
    quint32 tdefPage = 0;
    unsigned numCols = 0;
    unsigned numVarCols = 0;
    QList<RawColumn> columns;  // stored order
    QList<quint32> dataPages;  // in the order libmdb's usage-map walk gives
};

// Validates the table definition on tdefPage the way mdb_read_table and
// mdb_read_columns read it (page chain, column entries, names, usage and
// free map row pointers), and resolves the usage map to the pages it names.
// std::nullopt when anything would leave the file or the page, or a value
// is out of what libmdb can hold.
std::optional<TableCheck> checkTable(const QByteArray &file, const JetLayout &layout, quint32 tdefPage);

} // namespace region::jetguard
