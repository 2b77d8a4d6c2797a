#include "inspect/workbench/Split.h"

#include <algorithm>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

// What the dump report finds wrong with each image, in its words.
std::vector<std::string> ProblemsOf(const Catalogue& catalogue,
                                    const std::vector<std::span<const std::uint8_t>>& images) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < images.size(); ++i)
        for (const DumpProblem& problem : ReportDump(catalogue, images[i], true).problems)
            problems.push_back((images.size() > 1 ? "image " + std::to_string(i + 1) + ": " : "") +
                               std::string(NameOf(problem.code)) + ": " + problem.text);
    return problems;
}

}  // namespace

SplitResult SplitImages(const Catalogue& catalogue, const std::vector<std::span<const std::uint8_t>>& images,
                        const SplitOptions& options) {
    if (images.empty()) throw Refusal("No image to split.");
    for (const auto& image : images)
        if (image.size() != images[0].size())
            throw Refusal("The images differ in size (" + SizeText(images[0].size()) + " and " + SizeText(image.size()) +
                          "): banks of one EPROM set hold images of one size.");
    std::vector<std::string> problems = ProblemsOf(catalogue, images);
    if (!problems.empty() && !options.asIs) {
        std::string text = "The image has a problem, and its chips would carry it:";
        for (const auto& problem : problems) text += "\n  " + problem;
        throw Refusal(text, {RemedyKind::SplitAsIs});
    }
    SplitResult result{ChooseChipSet(images[0], options.chips), {}, std::move(problems)};
    const ChipLayout& set = result.set;
    const std::size_t chipSize = ChipSize(set) * images.size();
    if (options.swapWords && set.width != 16)
        throw Refusal("The bytes of 16-bit words are swapped for 16-bit chips only; the chips here (" +
                          std::string(set.set) + ") are 8 bits wide, and are burnt as they are",
                      {RemedyKind::SplitUnswapped});
    if (options.eprom && !HoldsWidth(*options.eprom, set.width))
        throw Refusal("That EPROM is made " + std::string(set.width == 16 ? "8" : "16") + " bits wide, and the chips here (" +
                      std::string(set.set) + ") are " + std::to_string(set.width) + " bits wide: choose " +
                      EpromTypesFor(set.width, chipSize) + ".");
    if (options.eprom && chipSize > options.eprom->size)
        throw Refusal("Each chip holds " + SizeText(chipSize) + ", more than the EPROM's " + SizeText(options.eprom->size) +
                      ": choose a larger EPROM or more chips.");
    // No EPROM type the program knows holds more, and the other commands
    // read no larger file: a chip file they cannot read is none to write.
    if (const std::size_t fileSize = options.eprom ? options.eprom->size : chipSize; fileSize > kDumpReadLimit)
        throw Refusal("Each chip's file would be " + SizeText(fileSize) + ", more than the " + SizeText(kDumpReadLimit) +
                      " of the largest EPROM (27C160) and of any file the report, compare and join read: choose a "
                      "smaller EPROM, or split fewer images into banks.");

    for (std::size_t chip = 0; chip < ChipCount(set); ++chip) {
        ChipFile file{chip, ChipTag(set, chip), {}};
        file.bytes.reserve(options.eprom ? options.eprom->size : chipSize);
        for (const auto& image : images) {
            const auto bank = ChipBytes(set, image, chip);
            file.bytes.insert(file.bytes.end(), bank.begin(), bank.end());
        }
        result.chips.push_back(std::move(file));
    }
    for (ChipFile& file : result.chips) {
        // An erased EPROM reads FF: the fill burns nothing.
        if (options.eprom) file.bytes.resize(options.eprom->size, 0xFF);
        if (options.swapWords) SwapWords(file.bytes);
    }
    return result;
}

std::vector<std::u16string> ChipFilePaths(const std::vector<std::u16string>& images, const std::u16string& folder,
                                          const SplitResult& split) {
    std::u16string stem;
    for (const auto& image : images) stem += (stem.empty() ? u"" : u"+") + Stem(image);
    std::vector<std::u16string> paths;
    for (const auto& chip : split.chips) paths.push_back(PathInFolder(folder, stem + u"-" + Ascii(chip.tag) + u".bin"));
    return paths;
}

}  // namespace quenlow
