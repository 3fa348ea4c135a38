// Page 0, the database definition page.
#pragma once

#include "region/writer/columns.h"

namespace jet::detail {

QByteArray buildHeaderPage(const Format &format, const TextSettings &text);

} // namespace jet::detail
