#pragma once
// Region names for the list check: the county test of the deep check and
// the three names of a number, answered from memory by worker threads.

#include "deepcheck.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

namespace listcheck {

class RegionNames : public identity::CountyCodes {
public:
    struct Name {
        std::string_view utf8; // empty for a NULL or empty name
        bool found = false;
    };
    // code is a six-digit region code as an integer. Safe to call from
    // several threads at once.
    virtual Name name(std::uint32_t code) const = 0;
    bool hasCounty(std::uint32_t code) const override { return name(code).found; }
};

// Reads the region database's table `city`; nullptr and *error
// ("file: message") when it cannot be read.
std::unique_ptr<RegionNames> openRegionNames(const QString &dbFile, QString *error);

} // namespace listcheck
