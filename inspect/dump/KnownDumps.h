#pragma once

#include <cstdint>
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

// Rows that join the catalogue while this object lives, searched after the
// built-in ones: a collection's own list, or a test's. Their texts must
// outlive it. One at a time.
class AddedKnownDumps {
public:
    explicit AddedKnownDumps(std::span<const KnownDump> rows);
    ~AddedKnownDumps();
    AddedKnownDumps(const AddedKnownDumps&) = delete;
    AddedKnownDumps& operator=(const AddedKnownDumps&) = delete;
};

// The rows FindKnownDumps searches: the built-in ones, then those added.
std::vector<KnownDump> EveryKnownDump();

// The rows that a file of `size` with the hashes given (lowercase
// hexadecimal; empty when not given) is, by SameImage, in the catalogue's
// order. Several sources may list one image.
std::vector<const KnownDump*> FindKnownDumps(std::uint64_t size, std::string_view crc32, std::string_view md5,
                                             std::string_view sha1);

// The digests that tell which rows of `size` the file whose CRC-32 is
// `crc32` is: those listed by any row it may be, one whose CRC-32 agrees or
// that lists none. The rows found with only these are those all of them find.
DigestChoice DigestsToTell(std::uint64_t size, std::string_view crc32);

}  // namespace quenlow
