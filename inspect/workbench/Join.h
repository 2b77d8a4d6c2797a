#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Joining the files read from a board's chips back into one image, checked
// before anything is written: when the chips were given in an order that
// gives no image, the one order that does is found.
namespace quenlow {

using ChipSpans = std::vector<std::span<const std::uint8_t>>;

// The image `chips` give in board order (HI then LO; lanes 0 to 3; six chips
// block by block, HI then LO), blank fill after the image trimmed. Throws
// Refusal for a count no set has or chips of different sizes.
std::vector<std::uint8_t> JoinChips(const ChipSpans& chips);

struct JoinResult {
    std::vector<std::uint8_t> image;
    std::vector<std::size_t> order;  // the given chips' places in the order joined, from 0
};

// Joins `chips` in the order given when that gives an image; otherwise, when
// exactly one other order gives one (a header, Atari's checksums good where
// they are stored, or the catalogue knows it), throws Refusal naming it, or
// with `anyOrder` joins in it. Throws Refusal when no order, or more than one,
// gives an image.
JoinResult JoinChecked(const ChipSpans& chips, bool anyOrder);

}  // namespace quenlow
