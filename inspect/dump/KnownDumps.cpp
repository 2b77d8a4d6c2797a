#include "inspect/dump/KnownDumps.h"

namespace quenlow {
namespace {

#include "KnownDumpsTable.inc"

bool Same(std::string_view listed, std::string_view computed) { return !listed.empty() && listed == computed; }

}  // namespace

std::span<const KnownDump> KnownDumps() { return kKnownDumps; }

std::vector<const KnownDump*> FindKnownDumps(std::uint64_t size, std::string_view crc32, std::string_view md5,
                                             std::string_view sha1) {
    std::vector<const KnownDump*> found;
    for (const KnownDump& row : kKnownDumps)
        if (row.size == size && (Same(row.crc32, crc32) || Same(row.md5, md5) || Same(row.sha1, sha1)))
            found.push_back(&row);
    return found;
}

}  // namespace quenlow
