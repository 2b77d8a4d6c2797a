#include "inspect/workbench/Split.h"

#include <algorithm>

#include "inspect/dump/ByteReading.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {

void SwapWords(std::span<std::uint8_t> bytes) {
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
}

SplitResult SplitImages(const std::vector<std::span<const std::uint8_t>>& images, const SplitOptions& options) {
    if (images.empty()) throw Refusal("No image to split.");
    for (const auto& image : images)
        if (image.size() != images[0].size())
            throw Refusal("The images differ in size (" + SizeText(images[0].size()) + " and " + SizeText(image.size()) +
                          "): banks of one EPROM set hold images of one size.");
    SplitResult result{ChooseChipSet(images[0], options.chips), {}};
    const std::size_t chipSize = ChipSize(result.set) * images.size();
    if (options.epromSize && chipSize > *options.epromSize)
        throw Refusal("Each chip holds " + SizeText(chipSize) + ", more than the EPROM's " + SizeText(*options.epromSize) +
                      ": choose a larger EPROM or more chips.");
    if (options.swapWords && chipSize % 2 != 0) throw Refusal("A chip of an odd size has no 16-bit words to swap.");

    for (std::size_t chip = 0; chip < ChipCount(result.set); ++chip) {
        ChipFile file{chip, ChipTag(result.set, chip), {}};
        file.bytes.reserve(options.epromSize.value_or(chipSize));
        for (const auto& image : images) {
            const auto bank = ChipBytes(result.set, image, chip);
            file.bytes.insert(file.bytes.end(), bank.begin(), bank.end());
        }
        // An erased EPROM reads FF: the fill burns nothing.
        if (options.epromSize) file.bytes.resize(*options.epromSize, 0xFF);
        if (options.swapWords) SwapWords(file.bytes);
        result.chips.push_back(std::move(file));
    }
    return result;
}

}  // namespace quenlow
