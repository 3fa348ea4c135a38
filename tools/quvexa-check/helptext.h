#pragma once
// quvexa-check --help: what the program does, its options (from the option
// table), the verdicts, the document types (from their table) and the exit
// statuses.

#include <QString>

namespace quvexacheck {

QString helpText();

} // namespace quvexacheck
