#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "inspect/dump/Digests.h"

// The catalogue of known dumps: images and chip parts that collectors and
// emulators list, built into the program from data/known-dumps.tsv. Its
// countries and machines are the dump report's words (DumpTables.h).
namespace quenlow {

struct KnownDump {
    std::string_view version;  // "2.06", "EmuTOS 1.3"
    std::string_view country;  // "US", "CH-DE", "all"; empty when the source gives none
    std::string_view machine;  // "STE/Mega STE"; empty when the source gives none
    std::uint64_t size;
    std::string_view part;  // "whole", or which chip's bytes
    std::string_view crc32, sha1, md5;  // lowercase hexadecimal; empty when the source gives none
    std::string_view source;  // where the row comes from: repository, file, commit
    std::string_view note;
    bool badDump;  // the source flags this dump as bad
};

// Every row of the built-in catalogue, in its order.
std::span<const KnownDump> KnownDumps();

// What a file or a row is known by: its size and its hashes, lowercase
// hexadecimal, a hash empty where it is not known or not listed.
struct SizeAndHashes {
    std::uint64_t size;
    std::string_view crc32, md5, sha1;
};
SizeAndHashes SizeAndHashesOf(const KnownDump& row);

// Whether a file and a row (of the catalogue or of a DAT), or two rows, are
// one image: their sizes agree, at least one hash both list agrees, and none
// disagrees. The one rule by which the program tells an image by its hashes.
bool SameImage(const SizeAndHashes& first, const SizeAndHashes& second);

// The catalogue a file is searched in: the built-in rows, then rows added
// for a run (a collection's DAT files, a test's synthetic dumps). A value:
// it owns the added rows and their texts, copies share them, and a row
// found stays valid while any copy lives. Catalogues with different rows
// can be searched at once, and one with added rows changes no search in
// another.
class Catalogue {
public:
    // The built-in rows alone, as BuiltInCatalogue() is.
    Catalogue() = default;

    // This catalogue's rows, then `rows`, their texts copied.
    Catalogue With(std::span<const KnownDump> rows) const;

    // The rows added to the built-in ones, in their order.
    std::span<const KnownDump> AddedRows() const;

    // Every row: the built-in ones, then those added.
    std::vector<KnownDump> Rows() const;

    // The rows that a file of `size` with the hashes given (lowercase
    // hexadecimal; empty when not given) is, by SameImage, in the
    // catalogue's order. Several sources may list one image.
    std::vector<const KnownDump*> Find(std::uint64_t size, std::string_view crc32, std::string_view md5,
                                       std::string_view sha1) const;

    // The digests that tell which rows of `size` the file whose CRC-32 is
    // `crc32` is: those listed by any row it may be, one whose CRC-32
    // agrees or that lists none. The rows found with only these are those
    // all of them find.
    DigestChoice DigestsToTell(std::uint64_t size, std::string_view crc32) const;

private:
    struct Added;
    std::shared_ptr<const Added> added_;  // owned, shared by copies; none for the built-in rows alone
};

// The catalogue built into the program, that the front ends search.
const Catalogue& BuiltInCatalogue();

}  // namespace quenlow
