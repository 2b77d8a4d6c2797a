#include "inspect/workbench/FixChecksums.h"

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {

std::vector<std::uint8_t> FixChecksums(std::span<const std::uint8_t> image) {
    const auto head = HeaderOf(image);
    if (!head)
        throw Refusal("The file has no TOS header (it does not start 60 2E): it is no image whose checksums can be "
                      "stored.");
    const ChipLayout* layout = ChecksummedLayoutOf(*head);
    if (!layout) {
        std::string storing;
        for (const ChipLayout& row : kChipLayouts)
            if (row.checksummed) storing += (storing.empty() ? "" : ", ") + std::string(row.images);
        throw Refusal("This image stores no ROM checksums (only " + storing + " do): there is nothing to fix.");
    }
    if (image.size() != layout->imageSize)
        throw Refusal("The file is " + Counted(image.size(), "byte", "bytes") + ", not the " + SizeText(layout->imageSize) +
                      " of a " + std::string(layout->images) + " image its checksums are stored for: repair it first.");

    std::vector<std::uint8_t> fixed(image.begin(), image.end());
    for (std::size_t chip = 0; chip < ChipCount(*layout); ++chip) {
        auto bytes = ChipBytes(*layout, fixed, chip);
        const std::size_t last = bytes.size() - 2;
        const std::uint16_t crc = Crc16Xmodem(std::span(bytes).first(last));
        fixed[ImageOffset(*layout, chip, last)] = static_cast<std::uint8_t>(crc >> 8);
        fixed[ImageOffset(*layout, chip, last + 1)] = static_cast<std::uint8_t>(crc);
    }
    return fixed;
}

}  // namespace quenlow
