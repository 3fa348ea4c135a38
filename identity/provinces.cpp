#include "identity/provinces.h"

#include "identity/provincetable.h"

#include <algorithm>
#include <iterator>

namespace identity {

const Province *provinceByCode(int code)
{
    using provincetable::kRows;
    const auto at = std::lower_bound(std::begin(kRows), std::end(kRows), code,
                                     [](const Province &row, int key) { return row.code < key; });
    if (at == std::end(kRows) || at->code != code)
        return nullptr;
    return &*at;
}

} // namespace identity
