#include "inspect/workbench/ChipSets.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

// A plain split over `lanes` byte lanes, for an image the table has no set of that many chips for.
ChipLayout PlainSet(std::size_t imageSize, std::size_t lanes) {
    return {"", RomFamily::Tos, 0, 0xFFFF, 0, imageSize, 1, lanes, false, lanes == 1 ? 16u : 8u,
            lanes == 1 ? "one 16-bit chip" : lanes == 2 ? "two chips" : "four chips",
            lanes == 1 ? kWholeBus : lanes == 2 ? kHiLo : kTtLanes,
            lanes == 1 ? "" : lanes == 2 ? kJoinTwo : kJoinFour};
}

// More than any EPROM holds, and than a file the workbench reads.
constexpr std::uint64_t kLargestEprom = 64 * 1024 * 1024;

struct EpromType {
    std::string_view name;
    Eprom eprom;
};
constexpr unsigned kEitherWidth = kEightBit | kSixteenBit;  // a BYTE pin chooses
// The EPROMs TOS is burnt into, by their type; 16-bit parts by their whole size.
constexpr EpromType kEpromTypes[] = {
    {"27C256", {32 * 1024, kEightBit}},      {"27C512", {64 * 1024, kEightBit}},
    {"27C010", {128 * 1024, kEightBit}},     {"27C1001", {128 * 1024, kEightBit}},
    {"27C1024", {128 * 1024, kSixteenBit}},  {"27C020", {256 * 1024, kEightBit}},
    {"27C2001", {256 * 1024, kEightBit}},    {"27C2048", {256 * 1024, kSixteenBit}},
    {"27C040", {512 * 1024, kEightBit}},     {"27C4001", {512 * 1024, kEightBit}},
    {"27C4096", {512 * 1024, kSixteenBit}},  {"27C4002", {512 * 1024, kSixteenBit}},
    {"27C400", {512 * 1024, kEitherWidth}},  {"27C080", {1024 * 1024, kEightBit}},
    {"27C801", {1024 * 1024, kEightBit}},    {"27C800", {1024 * 1024, kEitherWidth}},
    {"27C160", {2048 * 1024, kEitherWidth}},
};
// Split writes no chip file larger than the report reads.
static_assert(std::ranges::all_of(kEpromTypes, [](const EpromType& type) { return type.eprom.size <= kDumpReadLimit; }));

}  // namespace

ChipLayout ChooseChipSet(std::span<const std::uint8_t> image, std::size_t chips) {
    const auto head = HeaderOf(image);
    const ChipLayout* chosen = nullptr;
    if (head)
        for (const ChipLayout* layout : LayoutsOf(*head))
            if (layout->imageSize == image.size() && (chips == 0 ? !chosen || ChipCount(*layout) < ChipCount(*chosen)
                                                                  : ChipCount(*layout) == chips))
                chosen = layout;
    if (chosen) return *chosen;
    if (chips == 0)
        throw Refusal("The image is no kind whose chips the program knows", {RemedyKind::ChooseChipCount});
    if ((chips == 1 || chips == 2 || chips == 4) && !image.empty() && image.size() % std::max<std::size_t>(chips, 2) == 0)
        return PlainSet(image.size(), chips);
    std::vector<std::string> holding;
    for (const ChipLayout& layout : kChipLayouts)
        if (ChipCount(layout) == chips && ChipCount(layout) > 4)
            holding.push_back(KindText(layout));
    std::string which;
    for (std::size_t i = 0; i < holding.size(); ++i) which += (i == 0 ? "" : " or ") + holding[i];
    throw Refusal("A set of " + Counted(chips, "chip", "chips") + " does not fit this " + SizeText(image.size()) +
                  " image: " + (which.empty() ? "" : Counted(chips, "chip holds", "chips hold") + " only " + which + "; ") +
                  "1, 2 or 4 chips hold an image whose size they divide into whole 16-bit words.");
}

ChipLayout JoinedChipSet(std::size_t chips, std::size_t chipSize) {
    if (chips == 6) {
        const auto six = std::find_if(std::begin(kChipLayouts), std::end(kChipLayouts),
                                      [](const ChipLayout& layout) { return layout.blocks == 3 && layout.lanes == 2; });
        return {"", RomFamily::Tos, 0, 0xFFFF, 0, 6 * chipSize, 3, 2, false, 8, "six chips", six->laneNames, six->join};
    }
    if (chips == 2 || chips == 4) return PlainSet(chips * chipSize, chips);
    throw Refusal("Chips join in sets of two (HI, LO), four (lanes 0 to 3) or six (three blocks of HI and LO), not " +
                  std::to_string(chips) + ".");
}

std::string ChipTag(const ChipLayout& layout, std::size_t chip) {
    const ChipPlace place = PlaceOf(layout, chip);
    std::string tag;
    for (const char c : place.name)
        if (c != ' ') tag += c;
    if (place.ofSeveralBlocks) tag = "block" + std::to_string(place.block) + "-" + tag;
    return tag;
}

bool HoldsWidth(const Eprom& eprom, std::size_t width) {
    return (eprom.widths & (width == 16 ? kSixteenBit : kEightBit)) != 0;
}

std::string EpromTypesFor(std::size_t width, std::size_t size) {
    std::vector<const EpromType*> fitting;
    for (const auto& type : kEpromTypes)
        if (HoldsWidth(type.eprom, width) && type.eprom.size >= size &&
            (fitting.empty() || type.eprom.size == fitting[0]->eprom.size))
            fitting.push_back(&type);
    std::string text;
    for (std::size_t i = 0; i < fitting.size(); ++i)
        text += (i == 0 ? "" : i + 1 == fitting.size() ? " or " : ", ") + std::string(fitting[i]->name);
    return text;
}

std::optional<Eprom> EpromNamed(std::string_view name) {
    std::string upper;
    for (const char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& type : kEpromTypes)
        if (upper == type.name) return type.eprom;
    // A size is one an EPROM of the table has, with its unit: a bare number is
    // bytes to one user and kilobytes to another, and a size no EPROM has
    // makes files that no programmer, and no reading of a chip, knows.
    // Counted in 64 bits: a size_t of 32 bits could not hold the largest typed.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < upper.size() && std::isdigit(static_cast<unsigned char>(upper[digits]))) {
        if (value > kLargestEprom) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(upper[digits++] - '0');
    }
    const std::string_view unit = std::string_view(upper).substr(digits);
    if (digits == 0 || upper[0] == '0') return std::nullopt;
    if (unit == "K" || unit == "KB" || unit == "KIB") value *= 1024;
    else if (unit == "M" || unit == "MB" || unit == "MIB") value *= 1024 * 1024;
    else return std::nullopt;
    if (std::none_of(std::begin(kEpromTypes), std::end(kEpromTypes),
                     [&](const EpromType& type) { return type.eprom.size == value; }))
        return std::nullopt;
    return Eprom{static_cast<std::size_t>(value), kEitherWidth};
}

std::string EpromsNamed() {
    std::string types, sizes;
    std::vector<std::size_t> seen;
    for (const auto& type : kEpromTypes) {
        types += (types.empty() ? "" : ", ") + std::string(type.name);
        if (std::find(seen.begin(), seen.end(), type.eprom.size) != seen.end()) continue;
        seen.push_back(type.eprom.size);
        const std::size_t kib = type.eprom.size / 1024;
        sizes += (sizes.empty() ? "" : ", ") + (kib < 1024 ? std::to_string(kib) + "K" : std::to_string(kib / 1024) + "M");
    }
    return "a type (" + types + ") or the size of one (" + sizes + ")";
}

}  // namespace quenlow
