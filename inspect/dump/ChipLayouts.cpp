#include "inspect/dump/ChipLayouts.h"

#include <algorithm>
#include <bit>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/header/HeaderLayout.h"

namespace quenlow {

ChipPlace PlaceOf(const ChipLayout& layout, std::size_t chip) {
    const std::string_view lane = layout.laneNames[chip % layout.lanes];
    return {chip / layout.lanes, chip % layout.lanes, lane.substr(0, lane.find(" (")), layout.blocks > 1};
}

std::string ChipLabel(const ChipPlace& place) {
    std::string label(place.name);
    if (place.ofSeveralBlocks) label += " of block " + std::to_string(place.block);
    return label;
}

std::string KindText(const ChipLayout& layout) {
    if (layout.images.empty()) return "";
    const std::string kind(layout.images);
    if (kind.find("KiB") != std::string::npos) return (kind.front() == 'E' ? "an " : "a ") + kind;
    return "a " + SizeText(layout.imageSize) + " " + kind;
}

std::string SetText(const ChipLayout& layout) {
    const std::string set = "the " + std::string(layout.set);
    return layout.images.empty() ? set : set + " of " + KindText(layout) + " image";
}

std::optional<ImageHeader> HeaderOf(std::span<const std::uint8_t> bytes) {
    const auto version = Word(bytes, header::kVersionMajor);
    if (Word(bytes, header::kBranch) != header::kBranchWord || !version) return std::nullopt;
    const auto base = Long(bytes, header::kOsBase);
    if (HasText(bytes, header::kEmuTosTag, header::kEmuTosTagText)) return ImageHeader{RomFamily::EmuTos, *version, base};
    // The ST Book's TOS 2.08 calls itself 2.06; its GEMDOS date tells it.
    const bool stBook = *version == 0x0206 && Word(bytes, header::kGemdosDate) == header::kStBookGemdosDate;
    return ImageHeader{stBook ? RomFamily::StBook : RomFamily::Tos, *version, base};
}

bool Fits(const ChipLayout& layout, const ImageHeader& head) {
    if (layout.family != head.family || head.version < layout.firstVersion || head.version > layout.lastVersion)
        return false;
    // Atari's versions name their base themselves: a base read badly must
    // not hide the image's checksums. EmuTOS's version word says nothing.
    return head.family != RomFamily::EmuTos || !head.base || *head.base == layout.base;
}

std::vector<const ChipLayout*> LayoutsOf(const ImageHeader& head) {
    std::vector<const ChipLayout*> layouts;
    for (const ChipLayout& layout : kChipLayouts)
        if (Fits(layout, head)) layouts.push_back(&layout);
    return layouts;
}

const ChipLayout* ChecksummedLayoutOf(const ImageHeader& head) {
    for (const ChipLayout* layout : LayoutsOf(head))
        if (layout->checksummed) return layout;
    return nullptr;
}

std::optional<std::size_t> NamedImageSize(const ImageHeader& head) {
    const auto layouts = LayoutsOf(head);
    if (layouts.empty() || (head.family == RomFamily::EmuTos && !head.base)) return std::nullopt;
    for (const ChipLayout* layout : layouts)
        if (layout->imageSize != layouts[0]->imageSize) return std::nullopt;
    return layouts[0]->imageSize;
}

std::optional<std::size_t> BlankFilledImageSize(std::span<const std::uint8_t> bytes) {
    const auto head = HeaderOf(bytes);
    if (!head) return std::nullopt;
    if (const auto named = NamedImageSize(*head))
        return bytes.size() > *named && BlankFill(bytes.subspan(*named)) ? named : std::nullopt;
    if (head->family != RomFamily::EmuTos || !head->base) return std::nullopt;
    // EmuTOS's build pads each image with 00 up to its size (`mkrom pad` in
    // EmuTOS's tools/mkrom.c, called by its Makefile for the 256k, 512k and
    // 1024k images), so 00 after 256 or 512 KiB may be an image's own and a
    // 1024 KiB image may end so: only FF, an unburnt EPROM's, tells where the
    // image ends. The first of its sizes after which every byte is FF is its
    // own; a larger image would hold 00 or code there.
    std::vector<std::size_t> sizes;
    for (const ChipLayout* layout : LayoutsOf(*head)) sizes.push_back(layout->imageSize);
    std::sort(sizes.begin(), sizes.end());
    for (const std::size_t size : sizes)
        if (bytes.size() > size && BlankFill(bytes.subspan(size)) == 0xFF) return size;
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> ChipInRead(std::span<const std::uint8_t> read, std::size_t chipSize) {
    if (chipSize == 0 || read.size() < chipSize) return std::nullopt;
    if (read.size() == chipSize) return read;
    const auto chip = read.first(chipSize);
    // An EPROM's size is a power of two; a 96 KiB chip is burnt into 128 KiB.
    if (std::has_single_bit(read.size()) && BlankFill(read.subspan(chipSize))) return chip;
    if (read.size() % chipSize != 0) return std::nullopt;
    for (std::size_t at = chipSize; at < read.size(); at += chipSize)
        if (!std::equal(chip.begin(), chip.end(), read.begin() + static_cast<std::ptrdiff_t>(at))) return std::nullopt;
    return chip;
}

std::vector<std::uint8_t> ChipBytes(const ChipLayout& layout, std::span<const std::uint8_t> image, std::size_t chip) {
    std::vector<std::uint8_t> bytes(ChipSize(layout));
    // A chip's bytes lie a lane count apart from its first one.
    for (std::size_t at = 0, from = ImageOffset(layout, chip, 0); at < bytes.size(); ++at, from += layout.lanes)
        bytes[at] = image[from];
    return bytes;
}

// Each chip checked where its bytes lie in the image, without copying them
// out: the checksum is the last two bytes of the chip. A block's chips are
// checked together, in one pass over the block.
std::vector<int> FailingChips(const ChipLayout& layout, std::span<const std::uint8_t> image) {
    std::vector<int> failing;
    const std::size_t checksumAt = ChipSize(layout) - 2;
    for (std::size_t block = 0, chip = 0; block < layout.blocks; ++block) {
        const std::size_t first = ImageOffset(layout, chip, 0);
        const auto crcs = Crc16XmodemLanes(image.subspan(first, checksumAt * layout.lanes), layout.lanes);
        for (std::size_t lane = 0; lane < layout.lanes; ++lane, ++chip) {
            const std::size_t stored = ImageOffset(layout, chip, checksumAt);
            if (crcs[lane] != (image[stored] << 8 | image[stored + layout.lanes])) failing.push_back(static_cast<int>(chip));
        }
    }
    return failing;
}

}  // namespace quenlow
