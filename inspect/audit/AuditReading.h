#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "inspect/dump/DumpReport.h"
// UnreadableInput: a file or archive that could not be read at all; what was
// read of it before stays.
#include "inspect/dump/WholeInput.h"

// Reading what an audit audits: a loose file, or each member of an archive.
namespace quenlow {

// A file's bytes, or a member's: the whole of them when `complete`, else the
// first kDumpReadLimit bytes of more.
using EntryFound = std::function<void(std::optional<std::string> member, std::span<const std::uint8_t> bytes, bool complete)>;
// A member passed over, and why.
using EntrySkipped = std::function<void(std::optional<std::string> member, std::string reason)>;

// Reads the file at `path` once: an archive member by member (an archive
// inside it is passed over, unopened), anything else as one entry. Throws
// UnreadableInput for a path that names no regular file, a file that cannot
// be opened and an archive that is damaged.
void ReadInput(const std::u16string& path, DumpBuffer& buffer, const EntryFound& found, const EntrySkipped& skipped);

}  // namespace quenlow
