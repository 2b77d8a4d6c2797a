#pragma once

#include <string>
#include <vector>

#include "cli/TextOutput.h"
#include "inspect/dump/KnownDumps.h"

namespace quenlow {

// quenlow-cli [--json] FILE...: loads each file in turn through the program's
// one inspection state and prints its details; or runs the command its first
// word names. Returns the exit status: for the report 0 when every load
// completed, 1 when any failed or `out` could not take the report, 2 for a
// wrong command line (a first word one or two letters from a command's name
// that names no file too); a command's own otherwise. Throws nothing:
// whatever goes wrong is told on `err`. Every file is searched in `catalogue`.
int RunConsoleFrontEnd(const Catalogue& catalogue, const std::vector<std::u16string>& arguments, TextOutput& out,
                       TextOutput& err);

}  // namespace quenlow
