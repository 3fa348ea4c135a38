#pragma once
// A checked cell in the C structs: the full result, the compact batch row,
// the note items, and the notes column's text made from them again.

#include "checker.h"

#include "quvexa/quvexa.h"

#include <cstddef>

namespace capi {

// The note items of cell into notes (room for QUVEXA_MAX_NOTES); their
// number. Cheap for a cell without notes.
std::uint32_t noteItems(const listcheck::CheckedCell &cell, quvexa_note *notes);
void fillRow(const quvexa_checker &checker, const listcheck::CheckedCell &cell, quvexa_row *row);
// The full result of a row and its notes (notes may be result->notes).
void fillResult(const quvexa_row &row, const quvexa_note *notes, std::uint32_t noteCount, quvexa_result *result);
std::size_t notesText(const quvexa_note *notes, std::uint32_t count, quvexa_language language, char *buffer,
                      std::size_t size);

} // namespace capi
