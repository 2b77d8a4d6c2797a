#include "inspect/dump/KnownDumps.h"

#include <stdexcept>
#include <utility>

namespace quenlow {
namespace {

#include "KnownDumpsTable.inc"

// A CRC-32 is easy to collide: a file whose CRC-32 agrees with a row but
// whose SHA-1 does not is another image, so one disagreeing hash rules the
// row out. A hash the row does not list, or that is not given, says nothing.
bool HashesAgree(const KnownDump& row, std::string_view crc32, std::string_view md5, std::string_view sha1) {
    const std::pair<std::string_view, std::string_view> listedAndGiven[] = {
        {row.crc32, crc32}, {row.md5, md5}, {row.sha1, sha1}};
    bool agrees = false;
    for (const auto& [listed, given] : listedAndGiven) {
        if (listed.empty() || given.empty()) continue;
        if (listed != given) return false;
        agrees = true;
    }
    return agrees;
}

std::span<const KnownDump> addedRows;

}  // namespace

std::span<const KnownDump> KnownDumps() { return kKnownDumps; }

AddedKnownDumps::AddedKnownDumps(std::span<const KnownDump> rows) {
    if (!addedRows.empty()) throw std::logic_error("rows are added to the catalogue already");
    addedRows = rows;
}

AddedKnownDumps::~AddedKnownDumps() { addedRows = {}; }

std::vector<const KnownDump*> FindKnownDumps(std::uint64_t size, std::string_view crc32, std::string_view md5,
                                             std::string_view sha1) {
    std::vector<const KnownDump*> found;
    for (const auto rows : {std::span<const KnownDump>(kKnownDumps), addedRows})
        for (const KnownDump& row : rows)
            if (row.size == size && HashesAgree(row, crc32, md5, sha1)) found.push_back(&row);
    return found;
}

DigestChoice DigestsToTell(std::uint64_t size, std::string_view crc32) {
    DigestChoice needed{false, false};
    for (const auto rows : {std::span<const KnownDump>(kKnownDumps), addedRows})
        for (const KnownDump& row : rows)
            if (row.size == size && (row.crc32.empty() || row.crc32 == crc32)) {
                needed.md5 = needed.md5 || !row.md5.empty();
                needed.sha1 = needed.sha1 || !row.sha1.empty();
            }
    return needed;
}

}  // namespace quenlow
