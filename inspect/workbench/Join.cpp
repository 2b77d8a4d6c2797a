#include "inspect/workbench/Join.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

// The first STs' 32 KiB chips, often read from larger EPROMs, the rest blank.
constexpr std::size_t kSixChipSize = 32 * 1024;

enum class JoinVerdict { NoImage, Plausible, Confirmed };

// What the report says of an image joined in one order: confirmed by its
// checksums or the catalogue, plausible when its header is sound and nothing
// it stores contradicts it.
JoinVerdict Judge(std::span<const std::uint8_t> image) {
    // Lanes in the wrong order still start 60 2E, but with a version no TOS has.
    const auto head = HeaderOf(image);
    if (!head || (head->family == RomFamily::Tos && !MachineOfVersion(head->version))) return JoinVerdict::NoImage;
    const DumpReport report = ReportDump(image, true);
    if (report.romCrc == RomCrc::Bad || report.romCrc == RomCrc::Unchecked) return JoinVerdict::NoImage;
    if (report.romCrc == RomCrc::Good || !report.known.empty()) return JoinVerdict::Confirmed;
    return JoinVerdict::Plausible;
}

ChipSpans InOrder(const ChipSpans& chips, const std::vector<std::size_t>& order) {
    ChipSpans ordered;
    for (const std::size_t place : order) ordered.push_back(chips[place]);
    return ordered;
}

std::string OrderText(const ChipLayout& set, const std::vector<std::size_t>& order) {
    std::string text;
    for (std::size_t chip = 0; chip < order.size(); ++chip)
        text += (chip == 0 ? "" : ", ") + ChipTag(set, chip) + " = file " + std::to_string(order[chip] + 1);
    return text;
}

}  // namespace

std::vector<std::uint8_t> JoinChips(const ChipSpans& given) {
    if (given.empty()) throw Refusal("No chip to join.");
    for (const auto& chip : given)
        if (chip.size() != given[0].size())
            throw Refusal("The chips' files differ in size (" + SizeText(given[0].size()) + " and " +
                          SizeText(chip.size()) + "): the chips of one set are read alike.");
    ChipSpans chips = given;
    if (chips.size() == 6 && chips[0].size() > kSixChipSize &&
        std::all_of(chips.begin(), chips.end(), [](auto chip) { return BlankFill(chip.subspan(kSixChipSize)); }))
        for (auto& chip : chips) chip = chip.first(kSixChipSize);
    const ChipLayout set = JoinedChipSet(chips.size(), chips[0].size());

    std::vector<std::uint8_t> image(set.imageSize);
    for (std::size_t chip = 0; chip < chips.size(); ++chip)
        for (std::size_t at = 0, to = ImageOffset(set, chip, 0); at < chips[chip].size(); ++at, to += set.lanes)
            image[to] = chips[chip][at];
    if (const auto size = BlankFilledImageSize(image)) image.resize(*size);
    return image;
}

JoinResult JoinChecked(const ChipSpans& chips, bool anyOrder) {
    std::vector<std::size_t> given(chips.size());
    std::iota(given.begin(), given.end(), 0);
    JoinResult result{JoinChips(chips), given};
    if (Judge(result.image) != JoinVerdict::NoImage) return result;

    // Every other order, the confirmed ones apart from the merely plausible.
    std::vector<std::vector<std::size_t>> confirmed, plausible;
    for (auto order = given; std::next_permutation(order.begin(), order.end());) {
        const auto image = JoinChips(InOrder(chips, order));
        const JoinVerdict verdict = Judge(image);
        if (verdict == JoinVerdict::Confirmed) confirmed.push_back(order);
        if (verdict == JoinVerdict::Plausible) plausible.push_back(order);
    }
    const auto& found = confirmed.empty() ? plausible : confirmed;
    const ChipLayout set = JoinedChipSet(chips.size(), chips[0].size());
    if (found.empty())
        throw Refusal("The chips give no TOS image in the order given, nor in any other: they are not one set, or one "
                      "was read badly.");
    if (found.size() > 1)
        throw Refusal("The chips give no TOS image in the order given, and " + std::to_string(found.size()) +
                      " other orders could be right (" + OrderText(set, found[0]) + ", or " +
                      OrderText(set, found[1]) + (found.size() > 2 ? ", ..." : "") +
                      "): nothing tells which. Give the chips in board order.");
    if (!anyOrder)
        throw Refusal("The chips give no TOS image in the order given; they do in the order " + OrderText(set, found[0]) +
                      ". Give them in that order, or add --any-order.");
    return {JoinChips(InOrder(chips, found[0])), found[0]};
}

}  // namespace quenlow
