#include "inspect/workbench/Repair.h"

#include <algorithm>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/workbench/Refusal.h"
#include "inspect/workbench/Split.h"

namespace quenlow {
namespace {

bool Has(const DumpReport& report, std::string_view code) {
    return std::any_of(report.problems.begin(), report.problems.end(),
                       [&](const DumpProblem& problem) { return problem.code == code; });
}

// The image size a header names, when the file holds several such images
// that are not copies of each other.
std::optional<std::size_t> DifferingCopies(std::span<const std::uint8_t> dump) {
    const auto head = HeaderOf(dump);
    if (!head) return std::nullopt;
    for (const ChipLayout* layout : LayoutsOf(head->family, head->version))
        if (dump.size() > layout->imageSize && dump.size() % layout->imageSize == 0) return layout->imageSize;
    return std::nullopt;
}

}  // namespace

RepairResult RepairDump(std::span<const std::uint8_t> dump) {
    const DumpReport report = ReportDump(dump, true);
    if (Has(report, "byte-swapped")) {
        std::vector<std::uint8_t> image(dump.begin(), dump.end());
        SwapWords(image);
        return {std::move(image), "byte-swapped", "swapped every pair of bytes back"};
    }
    if (report.heldImageSize && (Has(report, "over-dump") || Has(report, "blank-fill"))) {
        const std::size_t size = *report.heldImageSize;
        const bool overDump = Has(report, "over-dump");
        return {std::vector<std::uint8_t>(dump.begin(), dump.begin() + static_cast<std::ptrdiff_t>(size)),
                overDump ? "over-dump" : "blank-fill",
                "kept the first " + std::to_string(size) + " bytes, " +
                    (overDump ? "the first of the copies" : "the image before the blank fill")};
    }
    if (Has(report, "under-dump"))
        throw Refusal("The file is an under-dump: bytes at its end are missing, and nothing can make them up. Dump the "
                      "ROM again.");
    if (Has(report, "split-chip"))
        throw Refusal("The file holds one chip of a split ROM: join it with the other chips' files (quenlow-cli join).");
    if (Has(report, "bad-rom-crc"))
        throw Refusal("The ROM checksums do not match: a bad read cannot be repaired. Read the chips again, or compare "
                      "with a good dump; fix-crc is only for an image patched on purpose.");
    if (const auto size = DifferingCopies(dump))
        throw Refusal("The file holds " + std::to_string(dump.size() / *size) + " images of " + SizeText(*size) +
                      " that are not copies of each other: which one is right, nothing tells. Dump the ROM again.");
    if (report.problems.empty())
        throw Refusal("The image has no fault to repair.");
    throw Refusal("Nothing here can be undone: " + report.problems.front().text);
}

}  // namespace quenlow
