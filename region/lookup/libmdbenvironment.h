#pragma once
// libmdb reads a few environment variables whenever it opens a database:
// MDBICONV would also convert column names (then no column is found by
// name), MDB_JET3_CHARSET overrides a Jet 3 file's own code page, and
// MDBOPTS turns on debug dumps to stdout. None of them may change what the
// lookup reads, so every program that reads region databases clears them
// once, first thing in main, before any thread starts: changing the
// environment while another thread may read it is a data race. The lookup
// itself never writes the environment.

namespace region {

void clearLibmdbEnvironment();

} // namespace region
