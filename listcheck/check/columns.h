#pragma once
// The columns appended to every checked row, in the order they are written:
// one table, read by the row writer (each column has its writer there,
// rowcolumns.h), the header row, the long rows and the workbook output. A
// new column is an entry here, its header in identity/words.cpp and its
// ColumnWriter.

#include "identity/words.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace listcheck {

enum class Column : std::uint8_t {
    Number18,
    Verdict,
    Province,
    City,
    County,
    BirthDate,
    Sex,
    Notes,
    DocType,
    Duplicate, // 重复: filled in by the collector, which sees the rows in order
    CrossCheck,
    Age,
};

struct ColumnInfo {
    Column id;
    identity::Word identity::Words::Columns::*header;
};

using Headers = identity::Words::Columns;
inline constexpr std::array kColumns = {
    ColumnInfo{Column::Number18, &Headers::number18},
    ColumnInfo{Column::Verdict, &Headers::verdict},
    ColumnInfo{Column::Province, &Headers::province},
    ColumnInfo{Column::City, &Headers::city},
    ColumnInfo{Column::County, &Headers::county},
    ColumnInfo{Column::BirthDate, &Headers::birthDate},
    ColumnInfo{Column::Sex, &Headers::sex},
    ColumnInfo{Column::Notes, &Headers::notes},
    ColumnInfo{Column::DocType, &Headers::docType},
    ColumnInfo{Column::Duplicate, &Headers::duplicate},
    ColumnInfo{Column::CrossCheck, &Headers::crossCheck},
    ColumnInfo{Column::Age, &Headers::age},
};
constexpr std::size_t kColumnCount = kColumns.size();

// The table lists every column once, in the enum's order: a column's
// place is its value.
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        if (static_cast<std::size_t>(kColumns[i].id) != i)
            return false;
    }
    return true;
}
static_assert(inEnumOrder());

// The 0-based place of a column among the appended ones.
constexpr std::size_t columnIndex(Column id) { return static_cast<std::size_t>(id); }

inline std::string_view columnHeader(const ColumnInfo &column, identity::Language language)
{
    return identity::words(language).columns.*column.header;
}

} // namespace listcheck
