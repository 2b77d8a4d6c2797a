#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inspect/audit/Audit.h"
#include "inspect/dat/CatalogueDat.h"
#include "inspect/system/Remedy.h"

// A clean set from an audited collection: each known image once, under the
// name an emulator or a ROM manager looks for.
namespace quenlow {

struct PlannedFile {
    std::size_t item;                 // the audit's item that gives the bytes
    std::string name;                 // a safe file name
    std::optional<std::size_t> part;  // the chip of a set to write, where a DAT lists the set's chips; none for the image
    // The folders inside the one collected into that it goes in, outermost
    // first, each a safe file name; none for that folder itself.
    std::vector<std::string> folders = {};
};

struct NotCollected {
    std::size_t item;
    std::string reason;
    Remedy remedy = {};  // what to do, worded by each face after the reason
};

struct CollectionPlan {
    std::vector<PlannedFile> files;
    std::vector<NotCollected> refused;
};

// What two file names have in common when they name one file on a file
// system that ignores letters' case (Windows, macOS): a collection's names,
// in a DAT or a folder, differ in this.
std::string FileNameKey(std::string_view name);

// `name` as a file name any system takes, or nothing when nothing of it is
// left: the last part of a path only, no character Windows refuses, no
// control character, no leading dot (no hidden file, no "..") and no
// trailing dot or space, not a Windows device name (CON, NUL.img, COM1 ...),
// at most 120 bytes with its ending kept.
std::optional<std::string> SafeFileName(std::string_view name);

// An image to collect: the item that gives its bytes, as it is or repaired.
struct CollectableImage {
    std::size_t item;
    bool repaired;
};

struct Collectable {
    std::vector<CollectableImage> images;  // in the collection's order
    std::vector<NotCollected> refused;
};

// Each image of `audit` (run with kept images) the catalogue or a DAT knows,
// once, as it is, or repaired when `repair`: the copy that holds its bytes,
// as it is before a repaired one. Repairable files without `repair` and the
// TOS items that give no such image are refused, saying why.
Collectable CollectableImages(const AuditResult& audit, bool repair);

// The file name of `image` as collecting names a whole image: the rom name
// of the first DAT given that lists it, else the catalogue's; none when
// neither names it.
std::optional<std::string> ImageName(const AuditResult& audit, const CollectableImage& image, const CatalogueNames& names);

// The files to write from `audit` (run with kept images): each image the
// catalogue or a DAT knows, once, as it is, or repaired when `repair`, named
// by the rom name of the first DAT given that lists it, else by `names`. A
// set of chips that DAT lists chip by chip is written as its chips, each
// under its rom's name. Repairable files without `repair`, repairable files
// whose repaired image nothing lists, and images whose names clash with
// another's (by FileNameKey) are refused, saying why; unknown images, lone
// chips and bad dumps are never collected, and said so.
CollectionPlan PlanCollection(const AuditResult& audit, bool repair, const CatalogueNames& names);

// The bytes `file` of a plan writes: its item's image, or one of its chips.
std::span<const std::uint8_t> PlannedBytes(const AuditResult& audit, const PlannedFile& file);

// What collecting into a folder did.
struct Collected {
    std::u16string folder;
    std::vector<std::pair<std::size_t, std::u16string>> written, present;  // item, path
    std::vector<NotCollected> refused;  // the plan's refusals, and the folder's
    std::optional<std::string> failure;  // the write's, or a file that does not read back
    Remedy failureRemedy = {};           // what to do about it, worded after it
    bool folderExists = false;  // after collecting: nothing to write makes no folder, a failed set removes its own
};

// Writes `plan`'s files into `folder`, made when missing, all or nothing. A
// file there that holds the image already is left as it is (present, though
// it be one of `inputs`: every file the audit read, the DAT files too); an
// input, what is not a file or may not be replaced, and without `force` a
// file with other bytes, are refused. Each file written is read back before
// it counts as written.
Collected CollectInto(const AuditResult& audit, const CollectionPlan& plan, const std::u16string& folder,
                      const std::vector<std::u16string>& inputs, bool force);

}  // namespace quenlow
