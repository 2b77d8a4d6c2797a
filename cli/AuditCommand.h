#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/TextOutput.h"
#include "inspect/dump/KnownDumps.h"

// The console front end's collection commands: audit, which says what each
// file and archive member of a collection is and how the collection covers
// DAT files, and may collect a clean set; and dat, which writes a DAT file
// of the catalogue or of a collection.
namespace quenlow {

// Runs audit or dat when `arguments` start with it. Returns the exit status:
// 0 when every path was read (and, collecting, every file written), 1 when a
// path could not be read or a write failed, 2 for a wrong command line or a
// DAT file that cannot be read, kWrittenUnreported when files were written
// but not their report.
std::optional<int> RunAuditCommand(const Catalogue& catalogue, const std::vector<std::u16string>& arguments,
                                   TextOutput& out, TextOutput& err);

}  // namespace quenlow
