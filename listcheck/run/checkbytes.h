#pragma once
// The list check on a list held in memory, with the sizes the reader reads
// and cuts by, the number of workers (RunOptions::jobs) and the field scan
// chosen by the caller. For tests and the fuzzer, which check one list in
// many ways that must all give the same bytes; programs use checkList.

#include "listcheck/input/chunkreader.h"
#include "listcheck/listcheck.h"
#include "listcheck/run/listrun.h"

namespace listcheck {

class RegionNames;

struct CheckTuning {
    ReadSizes read;
    RunTuning run;
};

// Checks input (named name in problems) into *output (left empty when
// options.summaryOnly). options.dbFile is not read: regions stands for it.
bool checkBytes(const QByteArray &input, const QString &name, RegionNames &regions, const RunOptions &options,
                const CheckTuning &tuning, QByteArray *output, Summary *summary);

} // namespace listcheck
