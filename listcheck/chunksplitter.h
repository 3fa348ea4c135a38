#pragma once
// Cuts the input into chunks that begin and end at row boundaries, so the
// chunks can be checked in parallel. Only quotes and line ends are looked
// at; a chunk without a quote costs one memchr and one backward search.

#include <cstddef>

namespace listcheck {

// data holds size bytes that start at a row boundary. Returns the length of
// a chunk of about target bytes (at least target, unless eof comes first)
// that ends at a row boundary, or 0 when more data is needed to decide
// (the caller reads more and asks again; at eof the answer is never 0 for a
// non-empty buffer). delimiter 0 reads plain lines, where quotes mean
// nothing.
std::size_t findCut(const char *data, std::size_t size, std::size_t target, bool eof, char delimiter);

} // namespace listcheck
