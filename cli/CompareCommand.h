#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/TextOutput.h"
#include "inspect/dump/KnownDumps.h"

// quenlow-cli compare DUMP REFERENCE: where a dump differs from a good
// image, chip by chip, and what kind of fault each chip's differences show.
namespace quenlow {

// Runs the command when `arguments` start with "compare". Returns the exit
// status: 0 when the files are identical, 1 when they differ, 2 for a wrong
// command line, a file that cannot be read or an output that cannot be
// written.
std::optional<int> RunCompareCommand(const Catalogue& catalogue, const std::vector<std::u16string>& arguments,
                                     TextOutput& out, TextOutput& err);

}  // namespace quenlow
