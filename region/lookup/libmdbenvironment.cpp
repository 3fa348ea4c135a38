#include "region/lookup/libmdbenvironment.h"

#include <QtGlobal>

namespace region {

void clearLibmdbEnvironment()
{
    // MDBPATH is not among them: libmdb consults it only for a file opened
    // by name, and the lookup hands libmdb the file's bytes from memory.
    for (const char *name : {"MDBICONV", "MDB_JET3_CHARSET", "MDBOPTS"})
        qunsetenv(name);
}

} // namespace region
