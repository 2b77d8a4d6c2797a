#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/TextOutput.h"
#include "inspect/dump/KnownDumps.h"

// The console front end's workbench: split, join, repair, fix-crc and set, each a
// word before its arguments. Each checks its result with the dump report
// before it writes, writes only new files (an input never), and prints the
// report of what it wrote.
namespace quenlow {

// Runs the workbench command that `arguments` start with, if they start with
// one. Returns the exit status: 0 when everything was written and the result
// is good, 1 when the command refused or a write failed, 2 for a wrong
// command line, 3 when join wrote an image whose order nothing confirms,
// kWrittenUnreported when the files were written but not their report.
std::optional<int> RunWorkbenchCommand(const Catalogue& catalogue, const std::vector<std::u16string>& arguments,
                                       TextOutput& out, TextOutput& err);

}  // namespace quenlow
