#pragma once
// quvexa-check's options, each in one place: its names, its value, its help
// and what it sets. The parser's options and the help's list of options are
// both made from this table, in its order.

#include "tools/quvexa-check/commandline.h"

#include <QString>

#include <span>

namespace quvexacheck {

struct OptionEntry {
    const char *shortName; // one letter, or nullptr
    const char *longName;
    const char *valueName; // as the help writes the value; nullptr for an option without one
    const char *help;      // the help's lines for it, '\n' between them
    // Takes the option's value (empty for one without) into *line; option
    // is its long form ("--jobs"), as messages name it. Returns what is
    // wrong with the value, or an empty string.
    QString (*take)(CommandLine &line, const QString &option, const QString &value);

    bool hasValue() const { return valueName != nullptr; }
};

std::span<const OptionEntry> optionTable();

} // namespace quvexacheck
