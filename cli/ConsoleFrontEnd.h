#pragma once

#include <string>
#include <vector>

#include "cli/TextOutput.h"

namespace quenlow {

// quenlow-cli [--json] FILE...: loads each file in turn through the program's
// one inspection state and prints its details. Returns the exit status: 0
// when every load completed, 1 when any failed or `out` could not take the
// report, 2 for a wrong command line. Throws nothing: whatever goes wrong is
// told on `err`.
int RunConsoleFrontEnd(const std::vector<std::u16string>& arguments, TextOutput& out, TextOutput& err);

}  // namespace quenlow
