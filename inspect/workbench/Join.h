#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inspect/dump/KnownDumps.h"
#include "inspect/system/EnumNames.h"
#include "inspect/workbench/Refusal.h"

// Joining the files read from a board's chips back into one image, checked
// before anything is written: every order of the chips is judged, the order
// written is the one the catalogue or Atari's checksums confirm, and the
// image is one the catalogue knows, unless asked to join it as it is.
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
    Confirmed,    // the catalogue knows the image, in this order only
    Checksums,    // Atari's checksums hold in this order only; the catalogue does not know the image
    HeaderOnly,   // no other order gives an image; nothing confirms the image itself
    Unconfirmed,  // other orders give images as plausible, and nothing tells them apart
};
inline constexpr EnumNames<JoinOrder, JoinOrder::Unconfirmed> kJoinOrderNames{"confirmed", "checksums", "header",
                                                                               "unconfirmed"};

// Why nothing confirms that the chips joined are one image's. Each chip's
// checksum is its own, so chips of two images check out together as well as
// one image's; only the catalogue tells them apart.
enum class JoinDoubt {
    UnknownImage,  // the catalogue knows neither the image nor all its chips as one image's
    MixedImages,   // the catalogue knows its chips as chips of different images
};
inline constexpr EnumNames<JoinDoubt, JoinDoubt::MixedImages> kJoinDoubtNames{"unknown", "mixed"};

struct JoinResult {
    std::vector<std::uint8_t> image;
    std::vector<std::size_t> order;  // the given chips' places in the order joined, from 0
    JoinOrder sureness;
    std::size_t otherOrders;  // with Unconfirmed: how many other orders give an image as plausible
    std::optional<JoinDoubt> doubt;  // why nothing confirms the image; a join returns one only as it is
    bool checksumsHold;  // the image stores Atari's checksums, and they hold
    // Each chip's rows in the catalogue as a chip of an image, in board order.
    std::vector<std::vector<const KnownDump*>> chipRows;
};

struct JoinOptions {
    bool anyOrder = false;  // write the one order confirmed though another was given
    bool asIs = false;      // write an image nothing confirms to be one image's, with its doubt
};

// Judges every order of `chips`. When exactly one gives an image that the
// catalogue or the checksums confirm, joins in it: the given order if it is
// that one; otherwise throws Refusal naming it, unless `anyOrder`. When none
// is confirmed, joins in the order given if it gives an image and no other
// order gives a better one; when it gives none and exactly one other order
// does, as above. Throws Refusal when no order gives an image, or several
// equally good ones where the order given gives none. The image joined is
// confirmed only when `catalogue` knows it, or knows each chip as a chip of
// one image: otherwise throws UnconfirmedJoin, unless `asIs`. The result's
// rows are rows of `catalogue`, which must outlive it.
JoinResult JoinChecked(const Catalogue& catalogue, const ChipSpans& chips, const JoinOptions& options = {});

// Why the image `joined` makes is not confirmed, in a sentence or two that
// name each chip by `chipNames` (in board order) and what the catalogue
// knows it as.
std::string DoubtText(const JoinResult& joined, const std::vector<std::string>& chipNames);

// A join refused because nothing confirms that the chips are one image's:
// the join as it would be, for a caller that tells the user how to join
// them as they are.
class UnconfirmedJoin : public Refusal {
public:
    UnconfirmedJoin(const std::string& text, JoinResult joined)
        : Refusal(text, {RemedyKind::JoinAsIs}), joined_(std::move(joined)) {}
    const JoinResult& Joined() const { return joined_; }

private:
    JoinResult joined_;
};

// A join refused because chips' stored checksums fail: they were read
// badly. Which of the files given, counted from 0.
class BadChipRead : public Refusal {
public:
    BadChipRead(const std::string& text, std::vector<std::size_t> files) : Refusal(text), files_(std::move(files)) {}
    const std::vector<std::size_t>& Files() const { return files_; }

private:
    std::vector<std::size_t> files_;
};

}  // namespace quenlow
