#include "inspect/dump/DumpReport.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "inspect/dump/Digests.h"
#include "inspect/dump/DumpTables.h"
#include "inspect/system/FileServices.h"
#include "inspect/header/HeaderLayout.h"
#include "inspect/dump/RomChecksums.h"

namespace quenlow {
namespace {

constexpr std::size_t kKiB = 1024;

// The sizes of whole ROM images: the first machines' boot ROM, TOS 1.0x,
// TOS 1.06 to 2.06 and EmuTOS 256k, TOS 3 and 4 and EmuTOS 512k, EmuTOS 1024k.
constexpr std::array<std::size_t, 5> kRomSizes{16 * kKiB, 192 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB};

// The dumps of one chip of a ROM split over 2, 4 or 6 chips.
constexpr std::array<std::size_t, 3> kChipCounts{2, 4, 6};

// A file up to this much shorter than a ROM size is that image with its end
// missing; one shorter still is no image of that size.
constexpr std::size_t kUnderDumpShare = 16;

// The branch as a byte-swapped dump starts.
constexpr std::uint16_t kSwappedBranchWord =
    static_cast<std::uint16_t>((header::kBranchWord << 8 | header::kBranchWord >> 8) & 0xFFFF);

// The EmuTOS version text is short ("1.3", "1.2.1", "20260613"); a text
// without its NUL within this reach is no version text.
constexpr std::size_t kVersionTextReach = 32;

std::optional<std::uint16_t> Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (bytes.size() < at + 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::optional<std::uint32_t> Long(std::span<const std::uint8_t> bytes, std::size_t at) {
    const auto high = Word(bytes, at), low = Word(bytes, at + 2);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint32_t>(*high) << 16 | *low;
}

bool HasText(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() && std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string HexDigits(std::uint64_t value, int digits, const char* alphabet) {
    std::string text;
    while (value != 0 || digits > 0) {
        text.insert(text.begin(), alphabet[value & 0x0F]);
        value >>= 4;
        --digits;
    }
    return text;
}

std::string LowercaseHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) text += HexDigits(byte, 2, "0123456789abcdef");
    return text;
}

std::string SizeText(std::size_t size) {
    if (size % (1024 * kKiB) == 0) return std::to_string(size / (1024 * kKiB)) + " MiB";
    if (size % kKiB == 0) return std::to_string(size / kKiB) + " KiB";
    return std::to_string(size) + " bytes";
}

std::string_view KindOf(std::span<const std::uint8_t> bytes) {
    if (Long(bytes, header::kBranch) == header::kRamTosStart) return "ram-tos";
    if (Word(bytes, header::kBranch) != header::kBranchWord) return "unknown";
    return HasText(bytes, header::kEmuTosTag, header::kEmuTosTagText) ? "emutos" : "tos";
}

bool IsStBook(std::span<const std::uint8_t> bytes) {
    return Word(bytes, header::kVersionMajor) == 0x0206 && Word(bytes, header::kGemdosDate) == header::kStBookGemdosDate;
}

std::optional<std::string> TosMachine(std::span<const std::uint8_t> bytes) {
    const auto version = Word(bytes, header::kVersionMajor);
    if (!version) return std::nullopt;
    if (IsStBook(bytes)) return "ST Book";
    if (const auto machine = MachineOfVersion(*version)) return std::string(*machine);
    return std::nullopt;
}

bool HasExtendedHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= header::kOsxhEnd && HasText(bytes, header::kOsxhTag, header::kOsxhTagText);
}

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
    if (offset >= bytes.size()) return std::nullopt;
    const auto reach = bytes.subspan(offset, std::min(kVersionTextReach, bytes.size() - offset));
    const auto end = std::find(reach.begin(), reach.end(), 0);
    if (end == reach.end() || end == reach.begin()) return std::nullopt;
    // Shown as text everywhere: anything but printable ASCII is no version.
    if (!std::all_of(reach.begin(), end, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; })) return std::nullopt;
    return std::string(reach.begin(), end);
}

// How many chips the image's ROM checksums are stored for: 0 when it stores
// none, as TOS 1.x and EmuTOS do.
std::size_t ChecksummedChips(std::span<const std::uint8_t> image) {
    const auto version = Word(image, header::kVersionMajor).value_or(0);
    if ((version == 0x0205 || version == 0x0206) && image.size() == 256 * kKiB) return IsStBook(image) ? 1 : 2;
    if (version >= 0x0300 && version <= 0x0309 && image.size() == 512 * kKiB) return 4;
    if (version >= 0x0400 && version <= 0x0409 && image.size() == 512 * kKiB) return 1;
    return 0;
}

// The size of the image a file repeats to fill its size, if it does.
std::optional<std::size_t> RepeatedImageSize(std::span<const std::uint8_t> bytes) {
    for (const std::size_t size : kRomSizes)
        if (size < bytes.size() && std::memcmp(bytes.data() + size, bytes.data(), bytes.size() - size) == 0)
            return size;
    return std::nullopt;
}

std::string Hex2(std::uint8_t byte) { return HexDigits(byte, 2, "0123456789ABCDEF"); }

std::string ChipBytes(int chip, std::size_t chips) {
    if (chips == 1) return "the whole image";
    if (chips == 2) return chip == 0 ? "the even bytes" : "the odd bytes";
    return "bytes " + std::to_string(chip) + ", " + std::to_string(chip + chips) + ", " +
           std::to_string(chip + 2 * chips) + ", ...";
}

DumpProblem BadRomCrc(const std::vector<int>& chips, std::size_t chipCount) {
    std::string which;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        if (i > 0) which += i + 1 == chips.size() ? " and " : ", ";
        which += "chip " + std::to_string(chips[i]) + " (" + ChipBytes(chips[i], chipCount) + ")";
    }
    return {"bad-rom-crc", "The ROM checksum of " + which + " does not match: that chip was read badly, or the image "
                           "was changed after it was built. Read the chip again, or compare with a good dump."};
}

// One chip of a split ROM holds one byte lane: the even lane starts with the
// branch's 60 and the version's high byte, the odd lane with 2E and the
// version's low byte.
std::optional<DumpProblem> SplitChip(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const bool evenLane = bytes[0] == 0x60 && bytes[1] <= 0x04;
    const bool oddLane = bytes[0] == 0x2E && bytes[1] != 0x60;
    if (!evenLane && !oddLane) return std::nullopt;
    std::string wholes;
    for (const std::size_t chips : kChipCounts)
        for (const std::size_t whole : kRomSizes)
            if (whole % chips == 0 && whole / chips == bytes.size()) {
                const char* share = chips == 2 ? "half" : chips == 4 ? "a quarter" : "a sixth";
                wholes += (wholes.empty() ? "" : " or ") + std::string(share) + " of a " + SizeText(whole) + " image";
            }
    if (wholes.empty()) return std::nullopt;
    return DumpProblem{"split-chip",
                       "The file holds one chip of a ROM split over several chips: it is " + wholes + ", and starts " +
                           Hex2(bytes[0]) + " " + Hex2(bytes[1]) + " as the " + (evenLane ? "even" : "odd") +
                           " bytes of a TOS image do. Interleave it byte by byte with the other chips' files to "
                           "get the whole image."};
}

// What is wrong with a file that has no header where an image has it.
void DiagnoseHeaderless(std::span<const std::uint8_t> bytes, DumpReport& report) {
    if (Word(bytes, header::kBranch) == kSwappedBranchWord) {
        report.problems.push_back({"byte-swapped", "The two bytes of every 16-bit word are exchanged (the file "
                                                   "starts 2E 60, not 60 2E): swap every pair of bytes to get the "
                                                   "image."});
    } else if (auto split = SplitChip(bytes)) {
        report.problems.push_back(std::move(*split));
    } else if (report.known.empty()) {
        report.problems.push_back({"not-tos", "The file has no TOS header: it starts neither 60 2E, as TOS and "
                                              "EmuTOS images do, nor 46 FC 27 00, as a RAM TOS does. It is no TOS "
                                              "ROM image, or a kind this program does not know."});
    }
}

// What is wrong with the size of a file that has a header.
void DiagnoseSize(std::span<const std::uint8_t> bytes, std::optional<std::size_t> repeated, DumpReport& report) {
    const std::size_t size = bytes.size();
    if (repeated) {
        report.problems.push_back({"over-dump", "The file holds a " + SizeText(*repeated) + " image repeated to fill " +
                                                    SizeText(size) + ": keep only its first " +
                                                    std::to_string(*repeated) + " bytes."});
        return;
    }
    if (std::find(kRomSizes.begin(), kRomSizes.end(), size) != kRomSizes.end()) return;
    const auto above = std::find_if(kRomSizes.begin(), kRomSizes.end(), [&](std::size_t rom) { return rom > size; });
    if (above != kRomSizes.end() && *above - size <= *above / kUnderDumpShare) {
        const std::size_t missing = *above - size;
        report.problems.push_back({"under-dump", "The file is " + std::to_string(missing) +
                                                     (missing == 1 ? " byte" : " bytes") + " short of a " +
                                                     SizeText(*above) + " image: its end was not read. Dump the ROM "
                                                     "again."});
        return;
    }
    report.problems.push_back({"odd-size", "The file is " + std::to_string(size) + " bytes, a size no TOS ROM image "
                                           "has (16 KiB, 192 KiB, 256 KiB, 512 KiB or 1 MiB): bytes are missing or "
                                           "extra. Compare it with a good dump of the same version."});
}

}  // namespace

DumpReport ReportDump(std::span<const std::uint8_t> bytes, bool complete) {
    DumpReport report;
    report.kind = KindOf(bytes);
    const bool hasHeader = report.kind == "tos" || report.kind == "emutos";

    if (hasHeader) {
        if (const auto base = Long(bytes, header::kOsBase)) report.base = HexDigits(*base, 6, "0123456789ABCDEF");
        if (const auto conf = Word(bytes, header::kOsConf)) {
            report.video = (*conf & 1) ? "PAL" : "NTSC";
            report.countryCode = *conf >> 1;
        }
        if (report.kind == "tos") {
            report.machine = TosMachine(bytes);
        } else {
            report.machine = EmuTosMachine(bytes);
            report.emuTosVersion = EmuTosVersion(bytes);
        }
    }

    if (!complete) {
        report.problems.push_back({"too-large", "The file is larger than " + SizeText(kDumpReadLimit) + ", more than "
                                                "any TOS ROM image: it was neither hashed nor checked."});
        if (!hasHeader && report.kind != "ram-tos") DiagnoseHeaderless(bytes, report);
        return report;
    }

    const Digests digests = ComputeDigests(bytes);
    report.hashes = DumpHashes{HexDigits(Crc32(bytes), 8, "0123456789abcdef"), LowercaseHex(digests.md5),
                               LowercaseHex(digests.sha1)};
    report.known = FindKnownDumps(bytes.size(), report.hashes->crc32, report.hashes->md5, report.hashes->sha1);

    if (hasHeader) {
        const auto repeated = RepeatedImageSize(bytes);
        const auto image = bytes.first(repeated.value_or(bytes.size()));
        const std::size_t chips = report.kind == "tos" ? ChecksummedChips(image) : 0;
        if (chips > 0) {
            report.badChips = FailingLanes(image, chips);
            report.romCrc = report.badChips.empty() ? "good" : "bad";
        }
        DiagnoseSize(bytes, repeated, report);
        if (!report.badChips.empty()) report.problems.push_back(BadRomCrc(report.badChips, chips));
    } else if (report.kind != "ram-tos") {
        DiagnoseHeaderless(bytes, report);
    }

    const auto bad = std::find_if(report.known.begin(), report.known.end(), [](const KnownDump* row) { return row->badDump; });
    if (bad != report.known.end())
        report.problems.push_back({"known-bad-dump", "The catalogue lists this file as a bad dump (" +
                                                         std::string((*bad)->note) + "; " + std::string((*bad)->source) +
                                                         "): look for another dump."});
    return report;
}

DumpReport ReportDumpOfFile(const std::u16string& path, std::vector<std::uint8_t>& buffer) {
    // One byte more than the limit tells a file of the limit from a larger one.
    buffer.resize(kDumpReadLimit + 1);
    const std::size_t read = ReadHead(path, buffer);
    const bool complete = read <= kDumpReadLimit;
    return ReportDump(std::span<const std::uint8_t>(buffer.data(), complete ? read : kDumpReadLimit), complete);
}

}  // namespace quenlow
