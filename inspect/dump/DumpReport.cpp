#include "inspect/dump/DumpReport.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/Digests.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/header/HeaderLayout.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

constexpr std::size_t kKiB = 1024;

// The sizes of whole ROM images: the first machines' boot ROM, TOS 1.0x,
// TOS 1.06 to 2.06 and EmuTOS 256k, TOS 3 and 4 and EmuTOS 512k, EmuTOS 1024k.
constexpr std::array<std::size_t, 5> kRomSizes{16 * kKiB, 192 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB};

// A file up to this much shorter than a ROM size is that image with its end
// missing; one shorter still is no image of that size.
constexpr std::size_t kUnderDumpShare = 16;

// The branch as a byte-swapped dump starts.
constexpr std::uint16_t kSwappedBranchWord =
    static_cast<std::uint16_t>((header::kBranchWord << 8 | header::kBranchWord >> 8) & 0xFFFF);

// The EmuTOS version text is short ("1.3", "1.2.1", "20260613"); a text
// without its NUL within this reach is no version text.
constexpr std::size_t kVersionTextReach = 32;

// Sorts a file by its first bytes alone. A file too short for a field yields no value, which
// equals no constant, so an empty file comes out as Unknown.
RomKind KindOf(std::span<const std::uint8_t> bytes) {
    if (Long(bytes, header::kBranch) == header::kRamTosStart) return RomKind::RamTos;
    if (Word(bytes, header::kBranch) != header::kBranchWord) return RomKind::Unknown;
    return HasText(bytes, header::kEmuTosTag, header::kEmuTosTagText) ? RomKind::EmuTos : RomKind::Tos;
}

std::optional<std::string> TosMachine(std::span<const std::uint8_t> bytes) {
    const auto head = HeaderOf(bytes);
    if (!head) return std::nullopt;
    // The family goes first because an ST Book image carries version 0x0206, the same as TOS 2.06:
    // by version alone it would be given that version's machine.
    if (head->family == RomFamily::StBook) return std::string(kStBook);
    if (const auto machine = MachineOfVersion(head->version)) return std::string(*machine);
    return std::nullopt;
}

bool HasExtendedHeader(std::span<const std::uint8_t> bytes) {
    // Callers dereference the extended header's fields without testing them, relying on this size
    // check. It must keep covering each field they read.
    return bytes.size() >= header::kOsxhEnd && HasText(bytes, header::kOsxhTag, header::kOsxhTagText);
}

// Joins with '/' the machines whose bits are set in the header's mask, in the order of
// kMachineBits. A mask with none of the table's bits gives no machine rather than an empty text.
std::optional<std::string> EmuTosMachine(std::span<const std::uint8_t> bytes) {
    if (!HasExtendedHeader(bytes)) return std::nullopt;
    const std::uint16_t mask = *Word(bytes, header::kOsxhMachines);
    std::string machines;
    for (const auto& row : kMachineBits) {
        if (!(mask & (1u << row.bit))) continue;
        if (!machines.empty()) machines += '/';
        machines += row.machine;
    }
    if (machines.empty()) return std::nullopt;
    return machines;
}

// The version text the extended header points to, only where the whole
// text, its NUL included, lies inside the file.
std::optional<std::string> EmuTosVersion(std::span<const std::uint8_t> bytes) {
    if (!HasExtendedHeader(bytes)) return std::nullopt;
    const std::uint32_t offset = *Long(bytes, header::kOsxhVersionOffset);
    // This must come before the subtraction below, which would wrap round for an offset past the
    // end. With an offset 4 bytes before the end, the search covers those 4 bytes instead of the
    // full 32.
    if (offset >= bytes.size()) return std::nullopt;
    const auto reach = bytes.subspan(offset, std::min(kVersionTextReach, bytes.size() - offset));
    const auto end = std::find(reach.begin(), reach.end(), 0);
    // The first test rejects a text with no NUL in reach, the second an empty one.
    if (end == reach.end() || end == reach.begin()) return std::nullopt;
    // Shown as text everywhere: anything but printable ASCII is no version.
    if (!std::all_of(reach.begin(), end, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; })) return std::nullopt;
    return std::string(reach.begin(), end);
}

// The hashes of `bytes`, whose CRC-32 is `crc32`; the digests not chosen are
// empty, which finds or rules out no row.
DumpHashes HashesOf(std::span<const std::uint8_t> bytes, std::string crc32, DigestChoice choice = {}) {
    const auto lowercase = [](std::span<const std::uint8_t> digest) {
        std::string text;
        for (const std::uint8_t byte : digest) text += HexDigits(byte, 2, "0123456789abcdef");
        return text;
    };
    // A digest that was not chosen comes back as zeros, so its text has to be left empty: written
    // out, the zeros would look like a real digest to the lookup.
    const Digests digests = ComputeDigests(bytes, choice);
    return {std::move(crc32), choice.md5 ? lowercase(digests.md5) : "", choice.sha1 ? lowercase(digests.sha1) : ""};
}

std::vector<const KnownDump*> KnownDumpsOf(const Catalogue& catalogue, std::span<const std::uint8_t> bytes,
                                           const DumpHashes& hashes) {
    return catalogue.Find(bytes.size(), hashes.crc32, hashes.md5, hashes.sha1);
}

// The size of the image a file repeats to fill its size, if it does.
std::optional<std::size_t> RepeatedImageSize(std::span<const std::uint8_t> bytes) {
    // Comparing the file with itself shifted by `size` tests all copies at once, and the last may
    // be cut short: a 192 KiB image followed by its own first 64 KiB makes a 256 KiB file that
    // repeats at 192 KiB. The sizes ascend, so the smallest one that fits is returned.
    for (const std::size_t size : kRomSizes)
        if (size < bytes.size() && std::memcmp(bytes.data() + size, bytes.data(), bytes.size() - size) == 0)
            return size;
    return std::nullopt;
}

// Expects at least one chip; with none, the sentence would name nothing.
DumpProblem BadRomCrc(const std::vector<int>& chips, const ChipLayout& layout) {
    std::string which;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // Three failing chips read "A, B and C": before the second, i + 1 is 2 and a comma goes
        // in, before the third it is 3, the count, and "and" goes in.
        if (i > 0) which += i + 1 == chips.size() ? " and " : ", ";
        const auto chip = static_cast<std::size_t>(chips[i]);
        which += ChipCount(layout) == 1 ? "the chip (the whole image)"
                                        : "chip " + std::to_string(chip) + ", " + ChipName(layout, chip);
    }
    return {Problem::BadRomCrc, "The ROM checksum of " + which + " does not match: that chip was read badly, or the image "
                           "was changed after it was built. Read the chip again, or compare with a good dump."};
}

// What is wrong with a file that has no header where an image has it. Only
// a whole file tells a chip: its size, and its checksum over all its bytes.
void DiagnoseHeaderless(std::span<const std::uint8_t> bytes, bool complete, DumpReport& report) {
    if (Word(bytes, header::kBranch) == kSwappedBranchWord) {
        report.problems.push_back({Problem::ByteSwapped, "The two bytes of every 16-bit word are exchanged (the file "
                                                   "starts 2E 60, not 60 2E): swap every pair of bytes to get the "
                                                   "image."});
    } else if (!complete) {
        return;
    } else if (auto chip = DiagnoseChipFile(bytes, report.known)) {
        report.problems.push_back(std::move(chip->splitChip));
        report.romCrc = chip->romCrc;
        if (chip->romCrc == RomCrc::Bad) {
            report.badChips = {static_cast<int>(chip->chip)};
            report.problems.push_back(BadRomCrc(report.badChips, *chip->layout));
        }
    } else if (report.known.empty()) {
        report.problems.push_back({Problem::NotTos, "The file has no TOS header: it starts neither 60 2E, as TOS and "
                                              "EmuTOS images do, nor 46 FC 27 00, as a RAM TOS does. It is no TOS "
                                              "ROM image, or a kind this program does not know."});
    }
}

// What is wrong with the size of a file that has a header: `image` is the
// image it holds, a leading part of the file when the rest is a repeat of it
// or blank fill; `named` the size of image its header names, where it names one.
void DiagnoseSize(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> image, bool repeated,
                  std::optional<std::size_t> named, DumpReport& report) {
    const std::size_t size = bytes.size();
    const std::string keep = ": keep only its first " + std::to_string(image.size()) + " bytes.";
    if (repeated) {
        report.problems.push_back(
            {Problem::OverDump, "The file holds a " + SizeText(image.size()) + " image repeated to fill " + SizeText(size) + keep});
        return;
    }
    if (image.size() < size) {
        report.problems.push_back({Problem::BlankFill, "The file holds a " + SizeText(image.size()) + " image followed by " +
                                                     SizeText(size - image.size()) + " of blank fill (" +
                                                     HexDigits(bytes.back(), 2) + ")" + keep});
        return;
    }
    if (named && size > *named) {
        const auto rest = bytes.subspan(*named);
        if (size % *named == 0 && HeaderOf(rest))
            report.problems.push_back({Problem::ExtraData, "The file holds " + std::to_string(size / *named) + " images of " +
                                                         SizeText(*named) + " that are not copies of each other. Dump "
                                                         "the ROM again, or keep the one you want (the first is its "
                                                         "first " + std::to_string(*named) + " bytes)."});
        else
            report.problems.push_back({Problem::ExtraData, "The file is larger than the " + SizeText(*named) + " image its "
                                                     "header names: its last " + SizeText(rest.size()) +
                                                     std::string(ForCount(rest.size(), " is", " are")) + " neither "
                                                     "a copy of the image nor blank fill. If they are data of "
                                                     "something else, keep only its first " + std::to_string(*named) +
                                                     " bytes; otherwise dump the ROM again."});
        return;
    }
    if (std::find(kRomSizes.begin(), kRomSizes.end(), size) != kRomSizes.end()) return;
    const auto above = std::find_if(kRomSizes.begin(), kRomSizes.end(), [&](std::size_t rom) { return rom > size; });
    if (above != kRomSizes.end() && *above - size <= *above / kUnderDumpShare) {
        report.problems.push_back({Problem::UnderDump, "The file is " + SizeText(*above - size) + " short of a " +
                                                     SizeText(*above) + " image: its end was not read. Dump the ROM "
                                                     "again."});
        return;
    }
    report.problems.push_back({Problem::OddSize, "The file is " + Counted(size, "byte", "bytes") + ", a size no TOS ROM image "
                                           "has (16 KiB, 192 KiB, 256 KiB, 512 KiB or 1 MiB): bytes are missing or "
                                           "extra. Compare it with a good dump of the same version."});
}

// Whether the file's size says bytes of its image are missing, or bytes that
// are neither a copy nor blank fill stand in their place.
bool HoldsPartImage(const DumpReport& report) {
    return std::ranges::any_of(report.problems, [](const DumpProblem& problem) {
        return problem.code == Problem::UnderDump || problem.code == Problem::OddSize;
    });
}

std::string CutText(std::size_t size) { return "cut to its first " + std::to_string(size) + " bytes"; }

// The known dumps `repaired` is, the file once its fault `code` is undone.
void FindRepaired(const Catalogue& catalogue, std::span<const std::uint8_t> repaired, Problem code, std::string how,
                  DumpReport& report) {
    auto known = KnownDumpsOf(catalogue, repaired, HashesOf(repaired, Crc32Text(repaired)));
    if (!known.empty()) report.knownRepaired = RepairedMatch{code, std::move(how), std::move(known)};
}

void ReportHeader(std::span<const std::uint8_t> bytes, DumpReport& report) {
    // Each field is set only where the file is long enough to hold it, so a truncated header still
    // gives what it has.
    if (const auto base = Long(bytes, header::kOsBase)) report.base = HexDigits(*base, 6);
    if (const auto conf = Word(bytes, header::kOsConf)) {
        // The lowest bit is the video standard and the bits above it the country: a word of 3
        // gives PAL and country code 1.
        report.video = (*conf & 1) ? "PAL" : "NTSC";
        report.countryCode = *conf >> 1;
    }
    if (report.kind == RomKind::Tos) {
        report.machine = TosMachine(bytes);
    } else {
        report.machine = EmuTosMachine(bytes);
        report.emuTosVersion = EmuTosVersion(bytes);
    }
}

// The image a file with a header holds, its checksums and its size.
void DiagnoseImage(const Catalogue& catalogue, std::span<const std::uint8_t> bytes, bool complete, DumpReport& report) {
    const auto head = HeaderOf(bytes);
    const auto repeated = complete ? RepeatedImageSize(bytes) : std::nullopt;
    const auto filled = complete && !repeated ? BlankFilledImageSize(bytes) : std::nullopt;
    const auto image = bytes.first(repeated.value_or(filled.value_or(bytes.size())));

    // EmuTOS stores no checksum, whatever its version word says.
    const ChipLayout* checked = report.kind == RomKind::Tos && head ? ChecksummedLayoutOf(*head) : nullptr;
    if (checked && complete && image.size() == checked->imageSize) {
        report.badChips = FailingChips(*checked, image);
        report.romCrc = report.badChips.empty() ? RomCrc::Good : RomCrc::Bad;
    } else if (checked) {
        report.romCrc = RomCrc::Unchecked;
    }
    if (!complete) return;

    DiagnoseSize(bytes, image, repeated.has_value(), head ? NamedImageSize(*head) : std::nullopt, report);
    if (!report.badChips.empty()) report.problems.push_back(BadRomCrc(report.badChips, *checked));
    if (image.size() < bytes.size()) report.heldImageSize = image.size();
    if (image.size() < bytes.size())
        FindRepaired(catalogue, image, repeated ? Problem::OverDump : Problem::BlankFill,
                     "once " + CutText(image.size()), report);
}

}  // namespace

DumpReport ReportDump(const Catalogue& catalogue, std::span<const std::uint8_t> bytes, bool complete) {
    DumpReport report;
    report.kind = KindOf(bytes);
    const bool hasHeader = report.kind == RomKind::Tos || report.kind == RomKind::EmuTos;
    if (hasHeader) ReportHeader(bytes, report);

    if (complete) {
        report.hashes = HashesOf(bytes, Crc32Text(bytes));
        report.known = KnownDumpsOf(catalogue, bytes, *report.hashes);
    }
    if (hasHeader) DiagnoseImage(catalogue, bytes, complete, report);
    if (!complete)
        report.problems.push_back({Problem::TooLarge, "The file is larger than " + SizeText(kDumpReadLimit) + ", more than "
                                                "any TOS ROM image: it was neither hashed nor checked."});
    if (!hasHeader && report.kind != RomKind::RamTos) DiagnoseHeaderless(bytes, complete, report);

    if (complete && !report.problems.empty() && report.problems.back().code == Problem::ByteSwapped) {
        std::vector<std::uint8_t> swapped(bytes.begin(), bytes.end());
        SwapWords(swapped);
        // Swapped back, the file is reported as repair sees it next: a
        // 16-bit chip read swapped from a larger EPROM is then an image
        // followed by blank fill, known once cut as well.
        DumpReport unswapped = ReportDump(catalogue, swapped, true);
        if (!unswapped.known.empty())
            report.knownRepaired = RepairedMatch{Problem::ByteSwapped, "once swapped back", std::move(unswapped.known)};
        else if (unswapped.knownRepaired)
            report.knownRepaired = RepairedMatch{Problem::ByteSwapped,
                                                 "once swapped back and " + CutText(*unswapped.heldImageSize),
                                                 std::move(unswapped.knownRepaired->known)};
    }

    // A file too large for any image runs nowhere, nor one whose size says
    // its image is not whole (Hatari refuses even to load a file under 64
    // bytes: hatari/hatari src/tos.c @e77819f73a30 l.983-990); an
    // over-dump's image does.
    if (complete && !HoldsPartImage(report))
        report.runsOn = RunsOnOf(report.kind, bytes, report.heldImageSize.value_or(bytes.size()));
    const auto bad = std::find_if(report.known.begin(), report.known.end(), [](const KnownDump* row) { return row->badDump; });
    if (bad != report.known.end())
        report.problems.push_back({Problem::KnownBadDump, "The catalogue lists this file as a bad dump (" +
                                                         std::string((*bad)->note) + "; " + std::string((*bad)->source) +
                                                         "): look for another dump."});
    return report;
}

DumpIdentity IdentifyDump(const Catalogue& catalogue, std::span<const std::uint8_t> bytes) {
    std::string crc32 = Crc32Text(bytes);
    const DigestChoice needed = catalogue.DigestsToTell(bytes.size(), crc32);
    return {KindOf(bytes), KnownDumpsOf(catalogue, bytes, HashesOf(bytes, std::move(crc32), needed))};
}

// A single problem outweighs everything else, even a catalogue match or good checksums. Without
// problems, either of those two is enough for Good; with neither, the file is Unconfirmed.
Verdict VerdictOf(const DumpReport& report) {
    if (!report.problems.empty()) return Verdict::Bad;
    return report.known.empty() && report.romCrc != RomCrc::Good ? Verdict::Unconfirmed : Verdict::Good;
}

// The one byte beyond the limit tells a file of exactly kDumpReadLimit bytes, which is complete,
// from a longer one.
DumpBuffer::DumpBuffer() : bytes_(NewRoom<std::uint8_t>(kDumpReadLimit + 1)) {}

DumpReport ReportDumpOfFile(const Catalogue& catalogue, const std::u16string& path, DumpBuffer& buffer) {
    const std::span<std::uint8_t> bytes = buffer.Bytes();
    const std::size_t read = ReadHead(path, bytes, FileSharing::Readers);
    const bool complete = read <= kDumpReadLimit;
    return ReportDump(catalogue, bytes.first(complete ? read : kDumpReadLimit), complete);
}

DumpReport ReportDumpAfterLoad(const Catalogue& catalogue, const InspectionState& state, DumpBuffer& buffer) {
    if (state.romBytesWritten < state.RomBuffer.size())
        return ReportDump(catalogue, std::span<const std::uint8_t>(state.RomBuffer.data(), state.romBytesWritten),
                          true);
    return ReportDumpOfFile(catalogue, state.LastRomPath, buffer);
}

}  // namespace quenlow
