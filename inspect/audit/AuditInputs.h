#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inspect/audit/Audit.h"

// The files the paths given to an audit, or to a DAT of a collection, stand
// for: a file for itself, a folder for every file in it.
namespace quenlow {

struct AuditInputs {
    std::vector<AuditInput> inputs;
    std::vector<std::pair<std::u16string, std::string>> unreadable;  // a folder below a path, and why
    std::vector<std::u16string> empty;  // folders given that hold no file, all read
};

// The files of `paths` in the order given, a folder's in the order of its
// names (and, with `recursive`, those of the folders below it), each with the
// group of its folder, so that chip files given one by one still make sets.
// A folder that cannot be read is told in `unreadable` and passed over; a
// folder given that holds no file is told in `empty`, for a path typed wrong
// looks the same.
AuditInputs AuditInputsOf(const std::vector<std::u16string>& paths, bool recursive);

// Every file an audit of `inputs` against `dats` reads: what its writes
// never replace.
std::vector<std::u16string> FilesRead(const std::vector<AuditInput>& inputs, const std::vector<AuditDat>& dats = {});

}  // namespace quenlow
