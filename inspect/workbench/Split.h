#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/workbench/ChipSets.h"

// Splitting images into the files an EPROM programmer burns: one file per
// chip of the set, each holding its chip's bytes of every image in turn (the
// banks of a switch board, first image lowest), padded to the EPROM's size.
namespace quenlow {

struct ChipFile {
    std::size_t chip;  // counted block by block, lane by lane, from 0
    std::string tag;   // "HI", "lane2", "block1-LO": for the file's name
    std::vector<std::uint8_t> bytes;
};

struct SplitOptions {
    std::size_t chips = 0;          // 0: the set the table gives the image's kind
    std::optional<Eprom> eprom{};   // pad each chip file to this EPROM's size with FF
    bool swapWords = false;         // exchange the bytes of each 16-bit word
    bool asIs = false;              // split an image the dump report finds a problem with, on purpose
};

struct SplitResult {
    ChipLayout set;
    std::vector<ChipFile> chips;
    std::vector<std::string> problems;  // with asIs: what the report found wrong with the images
};

// Splits `images`, all of one size, as the first one's set says. Throws
// Refusal when an image has a problem the dump report names (unless
// `asIs`), the images differ in size, no set fits, swapping or the EPROM does
// not suit the chips' width, or a chip's bytes do not fit the EPROM.
SplitResult SplitImages(const Catalogue& catalogue, const std::vector<std::span<const std::uint8_t>>& images,
                        const SplitOptions& options);

// Where each chip's file of `split` goes: in `folder`, named after the
// images split (the stems of `images`, their paths, joined by '+') and the
// chip (tos206-HI.bin, a+b-lane0.bin), so that the files of one set stand
// together beside their image.
std::vector<std::u16string> ChipFilePaths(const std::vector<std::u16string>& images, const std::u16string& folder,
                                          const SplitResult& split);

}  // namespace quenlow
