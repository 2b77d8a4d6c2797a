#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dat/Dat.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/EnumNames.h"

// An audit of a collection: every file and every archive member read once,
// the chips of one set joined, each item said to be what it is, and the
// collection measured against the catalogue and the DAT files given.
namespace quenlow {

// What an item of a collection is, in one word.
enum class ItemStatus {
    Known,       // a known dump, as it is
    Repairable,  // a faulty dump whose fault can be undone
    ChipSet,     // the chips of one set, joined
    Chip,        // one chip of a set whose other chips are not there
    BadDump,     // a dump the catalogue or a DAT flags as bad, or whose ROM checksums fail
    Unknown,     // a TOS or EmuTOS image nothing lists
    NotTos,      // anything else
};
inline constexpr EnumNames<ItemStatus, ItemStatus::NotTos> kItemStatusNames{
    "known", "repairable", "chip-set", "chip", "bad-dump", "unknown", "not-tos"};
inline std::string_view NameOf(ItemStatus status) { return kItemStatusNames[status]; }

// One file an item is made of: a loose file, or a member of an archive.
struct ItemPart {
    std::u16string path;                // the file, or the archive
    std::optional<std::string> member;  // the member's name as the archive stores it: shown, never used as a path
    std::optional<ChipPlace> chip;      // for one chip of a set: which
    std::optional<DumpHashes> hashes;   // the part's own hashes, for a chip of a set
    std::size_t size = 0;               // the part's own size
    std::vector<std::uint8_t> bytes;    // a set's chip as read, kept to collect it when a DAT lists the chips
};

// Where a known dump comes from: a row of the built-in catalogue, or a rom
// of a DAT file given for the run.
// A set of chips a DAT lists chip by chip, as MAME does, has a match for
// each chip: `part` says which of the item's parts it is.
struct ItemMatch {
    const KnownDump* row;
    std::optional<std::size_t> dat;  // the DAT's place among those given; none for the catalogue
    std::string game, rom;           // the DAT's game and rom name
    std::optional<std::size_t> part;  // the chip of a set the rom is; none for the whole item
};

struct ItemRepair {
    Problem code;                     // the first fault undone
    std::vector<ItemMatch> known;     // what the repaired bytes are
    std::optional<DumpHashes> hashes;  // of the repaired bytes
    std::size_t size = 0;              // of the repaired bytes
    DumpReport report;                 // of the repaired bytes
};

struct AuditItem {
    std::vector<ItemPart> parts;
    ItemStatus status;
    DumpReport report;  // of the file, or of the image a chip set makes
    // What the item is: the rows of its bytes; for a set of chips, also the
    // chips of each DAT game whose roms are exactly the set's chips.
    std::vector<ItemMatch> known;
    std::optional<ItemRepair> repaired;
    std::size_t size = 0;  // the file's, or the joined image's
    std::vector<std::uint8_t> image;  // the image to collect, when kept
    // For a chip: why it was not joined with chips it makes an image with.
    std::optional<std::string> notJoined;
};

// A member or a file passed over, and why: too large, an archive inside an
// archive, a damaged archive's rest.
struct SkippedEntry {
    std::u16string path;
    std::optional<std::string> member;
    std::string reason;
};

// A DAT file given for the run, read.
struct AuditDat {
    std::u16string path;
    Dat dat;
};

// How a collection covers one DAT: its games by name.
struct DatCoverage {
    std::size_t games = 0;
    std::vector<std::string> complete;    // every rom present as a good file
    std::vector<std::string> missing;     // no rom present at all
    std::vector<std::string> repairable;  // present, but some rom only as a file to repair
    std::vector<std::string> badDumps;    // present, but some rom only as a bad dump
    std::vector<std::string> partial;     // some roms present, others missing
};

// An image of the collection that runs on a machine, by the item that
// names it (NamingItem).
struct MachineImage {
    std::size_t item;
    bool realHardware = true;  // false for an image for emulators only
    bool repaired = false;     // the item is a copy to repair: the image it repairs to runs there
};

// The images of the collection that run on one machine, in the items' order.
struct MachineImages {
    std::string machine;
    std::vector<MachineImage> images;
};

// The files to audit: each with the group whose chip files may make one set
// (the files of one folder share a group; each archive is one of its own).
struct AuditInput {
    std::u16string path;
    std::size_t group;
};

struct AuditResult {
    std::vector<AuditItem> items;
    std::vector<SkippedEntry> skipped;
    std::vector<std::pair<std::u16string, std::string>> unreadable;  // a path and why
    std::vector<DatCoverage> dats;                                    // in the order given
    // Items that are one image, by index; a spare copy of a set's chip goes with the set.
    std::vector<std::vector<std::size_t>> duplicates;
    // For each machine of kRunsOnMachines, in its order, then each other
    // machine an image runs on, as first named: the images that run on it,
    // each image once. A known image, a set of chips, an image nothing
    // lists, and a copy to repair as the image it repairs to, as the
    // duplicates count it; never a lone chip or a bad dump.
    std::vector<MachineImages> machines;
    // The catalogue searched: the one given, then the DAT files' roms as its
    // rows. ItemMatch::row points into it.
    Catalogue catalogue;
};

// The item that names `items`, one image found more than once: the known
// image as it is before a set of chips that makes it, then an image nothing
// lists as it is, and any of them before a copy to repair; the first of
// equals.
std::size_t NamingItem(const AuditResult& result, std::span<const std::size_t> items);

// Audits `inputs`, two at a time, against `catalogue` and `dats`, and
// keeps, when `keepImages`, the bytes of each image worth collecting (a known
// dump, the image a set of chips makes, a repaired dump), once per image:
// one item that stands for it, whichever the reading threads found first,
// holds them in `image`, and a set a DAT lists chip by chip holds its chips'
// bytes in its parts too. The result holds the rows its matches point to.
// Throws only when the system fails.
AuditResult AuditCollection(const Catalogue& catalogue, const std::vector<AuditInput>& inputs,
                            const std::vector<AuditDat>& dats, bool keepImages = false);

}  // namespace quenlow
