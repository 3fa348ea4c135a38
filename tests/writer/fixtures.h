// Databases the writer tests build and read back: every shape of region
// table the lookup has to cope with, in both formats.
#pragma once

#include "region/writer/mdbwriter.h"

struct Fixture {
    const char *name;
    jet::DatabaseSpec db;
};

QList<Fixture> writerFixtures();

// A cell for failure messages: its text in quotes, or NULL.
QString describeCell(const jet::Cell &c);
