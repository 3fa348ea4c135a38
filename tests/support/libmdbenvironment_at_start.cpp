// Linked into every test program: libmdb's environment variables are
// cleared during static initialisation, before main and before Qt or a test
// starts any thread, as the programs themselves do first thing in main.
#include "region/lookup/libmdbenvironment.h"

namespace {
const bool environmentCleared = (region::clearLibmdbEnvironment(), true);
} // namespace
