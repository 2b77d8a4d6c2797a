#include "inspect/compare/Compare.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <tuple>

#include "inspect/dump/ChipFiles.h"
#include "inspect/system/EnumNames.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

// Equal stretches of this many bytes are passed over with one memcmp.
constexpr std::size_t kStretch = 64;

// The layouts of the reference's kind at its size, in the table's order.
std::vector<const ChipLayout*> LayoutsAtSize(std::span<const std::uint8_t> reference) {
    std::vector<const ChipLayout*> layouts;
    if (const auto head = HeaderOf(reference))
        for (const ChipLayout* layout : LayoutsOf(*head))
            if (layout->imageSize == reference.size()) layouts.push_back(layout);
    return layouts;
}

// An image of a board the table does not know, seen as one 8-bit chip.
ChipLayout WholeImage(std::size_t size) {
    return {"", RomFamily::Tos, 0, 0, 0, size, 1, 1, false, 8, "", {"image"}, ""};
}

// One block's bytes into its chips, each `size` long and one after the
// other from `chips`: a chip's bytes lie a lane count apart in the block.
// Lane by lane, with the lane count known when compiling, the compiler
// copies several bytes a step (see this folder's CMakeLists.txt).
template <std::size_t Lanes>
void Deinterleave(const std::uint8_t* block, std::size_t size, std::uint8_t* chips) {
    for (std::size_t lane = 0; lane < Lanes; ++lane)
        for (std::size_t at = 0; at < size; ++at) chips[lane * size + at] = block[at * Lanes + lane];
}

// The chips of one or more images of a layout, copied out of them one after
// another into the caller's room: the memory a vector for each chip would
// take costs a page fault per 4 KiB, and a room of its own a huge page.
class Chips {
public:
    Chips(const ChipLayout& layout, std::initializer_list<std::span<const std::uint8_t>> images,
          std::span<std::uint8_t> room)
        : count_(ChipCount(layout)) {
        if (room.size() < layout.imageSize * images.size())
            throw std::logic_error("the room for the chips is smaller than the images");
        const std::size_t size = ChipSize(layout);
        std::uint8_t* copy = room.data();
        for (const std::span<const std::uint8_t> image : images)
            for (std::size_t block = 0; block < layout.blocks; ++block, copy += layout.lanes * size) {
                for (std::size_t lane = 0; lane < layout.lanes; ++lane)
                    chips_.emplace_back(copy + lane * size, size);
                const std::uint8_t* const from = image.data() + block * BlockSize(layout);
                switch (layout.lanes) {
                case 1: std::memcpy(copy, from, size); break;
                case 2: Deinterleave<2>(from, size, copy); break;
                case 4: Deinterleave<4>(from, size, copy); break;
                default: throw std::logic_error("a chip layout has 1, 2 or 4 lanes");
                }
            }
    }
    // The chips of the images' `image`th, in the layout's order.
    std::span<const std::span<const std::uint8_t>> Of(std::size_t image) const {
        return std::span(chips_).subspan(image * count_, count_);
    }

private:
    std::size_t count_;
    std::vector<std::span<const std::uint8_t>> chips_;
};

// Calls `differs(chip, at)` for each chip offset where the images differ,
// chip by chip in order of offset, passing equal stretches by memcmp.
template <class Differs>
void ForEachDifference(const ChipLayout& layout, std::span<const std::uint8_t> dump,
                       std::span<const std::uint8_t> reference, Differs differs) {
    const std::size_t size = std::min(dump.size(), reference.size()), blockSize = BlockSize(layout);
    // One, two or four lanes: a byte's lane and chip offset by mask and shift.
    const std::size_t laneMask = layout.lanes - 1, laneShift = static_cast<std::size_t>(std::countr_zero(layout.lanes));
    for (std::size_t block = 0, start = 0; start < size; ++block, start += blockSize) {
        const std::uint8_t *dumpBlock = dump.data() + start, *referenceBlock = reference.data() + start;
        const std::size_t length = std::min(blockSize, size - start);
        const std::size_t firstChip = block * layout.lanes;
        for (std::size_t i = 0; i < length;) {
            if (i + kStretch <= length && std::memcmp(dumpBlock + i, referenceBlock + i, kStretch) == 0) {
                i += kStretch;
                continue;
            }
            for (const std::size_t end = std::min(length, i + kStretch); i < end; ++i)
                if (dumpBlock[i] != referenceBlock[i]) differs(firstChip + (i & laneMask), i >> laneShift);
        }
    }
}

// The chip offsets that differ, chip by chip, counted first so that the
// lists take one block of the size they need: a few differences take a few
// bytes, a dump unlike the reference one block that is never copied as its
// lists grow.
class DifferingOffsets {
public:
    DifferingOffsets(const ChipLayout& layout, std::span<const std::uint8_t> dump,
                     std::span<const std::uint8_t> reference)
        : starts_(ChipCount(layout) + 1), counts_(ChipCount(layout)) {
        ForEachDifference(layout, dump, reference, [this](std::size_t chip, std::size_t) { ++starts_[chip + 1]; });
        for (std::size_t chip = 0; chip < counts_.size(); ++chip) starts_[chip + 1] += starts_[chip];
        if (starts_.back() == 0) return;
        room_ = NewRoom<std::uint32_t>(starts_.back());
        // Chips are at most 2 MiB, as images are.
        ForEachDifference(layout, dump, reference, [this](std::size_t chip, std::size_t at) {
            room_[starts_[chip] + counts_[chip]++] = static_cast<std::uint32_t>(at);
        });
    }
    bool Any() const { return starts_.back() != 0; }
    std::span<const std::uint32_t> Of(std::size_t chip) const { return {room_.get() + starts_[chip], counts_[chip]}; }
    std::size_t Chips() const { return counts_.size(); }

private:
    std::vector<std::size_t> starts_, counts_;
    Room<std::uint32_t> room_;
};

// The ranges and counts of one chip, whose differing chip offsets are
// `differing`, and its diagnosis: `given` where set, else the one it shows.
void AddChip(const Catalogue& catalogue, Comparison& comparison, std::size_t chip,
             std::span<const std::uint32_t> differing,
             std::span<const std::uint8_t> dumpChip, std::span<const std::uint8_t> referenceChip,
             std::span<const std::span<const std::uint8_t>> referenceChips,
             std::span<const std::span<const std::uint8_t>> dumpChips,
             const std::optional<Diagnosis>& given) {
    const ChipLayout& layout = comparison.layout;
    ChipDifference difference{chip, differing.size(), 0, {}};
    std::size_t ranges = 0;
    for (std::size_t i = 0; i < differing.size(); ++i) {
        const std::size_t at = differing[i];
        const std::size_t imageOffset = ImageOffset(layout, chip, at);
        if (i == 0 || at - differing[i - 1] - 1 >= kRangeGap) {
            comparison.ranges.push_back({imageOffset, chip, at, 0, 0});
            ++ranges;
        }
        DifferingRange& range = comparison.ranges.back();
        range.length = at - range.chipOffset + 1;
        const unsigned bits = dumpChip[at] ^ referenceChip[at];
        range.lines |= std::uint32_t{bits} << DataLine(layout, imageOffset, 0);
        difference.bits += static_cast<std::size_t>(std::popcount(bits));
    }
    difference.diagnosis =
        given ? *given
              : Diagnose({layout, chip, dumpChip, referenceChip, referenceChips, dumpChips, differing, ranges,
                          catalogue});
    comparison.chips.push_back(std::move(difference));
}

std::size_t DifferingBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t enough) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && count < enough; ++i) count += a[i] != b[i];
    return count;
}

// The comparison seen through one layout's chips.
Comparison CompareThrough(const Catalogue& catalogue, const ChipLayout& layout, bool layoutKnown,
                          std::span<const std::uint8_t> dump,
                          std::span<const std::uint8_t> reference, bool dumpIsOtherKnown,
                          std::span<std::uint8_t> chipRoom) {
    Comparison comparison{layout, layoutKnown, {}, {}, {}, {}};
    const DifferingOffsets differing(layout, dump, reference);
    if (!differing.Any()) return comparison;

    const std::optional<Diagnosis> given =
        dumpIsOtherKnown ? std::optional<Diagnosis>(Diagnosis{
                               Fault::Different, "the dump is another image the catalogue knows", {}, {}})
                         : std::nullopt;
    const Chips chips(layout, {reference, dump}, chipRoom);
    const auto referenceChips = chips.Of(0), dumpChips = chips.Of(1);
    for (std::size_t chip = 0; chip < differing.Chips(); ++chip)
        if (!differing.Of(chip).empty())
            AddChip(catalogue, comparison, chip, differing.Of(chip), dumpChips[chip], referenceChips[chip],
                    referenceChips,
                    dumpChips, given);
    return comparison;
}

// How well a layout explains the differences, the smaller the better:
// fewer chips with no pattern, then more specific diagnoses, then fewer
// chips that differ.
std::tuple<std::size_t, std::size_t, std::size_t> Fit(const Comparison& comparison) {
    std::size_t different = 0, vagueness = 0;
    for (const auto& chip : comparison.chips) {
        different += chip.diagnosis.fault == Fault::Different;
        vagueness += static_cast<std::size_t>(chip.diagnosis.fault);
    }
    return {different, vagueness, comparison.chips.size()};
}

}  // namespace

Comparison CompareImages(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                         std::span<const std::uint8_t> reference, bool dumpIsOtherKnown,
                         std::span<std::uint8_t> chipRoom) {
    const auto layouts = LayoutsAtSize(reference);
    if (layouts.empty())
        return CompareThrough(catalogue, WholeImage(reference.size()), false, dump, reference, dumpIsOtherKnown,
                              chipRoom);
    // Some images lie on more than one board's chips (six chips or two for
    // TOS 1.0x): the one that explains the differences best is the board
    // the dump was most likely read from.
    std::optional<Comparison> best;
    for (const ChipLayout* layout : layouts) {
        Comparison comparison = CompareThrough(catalogue, *layout, true, dump, reference, dumpIsOtherKnown, chipRoom);
        if (comparison.Identical()) return comparison;
        if (!best || Fit(comparison) < Fit(*best)) best = std::move(comparison);
    }
    return std::move(*best);
}

bool IsChipOf(std::span<const std::uint8_t> dump, std::span<const std::uint8_t> reference) {
    const auto layouts = LayoutsAtSize(reference);
    return std::any_of(layouts.begin(), layouts.end(),
                       [&](const ChipLayout* layout) { return !ChipFileOf(dump, *layout).empty(); });
}

std::optional<RepairedToReference> RepairsToReference(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                                                      std::span<const std::uint8_t> reference) {
    // Repair swaps the bytes of each word of a dump that starts 2E 60, and
    // cuts the end off: any other dump is spared the report's digests.
    if (dump.size() < reference.size() || reference.size() < 2) return std::nullopt;
    const bool swappedStart = dump[0] == reference[1] && dump[1] == reference[0];
    const bool sameStart = dump[0] == reference[0] && dump[1] == reference[1];
    if (!swappedStart && !(sameStart && dump.size() > reference.size())) return std::nullopt;
    const auto gives = [&](const RepairResult& result) {
        return !result.steps.empty() && std::ranges::equal(result.image, reference);
    };
    try {
        RepairResult repaired = RepairDump(catalogue, dump);
        if (!gives(repaired)) return std::nullopt;
        return RepairedToReference{std::move(repaired.steps), std::nullopt};
    } catch (const RepairLeavesProblem& refusal) {
        // Undone, the dump may be the reference, whose own problem repair will not write.
        RepairResult undone = UndoFaults(catalogue, dump);
        if (!gives(undone)) return std::nullopt;
        return RepairedToReference{std::move(undone.steps), refusal.Left()};
    } catch (const Refusal&) {
        return std::nullopt;
    }
}

bool IsTheOtherWayRound(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                        std::span<const std::uint8_t> reference) {
    return IsChipOf(reference, dump) || RepairsToReference(catalogue, reference, dump).has_value();
}

SizeDifference CompareSizes(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                            std::span<const std::uint8_t> reference, std::span<std::uint8_t> chipRoom) {
    const auto bytes = [](std::size_t count) { return Counted(count, "byte", "bytes"); };
    const std::string otherWayRound = "the files are the other way round; give a chip's file first, as DUMP, and the image second";
    // A 16-bit chip's read, padded or swapped, that repair makes into the
    // dump: the reference's first bytes may be the dump's, as a truncated
    // dump's are.
    if (const auto repaired = RepairsToReference(catalogue, reference, dump)) {
        std::string done;
        for (const auto& step : repaired->steps) done += (done.empty() ? "" : ", then ") + step.done;
        return {SizeRelation::Reversed, "the reference becomes the dump once repaired (" + done +
                                            "), as the read of its chip does: " + otherWayRound};
    }
    if (dump.empty() || reference.empty()) {
        // Nothing to hold or be held.
    } else if (dump.size() < reference.size()) {
        if (std::equal(dump.begin(), dump.end(), reference.begin()))
            return {SizeRelation::Truncated, "the dump is the reference's first " + bytes(dump.size()) +
                                                 ": the read stopped early or was set to a smaller size; the last " +
                                                 Counted(reference.size() - dump.size(), "byte is", "bytes are") +
                                                 " missing"};
    } else if (std::equal(reference.begin(), reference.end(), dump.begin())) {
        const auto rest = dump.subspan(reference.size());
        const std::size_t more = rest.size();
        for (const std::uint8_t fill : {0xFF, 0x00})
            if (std::all_of(rest.begin(), rest.end(), [fill](std::uint8_t b) { return b == fill; }))
                return {SizeRelation::Padded, "the dump is the reference followed by " + bytes(more) + " of " +
                                                  (fill == 0xFF ? "FF" : "00") +
                                                  ": it was read with a larger size than the ROM's; keep its first " +
                                                  bytes(reference.size())};
        // Each copy equals the one before it, so all equal the reference.
        if (more % reference.size() == 0 && std::equal(rest.begin(), rest.end(), dump.begin()))
            return {SizeRelation::Repeated,
                    "the dump is the reference " + std::to_string(dump.size() / reference.size()) +
                        " times over: it was read as a larger chip, whose upper address lines the ROM does not "
                        "have; keep its first " + bytes(reference.size())};
        return {SizeRelation::Extended, "the dump is the reference followed by " + bytes(more) + " of other data"};
    }
    // A chip's file and its image given the other way round: the chip read
    // as a larger EPROM may be as large as the image, or larger.
    if (IsChipOf(reference, dump)) {
        const Comparison chip = CompareChip(catalogue, reference, dump, chipRoom);
        const std::string tag = ChipLabel(chip.layout, chip.dumpChip.value_or(0)), set(chip.layout.set);
        const std::string swap = "give a chip's file first, as DUMP, and the image second";
        if (chip.Identical())
            return {SizeRelation::Reversed, "the reference is chip " + tag + " of the dump's " + set + ": " + otherWayRound};
        return {SizeRelation::Reversed, "the reference has the size of one of the dump's " + set +
                                            " and differs least from chip " + tag + ", in " +
                                            bytes(chip.chips.front().bytes) + ": if it is a chip's read, " + swap};
    }
    return {SizeRelation::Unrelated, "neither holds the other: the dump is " + bytes(dump.size()) +
                                         ", the reference " + bytes(reference.size()) +
                                         ", and the dump is no chip of the reference's board"};
}

std::string_view CodeOf(SizeRelation relation) {
    static constexpr EnumNames<SizeRelation, SizeRelation::Unrelated> kCodes{
        "truncated", "padded", "repeated", "extended", "reversed", "unrelated"};
    return kCodes[relation];
}

Comparison CompareChip(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                       std::span<const std::uint8_t> reference, std::span<std::uint8_t> chipRoom) {
    const ChipLayout* bestLayout = nullptr;
    std::span<const std::uint8_t> bestPart;  // the chip the dump holds through the best layout
    std::size_t bestChip = 0, bestBank = 0, banks = 0, fewest = dump.size() + 1;
    for (const ChipLayout* layout : LayoutsAtSize(reference)) {
        const auto parts = ChipFileOf(dump, *layout);
        if (parts.empty()) continue;
        const Chips chips(*layout, {reference}, chipRoom);
        // A bank file holds a chip of each of its images: the reference's is in one bank.
        for (std::size_t bank = 0; bank < parts.size(); ++bank)
            for (std::size_t chip = 0; chip < ChipCount(*layout) && fewest > 0; ++chip) {
                const std::size_t count = DifferingBytes(parts[bank], chips.Of(0)[chip], fewest);
                if (count < fewest)
                    bestLayout = layout, bestPart = parts[bank], bestChip = chip, bestBank = bank, banks = parts.size(),
                    fewest = count;
            }
    }
    Comparison comparison{bestLayout ? *bestLayout : WholeImage(dump.size()), bestLayout != nullptr, bestChip, {}, {},
                          {}};
    if (banks > 1) comparison.largerRead = "in " + BankText(bestBank, banks, bestPart.size()) + " of a bank file";
    else if (bestLayout && bestPart.size() < dump.size()) comparison.largerRead = LargerReadText(dump, bestPart.size());
    if (!bestLayout || fewest == 0) return comparison;
    const Chips chips(*bestLayout, {reference}, chipRoom);
    const auto referenceChips = chips.Of(0);
    const std::span<const std::uint8_t> referenceChip = referenceChips[bestChip];
    std::vector<std::uint32_t> differing;
    for (std::size_t at = 0; at < bestPart.size(); ++at)
        if (bestPart[at] != referenceChip[at]) differing.push_back(static_cast<std::uint32_t>(at));
    AddChip(catalogue, comparison, bestChip, differing, bestPart, referenceChip, referenceChips, {}, std::nullopt);
    return comparison;
}

}  // namespace quenlow
