#include "inspect/workbench/ChipSets.h"

#include <algorithm>
#include <cctype>

#include "inspect/dump/ByteReading.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

constexpr std::array<std::string_view, 4> kTwoLanes{"HI (even bytes, D15-D8)", "LO (odd bytes, D7-D0)"};
constexpr std::array<std::string_view, 4> kFourLanes{
    "lane 0 (bytes 0, 4, 8, ..., D31-D24)", "lane 1 (bytes 1, 5, 9, ..., D23-D16)",
    "lane 2 (bytes 2, 6, 10, ..., D15-D8)", "lane 3 (bytes 3, 7, 11, ..., D7-D0)"};

// A plain split over `lanes` byte lanes, for an image the table has no set of that many chips for.
ChipLayout PlainSet(std::size_t imageSize, std::size_t lanes) {
    return {"", RomFamily::Tos, 0, 0xFFFF, 0, imageSize, 1, lanes, false,
            lanes == 1 ? "one 16-bit chip" : lanes == 2 ? "two chips" : "four chips",
            lanes == 1 ? std::array<std::string_view, 4>{"16-bit"} : lanes == 2 ? kTwoLanes : kFourLanes,
            lanes == 4 ? "Interleave the four chips' files byte by byte, lane 0 first, to get the whole image." : kJoinTwo};
}

// More than any EPROM holds, and than a file the workbench reads.
constexpr std::uint64_t kLargestEprom = 64 * 1024 * 1024;

struct EpromType {
    std::string_view name;
    std::size_t size;
};
// The EPROMs TOS is burnt into, by their type; 16-bit parts by their whole size.
constexpr EpromType kEpromTypes[] = {
    {"27C256", 32 * 1024},   {"27C512", 64 * 1024},    {"27C010", 128 * 1024}, {"27C1001", 128 * 1024},
    {"27C1024", 128 * 1024}, {"27C020", 256 * 1024},   {"27C2001", 256 * 1024}, {"27C2048", 256 * 1024},
    {"27C040", 512 * 1024},  {"27C4001", 512 * 1024},  {"27C4096", 512 * 1024}, {"27C4002", 512 * 1024},
    {"27C080", 1024 * 1024}, {"27C801", 1024 * 1024},  {"27C160", 2048 * 1024},
};

}  // namespace

ChipLayout ChooseChipSet(std::span<const std::uint8_t> image, std::size_t chips) {
    const auto head = HeaderOf(image);
    const ChipLayout* chosen = nullptr;
    if (head)
        for (const ChipLayout* layout : LayoutsOf(head->family, head->version))
            if (layout->imageSize == image.size() && (chips == 0 ? !chosen || ChipCount(*layout) < ChipCount(*chosen)
                                                                  : ChipCount(*layout) == chips))
                chosen = layout;
    if (chosen) return *chosen;
    if (chips == 0)
        throw Refusal("The image is no kind whose chips the program knows: choose a set with --chips 1, 2 or 4.");
    if ((chips == 1 || chips == 2 || chips == 4) && !image.empty() && image.size() % std::max<std::size_t>(chips, 2) == 0)
        return PlainSet(image.size(), chips);
    throw Refusal("A set of " + std::to_string(chips) + " chips does not fit this " + SizeText(image.size()) +
                  " image: six chips hold only a 192 KiB TOS 1.00-1.04; 1, 2 or 4 chips hold an image whose size they "
                  "divide into whole 16-bit words.");
}

ChipLayout JoinedChipSet(std::size_t chips, std::size_t chipSize) {
    if (chips == 6) {
        ChipLayout six = kChipLayouts[0];
        six.imageSize = 6 * chipSize;
        return six;
    }
    if (chips == 2 || chips == 4) return PlainSet(chips * chipSize, chips);
    throw Refusal("Chips join in sets of two (HI, LO), four (lanes 0 to 3) or six (three blocks of HI and LO), not " +
                  std::to_string(chips) + ".");
}

std::string ChipTag(const ChipLayout& layout, std::size_t chip) {
    const std::string_view name = layout.laneNames[chip % layout.lanes];
    std::string tag;
    for (const char c : name.substr(0, name.find(" (")))
        if (c != ' ') tag += c;
    if (layout.blocks > 1) tag = "block" + std::to_string(chip / layout.lanes) + "-" + tag;
    return tag;
}

std::optional<std::size_t> EpromSize(std::string_view name) {
    std::string upper;
    for (const char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& type : kEpromTypes)
        if (upper == type.name) return type.size;
    // Counted in 64 bits: a size_t of 32 bits could not hold the largest typed.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < upper.size() && std::isdigit(static_cast<unsigned char>(upper[digits]))) {
        if (value > kLargestEprom) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(upper[digits++] - '0');
    }
    const std::string_view unit = std::string_view(upper).substr(digits);
    if (digits == 0 || value == 0 || upper[0] == '0') return std::nullopt;
    if (unit == "K" || unit == "KB" || unit == "KIB") value *= 1024;
    else if (unit == "M" || unit == "MB" || unit == "MIB") value *= 1024 * 1024;
    else if (!unit.empty()) return std::nullopt;
    if (value > kLargestEprom) return std::nullopt;
    return static_cast<std::size_t>(value);
}

}  // namespace quenlow
