#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Joining the files read from a board's chips back into one image, checked
// before anything is written: every order of the chips is judged, and the
// order written is the one the catalogue or Atari's checksums confirm.
namespace quenlow {

using ChipSpans = std::vector<std::span<const std::uint8_t>>;

// The image `chips` give in board order (HI then LO; lanes 0 to 3; six chips
// block by block, HI then LO). Files read from larger EPROMs (each chip's
// bytes followed by blank fill or by copies of them) are cut to the chip
// when the image's header names a set of chips that size; blank fill after
// the image its header names is trimmed. Throws Refusal for a count no set
// has or chips of different sizes.
std::vector<std::uint8_t> JoinChips(const ChipSpans& chips);

// How sure a join is of the order it wrote the chips in.
enum class JoinOrder {
    Confirmed,    // the catalogue knows the image, or its checksums are good, in this order only
    HeaderOnly,   // no other order gives an image; nothing confirms the image itself
    Unconfirmed,  // other orders give images as plausible, and nothing tells them apart
};

struct JoinResult {
    std::vector<std::uint8_t> image;
    std::vector<std::size_t> order;  // the given chips' places in the order joined, from 0
    JoinOrder sureness;
    std::size_t otherOrders;  // with Unconfirmed: how many other orders give an image as plausible
};

// Judges every order of `chips`. When exactly one gives an image that the
// catalogue or the checksums confirm, joins in it: the given order if it is
// that one; otherwise throws Refusal naming it, unless `anyOrder`. When none
// is confirmed, joins in the order given if it gives an image and no other
// order gives a better one; when it gives none and exactly one other order
// does, as above. Throws Refusal when no order gives an image, or several
// equally good ones where the order given gives none.
JoinResult JoinChecked(const ChipSpans& chips, bool anyOrder);

}  // namespace quenlow
