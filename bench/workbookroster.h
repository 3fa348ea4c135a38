#pragma once
// A generated roster for the workbook measurements: name, identity number
// (as text, every tenth as a number, as spreadsheets store them), birth date
// and sex, written as Excel and LibreOffice lay a workbook out (shared
// strings, dates as numbers with a date format) by libxlsxwriter in its
// normal mode.

#include <array>
#include <string>
#include <vector>

namespace workbookbench {

struct RosterRow {
    std::string name;
    std::string number;
    double birthDate = 0; // serial day
    std::string sex;
};

std::vector<RosterRow> makeRoster(int rows);

// Writes the roster with a header row; false when libxlsxwriter fails.
bool writeRoster(const std::vector<RosterRow> &roster, const char *path);

} // namespace workbookbench
