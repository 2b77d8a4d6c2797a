#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inspect/dump/ChipLayouts.h"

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
    std::size_t chips = 0;                  // 0: the set the table gives the image's kind
    std::optional<std::size_t> epromSize{};  // pad each chip file to this size with FF
    bool swapWords = false;                 // exchange the bytes of each 16-bit word
};

struct SplitResult {
    ChipLayout set;
    std::vector<ChipFile> chips;
};

// Splits `images`, all of one size, as the first one's set says. Throws
// Refusal when the images differ in size, no set fits, or a chip's bytes do
// not fit the EPROM.
SplitResult SplitImages(const std::vector<std::span<const std::uint8_t>>& images, const SplitOptions& options);

// Exchanges the two bytes of each 16-bit word, in place.
void SwapWords(std::span<std::uint8_t> bytes);

}  // namespace quenlow
