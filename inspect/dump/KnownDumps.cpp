#include "inspect/dump/KnownDumps.h"

#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace quenlow {
namespace {

#include "KnownDumpsTable.inc"

// A row's texts, which a catalogue copies for the rows it owns.
constexpr std::string_view KnownDump::* kTexts[] = {&KnownDump::version, &KnownDump::country, &KnownDump::machine,
                                                   &KnownDump::part,    &KnownDump::crc32,   &KnownDump::sha1,
                                                   &KnownDump::md5,     &KnownDump::source,  &KnownDump::note};

}  // namespace

struct Catalogue::Added {
    std::string texts;  // every row's texts, one after another
    std::vector<KnownDump> rows;  // their texts in `texts`
};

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

Catalogue Catalogue::With(std::span<const KnownDump> rows) const {
    if (rows.empty()) return *this;
    auto added = std::make_shared<Added>();
    added->rows.assign(AddedRows().begin(), AddedRows().end());
    added->rows.insert(added->rows.end(), rows.begin(), rows.end());
    std::size_t length = 0;
    for (const KnownDump& row : added->rows)
        for (const auto text : kTexts) length += (row.*text).size();
    // Room for every text first: appending within it moves none of those
    // already copied, which the rows view.
    added->texts.reserve(length);
    for (KnownDump& row : added->rows)
        for (const auto text : kTexts) {
            const std::size_t start = added->texts.size();
            added->texts += row.*text;
            row.*text = std::string_view(added->texts).substr(start);
        }
    Catalogue catalogue;
    catalogue.added_ = std::move(added);
    return catalogue;
}

std::span<const KnownDump> Catalogue::AddedRows() const {
    return added_ ? std::span<const KnownDump>(added_->rows) : std::span<const KnownDump>();
}

std::vector<KnownDump> Catalogue::Rows() const {
    std::vector<KnownDump> rows(std::begin(kKnownDumps), std::end(kKnownDumps));
    rows.insert(rows.end(), AddedRows().begin(), AddedRows().end());
    return rows;
}

std::vector<const KnownDump*> Catalogue::Find(std::uint64_t size, std::string_view crc32, std::string_view md5,
                                              std::string_view sha1) const {
    const SizeAndHashes file{size, crc32, md5, sha1};
    std::vector<const KnownDump*> found;
    for (const auto rows : {std::span<const KnownDump>(kKnownDumps), AddedRows()})
        for (const KnownDump& row : rows)
            if (SameImage(file, SizeAndHashesOf(row))) found.push_back(&row);
    return found;
}

DigestChoice Catalogue::DigestsToTell(std::uint64_t size, std::string_view crc32) const {
    DigestChoice needed{false, false};
    for (const auto rows : {std::span<const KnownDump>(kKnownDumps), AddedRows()})
        for (const KnownDump& row : rows)
            if (row.size == size && (row.crc32.empty() || row.crc32 == crc32)) {
                needed.md5 = needed.md5 || !row.md5.empty();
                needed.sha1 = needed.sha1 || !row.sha1.empty();
            }
    return needed;
}

const Catalogue& BuiltInCatalogue() {
    // Constant-initialised: no guard on the report's path, nothing to build.
    static constinit const Catalogue builtIn;
    return builtIn;
}

}  // namespace quenlow
