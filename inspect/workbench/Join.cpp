#include "inspect/workbench/Join.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/ReportText.h"
#include "inspect/workbench/ChipSets.h"

namespace quenlow {
namespace {

enum class JoinVerdict { NoImage, Plausible, Confirmed };

// Enough of an image's start for its header, the EmuTOS tag included.
constexpr std::size_t kHeadSize = 64;

// Whether `head` starts an image at all: lanes in the wrong order still
// start 60 2E, but with a version no TOS has.
bool StartsImage(std::span<const std::uint8_t> head) {
    const auto found = HeaderOf(head);
    return found && (found->family != RomFamily::Tos || MachineOfVersion(found->version));
}

// What the report says of an image joined in one order: confirmed by its
// checksums or the catalogue, plausible when its header is sound and nothing
// it stores contradicts it.
JoinVerdict Judge(std::span<const std::uint8_t> image, const DumpReport& report) {
    if (!StartsImage(image)) return JoinVerdict::NoImage;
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
        text += (chip == 0 ? "" : ", ") + ChipLabel(set, chip) + " = file " + std::to_string(order[chip] + 1);
    return text;
}

// The image `chips` give in board order, or its first `size` bytes.
std::vector<std::uint8_t> Interleaved(const ChipSpans& chips, std::size_t size = SIZE_MAX) {
    const ChipLayout set = JoinedChipSet(chips.size(), chips[0].size());
    std::vector<std::uint8_t> image(std::min(set.imageSize, size));
    for (std::size_t chip = 0; chip < chips.size(); ++chip)
        for (std::size_t at = 0, to = ImageOffset(set, chip, 0); at < chips[chip].size() && to < image.size();
             ++at, to += set.lanes)
            image[to] = chips[chip][at];
    return image;
}

// The chip sizes of the sets of as many chips as `reads` that each read may
// be one chip's file of (ChipFileOf: the chip's size, or a larger EPROM read
// of it; a bank file's chips join bank by bank), the largest first.
std::vector<std::size_t> ChipSizesOf(const ChipSpans& reads) {
    // Each size checked once: several sets have chips of one size, and the
    // reads' bytes are looked at for it.
    std::vector<const ChipLayout*> bySize;
    for (const ChipLayout& layout : kChipLayouts)
        if (ChipCount(layout) == reads.size() &&
            std::ranges::none_of(bySize, [&](const ChipLayout* seen) { return ChipSize(*seen) == ChipSize(layout); }))
            bySize.push_back(&layout);
    std::vector<std::size_t> sizes;
    for (const ChipLayout* layout : bySize)
        if (std::ranges::all_of(reads, [&](const auto& read) { return ChipFileOf(read, *layout).size() == 1; }))
            sizes.push_back(ChipSize(*layout));
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

// Whether `image`'s header names a set of `chips` chips of `chipSize` bytes.
bool HeaderNamesSet(std::span<const std::uint8_t> image, std::size_t chips, std::size_t chipSize) {
    const auto head = HeaderOf(image);
    if (!head) return false;
    const auto layouts = LayoutsOf(*head);
    return std::any_of(layouts.begin(), layouts.end(), [&](const ChipLayout* layout) {
        return ChipCount(*layout) == chips && ChipSize(*layout) == chipSize;
    });
}

// Chips' files of different sizes join when each is a chip's file of one
// set (one read from a larger EPROM than the others).
void CheckSizes(const ChipSpans& chips) {
    if (chips.empty()) throw Refusal("No chip to join.");
    JoinedChipSet(chips.size(), chips[0].size());
    for (const auto& chip : chips)
        if (chip.size() != chips[0].size() && ChipSizesOf(chips).empty())
            throw Refusal("The chips' files differ in size (" + SizeText(chips[0].size()) + " and " +
                          SizeText(chip.size()) + "), and no set's chips read from EPROMs of those sizes explain "
                          "it: the chips of one set hold alike many bytes.");
}

// An image joined, and the chips it was joined from, cut to their size.
struct Joined {
    std::vector<std::uint8_t> image;
    ChipSpans chips;
};

// Joins chips whose sizes are checked, `sizes` their ChipSizesOf: files
// read from larger EPROMs are cut to the chip size of a set that the joined
// image's header names. The sizes are the same in every order, and telling
// them reads every file whole: found once, before the orders are tried.
Joined JoinReads(const ChipSpans& reads, const std::vector<std::size_t>& sizes) {
    const bool alike = std::ranges::all_of(reads, [&](const auto& read) { return read.size() == reads[0].size(); });
    for (const std::size_t size : sizes) {
        ChipSpans chips;
        for (const auto& read : reads) chips.push_back(read.first(size));
        auto image = Interleaved(chips);
        // Files of different sizes are chips of the set they fit, whatever the image.
        if (!alike || HeaderNamesSet(image, chips.size(), size)) return {std::move(image), std::move(chips)};
    }
    auto image = Interleaved(reads);
    if (const auto size = BlankFilledImageSize(image)) image.resize(*size);
    return {std::move(image), reads};
}

// The rows that list `chip` as a chip of an image.
std::vector<const KnownDump*> ChipRowsOf(const Catalogue& catalogue, std::span<const std::uint8_t> chip) {
    std::vector<const KnownDump*> rows = IdentifyDump(catalogue, chip).known;
    std::erase_if(rows, [](const KnownDump* row) { return row->part == "whole"; });
    return rows;
}

// Which image a row lists a chip of: a DAT's rom is its game's; the
// catalogue's rows of one version and country, from whichever source, are
// one image's.
std::string ImageOf(const KnownDump& row) {
    return row.version.empty() ? std::string(row.source) + '\n' + std::string(row.note)
                               : std::string(row.version) + '\n' + std::string(row.country);
}

// Whether the catalogue's rows of the chips leave the image in doubt: every
// chip listed as a chip of one image confirms it; chips listed as chips of
// different images and none in common are a mixture.
std::optional<JoinDoubt> DoubtOf(const std::vector<std::vector<const KnownDump*>>& chipRows) {
    std::vector<std::string> common;
    std::size_t listed = 0;
    for (const auto& rows : chipRows) {
        if (rows.empty()) continue;
        std::vector<std::string> images;
        for (const KnownDump* row : rows) images.push_back(ImageOf(*row));
        if (listed++ > 0)
            std::erase_if(images, [&](const std::string& image) { return std::ranges::count(common, image) == 0; });
        common = std::move(images);
    }
    if (listed == chipRows.size() && !common.empty()) return std::nullopt;
    return listed >= 2 && common.empty() ? JoinDoubt::MixedImages : JoinDoubt::UnknownImage;
}

std::string RowText(const KnownDump& row) {
    // A DAT's rom: its name, of its game.
    if (row.version.empty()) return std::string(row.part) + " of " + std::string(row.note) + " (" + std::string(row.source) + ")";
    return KnownText(row);
}

std::string Listed(const std::vector<std::string>& items, const char* between) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : between) + items[i];
    return text;
}

// Chips too few for the image their header names: told before any other
// refusal or doubt, as no order of them mends it. The first order that gives
// a header tells which image it names.
void CheckComplete(const ChipSpans& reads) {
    const auto sizes = ChipSizesOf(reads);
    std::vector<std::size_t> order(reads.size());
    std::iota(order.begin(), order.end(), 0);
    do {
        const auto start = Interleaved(InOrder(reads, order), kHeadSize);
        if (!StartsImage(start)) continue;
        const auto head = HeaderOf(start);
        const auto named = NamedImageSize(*head);
        const std::size_t size = named ? JoinReads(InOrder(reads, order), sizes).image.size() : 0;
        if (!named || size >= *named) return;
        std::vector<std::string> sets;
        for (const ChipLayout* layout : LayoutsOf(*head)) sets.push_back(std::string(layout->set));
        throw Refusal("The chips make " + SizeText(size) + " of the " + SizeText(*named) + " " +
                      std::string(LayoutsOf(*head).front()->images) + " image their header names, which is held by " +
                      Listed(sets, " or ") + ": chips are missing. Give all the chips of the set.");
    } while (std::next_permutation(order.begin(), order.end()));
}

// A chip whose stored checksum fails was read badly: the image it is joined
// into fails, and only reading that chip again mends it. Told from the chip
// alone, or from the image the chips make in an order that gives one.
void CheckChipChecksums(const ChipSpans& reads, const ChipLayout& set) {
    for (std::size_t file = 0; file < reads.size(); ++file) {
        const auto chip = DiagnoseChipFile(reads[file], {});
        if (chip && chip->romCrc == RomCrc::Bad)
            throw BadChipRead("File " + std::to_string(file + 1) + " holds chip " + ChipName(*chip->layout, chip->chip) +
                          " of a " + std::string(chip->layout->images) + " image, and the checksum that chip stores "
                          "does not match its bytes: it was read badly. Read that chip again.", {file});
    }
    const auto sizes = ChipSizesOf(reads);
    std::vector<std::size_t> order(reads.size());
    std::iota(order.begin(), order.end(), 0);
    do {
        const auto start = Interleaved(InOrder(reads, order), kHeadSize);
        const auto head = HeaderOf(start);
        const ChipLayout* checked = StartsImage(start) ? ChecksummedLayoutOf(*head) : nullptr;
        if (!checked || ChipCount(*checked) != reads.size()) continue;
        const Joined joined = JoinReads(InOrder(reads, order), sizes);
        if (joined.image.size() != checked->imageSize) continue;
        std::vector<std::string> failing;
        std::vector<std::size_t> files;
        for (const int chip : FailingChips(*checked, joined.image)) {
            files.push_back(order[static_cast<std::size_t>(chip)]);
            failing.push_back("file " + std::to_string(files.back() + 1) + " (" +
                              ChipLabel(set, static_cast<std::size_t>(chip)) + ")");
        }
        if (!failing.empty())
            throw BadChipRead("Joined as " + OrderText(set, order) + ", the chips make a " + std::string(checked->images) +
                          " image, and the checksum that " + Listed(failing, " and ") + " stores does not match its "
                          "bytes: that chip was read badly (read it again), or it is a chip of another image.",
                              std::move(files));
    } while (std::next_permutation(order.begin(), order.end()));
}

struct Candidate {
    std::vector<std::size_t> order;
    Joined joined;
    bool known;          // the catalogue knows the image
    bool checksumsHold;  // it stores Atari's checksums, and they hold
};

// The orders of one verdict, each image once: identical chip files give one
// image in several orders.
void AddOnce(std::vector<Candidate>& candidates, Candidate candidate) {
    for (const auto& other : candidates)
        if (other.joined.image == candidate.joined.image) return;
    candidates.push_back(std::move(candidate));
}

// The join in the order of `candidate`, with what confirms its image.
JoinResult ResultOf(const Catalogue& catalogue, const Candidate& candidate, JoinOrder sureness) {
    JoinResult result{candidate.joined.image, candidate.order, sureness, 0, std::nullopt, candidate.checksumsHold, {}};
    for (const auto& chip : candidate.joined.chips) result.chipRows.push_back(ChipRowsOf(catalogue, chip));
    if (!candidate.known) {
        if (sureness == JoinOrder::Confirmed) result.sureness = JoinOrder::Checksums;
        result.doubt = DoubtOf(result.chipRows);
    }
    return result;
}

}  // namespace

std::vector<std::uint8_t> JoinChips(const ChipSpans& reads) {
    CheckSizes(reads);
    return JoinReads(reads, ChipSizesOf(reads)).image;
}

std::string DoubtText(const JoinResult& joined, const std::vector<std::string>& chipNames) {
    std::vector<std::string> known;
    for (std::size_t chip = 0; chip < joined.chipRows.size(); ++chip) {
        std::vector<std::string> rows;
        for (const KnownDump* row : joined.chipRows[chip]) rows.push_back(RowText(*row));
        if (!rows.empty()) known.push_back(chipNames[chip] + " is " + Listed(rows, " or "));
    }
    std::string text;
    if (joined.doubt == JoinDoubt::MixedImages) {
        text = "The chips are chips of different images the catalogue knows (" + Listed(known, "; ") +
               "), and the image they make the catalogue does not know.";
    } else {
        text = std::string("The chips make an image the catalogue does not know") +
               (joined.checksumsHold ? ", though each chip's checksum holds." : ", and they store no checksums.");
        if (!known.empty()) text += " Of its chips, the catalogue knows " + Listed(known, "; ") + ".";
    }
    return text + " Per-chip checksums cannot tell one image's chip from another's: nothing confirms that these are "
                  "one image's chips and not a mixture of two images'.";
}

JoinResult JoinChecked(const Catalogue& catalogue, const ChipSpans& reads, const JoinOptions& options) {
    CheckSizes(reads);
    const ChipLayout set = JoinedChipSet(reads.size(), reads[0].size());

    // Every order, the given one first: the confirmed apart from the merely plausible.
    std::vector<std::size_t> given(reads.size());
    std::iota(given.begin(), given.end(), 0);
    std::vector<Candidate> confirmed, plausible;
    JoinVerdict givenVerdict = JoinVerdict::NoImage;
    const auto sizes = ChipSizesOf(reads);
    auto order = given;
    do {
        // Most orders give no header: told from the image's first bytes alone.
        if (!StartsImage(Interleaved(InOrder(reads, order), kHeadSize))) continue;
        Joined joined = JoinReads(InOrder(reads, order), sizes);
        const DumpReport report = ReportDump(catalogue, joined.image, true);
        const JoinVerdict verdict = Judge(joined.image, report);
        if (order == given) givenVerdict = verdict;
        Candidate candidate{order, std::move(joined), !report.known.empty(), report.romCrc == RomCrc::Good};
        if (verdict == JoinVerdict::Confirmed) AddOnce(confirmed, std::move(candidate));
        if (verdict == JoinVerdict::Plausible) AddOnce(plausible, std::move(candidate));
    } while (std::next_permutation(order.begin(), order.end()));

    const auto chosen = [&](const std::vector<Candidate>& found, JoinOrder sureness) -> JoinResult {
        const Candidate& only = found.front();
        if (only.order != given && givenVerdict != JoinVerdict::NoImage && !options.anyOrder)
            throw Refusal("The chips give an image in the order given, but only the order " + OrderText(set, only.order) +
                          " gives one that the catalogue or Atari's checksums confirm.",
                          {RemedyKind::JoinInAnyOrder});
        if (only.order != given && !options.anyOrder)
            throw Refusal("The chips give no TOS image in the order given; they do in the order " +
                          OrderText(set, only.order) + ".", {RemedyKind::JoinInAnyOrder});
        return ResultOf(catalogue, only, sureness);
    };
    // The one order to join in, as the verdicts of all orders tell.
    const auto judged = [&]() -> JoinResult {
        if (confirmed.size() == 1) return chosen(confirmed, JoinOrder::Confirmed);
        if (confirmed.size() > 1)
            throw Refusal(std::to_string(confirmed.size()) + " orders of the chips give images that the catalogue or the "
                          "checksums confirm (" + OrderText(set, confirmed[0].order) + ", or " +
                          OrderText(set, confirmed[1].order) + (confirmed.size() > 2 ? ", ..." : "") +
                          "): nothing tells which. Give the chips of one set.");
        if (plausible.empty())
            throw Refusal("The chips give no TOS image in the order given, nor in any other: they are not one set, or one "
                          "was read badly.");
        if (givenVerdict == JoinVerdict::Plausible) {
            JoinResult result = chosen(plausible, plausible.size() == 1 ? JoinOrder::HeaderOnly : JoinOrder::Unconfirmed);
            result.otherOrders = plausible.size() - 1;
            return result;
        }
        if (plausible.size() > 1)
            throw Refusal("The chips give no TOS image in the order given, and " + std::to_string(plausible.size()) +
                          " other orders could be right (" + OrderText(set, plausible[0].order) + ", or " +
                          OrderText(set, plausible[1].order) + (plausible.size() > 2 ? ", ..." : "") +
                          "): nothing tells which. Give the chips in board order.");
        return chosen(plausible, JoinOrder::HeaderOnly);
    };
    JoinResult result = [&] {
        try {
            return judged();
        } catch (const Refusal&) {
            // No order gives an image: a chip read badly says why. Checked
            // only here, as a chip of a plain split of a larger image can
            // look like a chip of a set that stores checksums.
            CheckComplete(reads);
            CheckChipChecksums(reads, set);
            throw;
        }
    }();
    // An image the catalogue or its checksums confirm has all its chips.
    if (result.doubt || result.sureness == JoinOrder::HeaderOnly || result.sureness == JoinOrder::Unconfirmed)
        CheckComplete(reads);
    if (result.doubt && !options.asIs) {
        std::vector<std::string> names;
        for (std::size_t chip = 0; chip < result.order.size(); ++chip)
            names.push_back("file " + std::to_string(result.order[chip] + 1) + " (" + ChipLabel(set, chip) + ")");
        std::string text = DoubtText(result, names);
        throw UnconfirmedJoin(text, std::move(result));
    }
    return result;
}

}  // namespace quenlow
