#pragma once
// Where a run's checked rows go, as the run writes them: the annotated CSV
// text in input order (header first), in the output encoding. OutputSink
// writes it as it is; WorkbookOutput turns it into a checked workbook.

#include "listcheck/input/listlayout.h"
#include "listcheck/problem.h"

#include <cstddef>

namespace listcheck {

class Output {
public:
    virtual ~Output() = default;

    // Called once the layout is known, before anything is written.
    virtual bool open(const ListLayout &layout) = 0;
    virtual bool write(const char *data, std::size_t size) = 0;
    // count input rows are left out here (--only-problems), after the
    // records written so far: an output that keeps something of each input
    // row beside the text (a workbook's typed cells) drops theirs.
    virtual bool skip(std::size_t count)
    {
        static_cast<void>(count);
        return true;
    }
    // Whether the output is told, row by row, which rows need attention (a
    // workbook fills them): rowAttention is then called for every row it is
    // given, in order, before the row's text. The header row is not one.
    virtual bool wantsRowAttention() const { return false; }
    virtual void rowAttention(bool needed) { static_cast<void>(needed); }
    // After the last row, with the summary complete.
    virtual bool commit() = 0;
    // Leaves nothing of a failed or cancelled run behind.
    virtual void cancel() = 0;
    // Why the last call returned false.
    virtual const Problem &failure() const = 0;
};

} // namespace listcheck
