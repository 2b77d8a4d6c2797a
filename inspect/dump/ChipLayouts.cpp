#include "inspect/dump/ChipLayouts.h"

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/header/HeaderLayout.h"

namespace quenlow {

std::optional<ImageHeader> HeaderOf(std::span<const std::uint8_t> bytes) {
    const auto version = Word(bytes, header::kVersionMajor);
    if (Word(bytes, header::kBranch) != header::kBranchWord || !version) return std::nullopt;
    if (HasText(bytes, header::kEmuTosTag, header::kEmuTosTagText)) return ImageHeader{RomFamily::EmuTos, *version};
    // The ST Book's TOS 2.08 calls itself 2.06; its GEMDOS date tells it.
    const bool stBook = *version == 0x0206 && Word(bytes, header::kGemdosDate) == header::kStBookGemdosDate;
    return ImageHeader{stBook ? RomFamily::StBook : RomFamily::Tos, *version};
}

bool Fits(const ChipLayout& layout, RomFamily family, std::uint16_t version) {
    return layout.family == family && version >= layout.firstVersion && version <= layout.lastVersion;
}

std::vector<const ChipLayout*> LayoutsOf(RomFamily family, std::uint16_t version) {
    std::vector<const ChipLayout*> layouts;
    for (const ChipLayout& layout : kChipLayouts)
        if (Fits(layout, family, version)) layouts.push_back(&layout);
    return layouts;
}

const ChipLayout* ChecksummedLayoutOf(RomFamily family, std::uint16_t version) {
    for (const ChipLayout* layout : LayoutsOf(family, version))
        if (layout->checksummed) return layout;
    return nullptr;
}

std::optional<std::size_t> BlankFilledImageSize(std::span<const std::uint8_t> bytes) {
    const auto head = HeaderOf(bytes);
    if (!head || head->family == RomFamily::EmuTos) return std::nullopt;
    for (const ChipLayout* layout : LayoutsOf(head->family, head->version))
        if (bytes.size() > layout->imageSize && BlankFill(bytes.subspan(layout->imageSize))) return layout->imageSize;
    return std::nullopt;
}

std::vector<std::uint8_t> ChipBytes(const ChipLayout& layout, std::span<const std::uint8_t> image, std::size_t chip) {
    std::vector<std::uint8_t> bytes(ChipSize(layout));
    // A chip's bytes lie a lane count apart from its first one.
    for (std::size_t at = 0, from = ImageOffset(layout, chip, 0); at < bytes.size(); ++at, from += layout.lanes)
        bytes[at] = image[from];
    return bytes;
}

// Each chip checked where its bytes lie in the image, without copying them
// out: the checksum is the last two bytes of the chip.
std::vector<int> FailingChips(const ChipLayout& layout, std::span<const std::uint8_t> image) {
    std::vector<int> failing;
    const std::size_t checksumAt = ChipSize(layout) - 2;
    for (std::size_t chip = 0; chip < ChipCount(layout); ++chip) {
        const std::size_t first = ImageOffset(layout, chip, 0), stored = ImageOffset(layout, chip, checksumAt);
        const auto checksum = static_cast<std::uint16_t>(image[stored] << 8 | image[stored + layout.lanes]);
        if (Crc16Xmodem(image.subspan(first, stored - first), layout.lanes) != checksum)
            failing.push_back(static_cast<int>(chip));
    }
    return failing;
}

}  // namespace quenlow
