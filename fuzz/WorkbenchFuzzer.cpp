// Any bytes through the workbench: split into each chip count and joined
// again, repaired, and given their checksums again. A join of a split is the
// input (less blank fill after the image its header names), or, where the
// chips looked read from larger EPROMs, an image whose chips start each chip
// split; a repaired dump is the start of the input, swapped back first where
// it was byte-swapped; an image whose checksums were stored again checks good. The first byte picks the size the rest is
// spread to, as the dump fuzzer does, so that whole ROM sizes are reached.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/workbench/FixChecksums.h"
#include "inspect/workbench/Join.h"
#include "inspect/workbench/Refusal.h"
#include "inspect/workbench/Repair.h"
#include "inspect/workbench/Split.h"

namespace {

using namespace quenlow;
using Bytes = std::vector<std::uint8_t>;

void Require(bool holds) {
    if (!holds) std::abort();
}

constexpr std::size_t kSizes[] = {192 * 1024, 256 * 1024, 512 * 1024};

Bytes Spread(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::size_t choice = data[0];
    Bytes bytes(data + 1, data + size);
    if (choice >= std::size(kSizes) || bytes.empty()) return bytes;
    Bytes spread(kSizes[choice]);
    for (std::size_t at = 0; at < spread.size(); ++at) spread[at] = bytes[at % bytes.size()];
    return spread;
}

void SplitAndJoin(const Bytes& image) {
    const Bytes expected(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(
                                                            BlankFilledImageSize(image).value_or(image.size())));
    for (const std::size_t chips : {2, 4, 6}) {
        try {
            const SplitResult split = SplitImages(BuiltInCatalogue(), {image}, {.chips = chips, .asIs = true});
            ChipSpans spans;
            for (const auto& chip : split.chips) spans.push_back(chip.bytes);
            const Bytes joined = JoinChips(spans);
            if (joined == expected) continue;
            // Chips whose ends are blank or copies were cut to their start.
            Require(joined.size() < expected.size());
            const SplitResult again = SplitImages(BuiltInCatalogue(), {joined}, {.chips = chips, .asIs = true});
            for (std::size_t i = 0; i < again.chips.size(); ++i)
                Require(std::equal(again.chips[i].bytes.begin(), again.chips[i].bytes.end(), split.chips[i].bytes.begin()));
        } catch (const Refusal&) {
        }
    }
}

void Repair(const Bytes& dump) {
    try {
        const RepairResult repaired = RepairDump(BuiltInCatalogue(), dump);
        Require(!repaired.steps.empty() && repaired.image.size() <= dump.size());
        Bytes start = dump;
        if (repaired.steps.front().fault == Problem::ByteSwapped) SwapWords(start);
        Require(std::equal(repaired.image.begin(), repaired.image.end(), start.begin()));
        Require(ReportDump(BuiltInCatalogue(), repaired.image, true).problems.empty());
    } catch (const Refusal&) {
    }
}

void FixCrc(const Bytes& image) {
    try {
        const Bytes fixed = FixChecksums(image);
        Require(fixed.size() == image.size() && ReportDump(BuiltInCatalogue(), fixed, true).romCrc == RomCrc::Good);
    } catch (const Refusal&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes = Spread(data, size);
    SplitAndJoin(bytes);
    Repair(bytes);
    FixCrc(bytes);
    return 0;
}
