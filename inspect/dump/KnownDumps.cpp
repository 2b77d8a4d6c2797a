#include "inspect/dump/KnownDumps.h"

#include <iterator>
#include <stdexcept>
#include <utility>

namespace quenlow {
namespace {

#include "KnownDumpsTable.inc"

std::span<const KnownDump> addedRows;

}  // namespace

std::span<const KnownDump> KnownDumps() { return kKnownDumps; }

SizeAndHashes SizeAndHashesOf(const KnownDump& row) { return {row.size, row.crc32, row.md5, row.sha1}; }

// A CRC-32 is easy to collide: a file whose CRC-32 agrees with a row but
// whose SHA-1 does not is another image, so one disagreeing hash rules the
// row out. A hash one side does not list says nothing: a row that lists only
// an MD5 is no image a file known only by its CRC-32 and SHA-1 can be.
bool SameImage(const SizeAndHashes& first, const SizeAndHashes& second) {
    if (first.size != second.size) return false;
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {first.crc32, second.crc32}, {first.md5, second.md5}, {first.sha1, second.sha1}};
    bool agrees = false;
    for (const auto& [one, other] : pairs) {
        if (one.empty() || other.empty()) continue;
        if (one != other) return false;
        agrees = true;
    }
    return agrees;
}

AddedKnownDumps::AddedKnownDumps(std::span<const KnownDump> rows) {
    if (!addedRows.empty()) throw std::logic_error("rows are added to the catalogue already");
    addedRows = rows;
}

AddedKnownDumps::~AddedKnownDumps() { addedRows = {}; }

std::vector<KnownDump> EveryKnownDump() {
    std::vector<KnownDump> rows(std::begin(kKnownDumps), std::end(kKnownDumps));
    rows.insert(rows.end(), addedRows.begin(), addedRows.end());
    return rows;
}

std::vector<const KnownDump*> FindKnownDumps(std::uint64_t size, std::string_view crc32, std::string_view md5,
                                             std::string_view sha1) {
    const SizeAndHashes file{size, crc32, md5, sha1};
    std::vector<const KnownDump*> found;
    for (const auto rows : {std::span<const KnownDump>(kKnownDumps), addedRows})
        for (const KnownDump& row : rows)
            if (SameImage(file, SizeAndHashesOf(row))) found.push_back(&row);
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
