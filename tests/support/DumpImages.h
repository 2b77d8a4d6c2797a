#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/KnownDumps.h"

// Synthetic ROM images for the dump report's tests: headers written at the
// named offsets, filled with bytes that never repeat the way an over-dump
// does, with Atari's chip checksums sealed in where asked.
namespace quenlow::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kKiB = 1024;

struct TosHeader {
    std::uint16_t version = 0x0206;
    std::uint32_t base = 0xE00000;
    std::uint16_t osConf = 0x0007;  // UK, PAL
    std::uint16_t gemdosDate = 0x1786;
};

// A TOS image of `size` bytes: the branch, the header, noise after it.
Bytes TosImage(std::size_t size, const TosHeader& header = {});

// An EmuTOS image with an extended header whose machine mask is `machines`
// and whose version text `version` (NUL added) lies at `versionOffset`.
Bytes EmuTosImage(std::size_t size, std::uint16_t machines, const std::string& version,
                  std::uint32_t versionOffset = 0x100, std::uint16_t osConf = 0x00FF);

// The row of the chip-layout table for `images` held on `set`, e.g. ("TOS
// 3.0x (TT)", "four 128 KiB chips"). Throws when there is none.
const ChipLayout& LayoutNamed(std::string_view images, std::string_view set);

// The image a chip layout holds: its kind's header (the layout's last
// version, an EmuTOS tag, the ST Book's GEMDOS date), sealed where its chips
// store checksums; `seed` tells two images of one layout apart.
Bytes LayoutImage(const ChipLayout& layout, std::uint16_t seed = 0);

// Stores the CRC-16 of each of `chips` byte lanes in the lane's last two
// bytes, as Atari's build tools did, so that every lane checks out.
Bytes SealChips(Bytes image, std::size_t chips);

// Another image of `layout`'s kind, unlike `image` in every chip, sealed
// where its chips store checksums.
Bytes UnlikeInEveryChip(Bytes image, const ChipLayout& layout);

Bytes ByteSwapped(Bytes image);
// The bytes of lane `lane` of `chips`: one chip's dump.
Bytes Lane(const Bytes& image, std::size_t chips, std::size_t lane);
// `image` repeated to fill `size` bytes.
Bytes Repeated(const Bytes& image, std::size_t size);
// Bytes that are no image at all.
Bytes Noise(std::size_t size, std::uint32_t seed = 1);

// Overwrites the four bytes at `at` so that the CRC-32 of `bytes` becomes
// `wanted`: a synthetic file that a catalogue row's CRC-32 matches.
void ForceCrc32(Bytes& bytes, std::size_t at, std::uint32_t wanted);

// A synthetic dump the catalogue lists: a whole image, or one chip of one
// (`part` names which).
struct Listing {
    Bytes bytes;
    std::string version = "test", country = "UK", part = "whole";
};

// The built-in catalogue and a row for each synthetic dump, listing it by
// all three hashes.
Catalogue CatalogueWith(const std::vector<Listing>& listings);
inline Catalogue CatalogueWith(const Bytes& image) { return CatalogueWith(std::vector<Listing>{{image}}); }

}  // namespace quenlow::testing
