#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// SameFile: what tells a target that is one of the inputs.
#include "inspect/system/FolderListing.h"

// Files the workbench writes, the way careful editors write them: each to a
// temporary file beside its target, flushed to disk, then renamed into place
// without replacing anything unless asked, all of a set or none. A file that
// is replaced is first moved aside and removed only once the whole set is in
// place. A failure or an interrupt leaves the folders as they were.
namespace quenlow {

struct OutputFile {
    std::u16string path;
    std::span<const std::uint8_t> bytes;
};

// A write that failed, with the path and the system's reason; nothing of the
// set it belonged to is left.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `files` all or nothing, with the attributes of a new file (on POSIX
// systems the umask's mode, or the mode of the user's own file it replaces).
// An existing target is replaced only when `replace` is set; throws
// WriteError for an existing target otherwise (before writing anything, or,
// for one made meanwhile, when its turn comes), and for any failure.
// With `folder`, the files' folder, it is made first when missing (its
// parent must be there), and removed again when the set fails or is
// interrupted.
void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace, const std::u16string& folder = {});

}  // namespace quenlow
