// Any bytes through the dump report, as a whole file and as the head of a
// larger one. The first byte picks the size the rest is spread to (a ROM
// size, a chip's share, or as it stands), so that the chip checksums,
// over-dumps and split chips are reached; each report is checked against
// the rules its keys are shown by.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/DumpReport.h"
#include "inspect/header/HeaderLayout.h"

namespace {

using namespace quenlow;

void Require(bool holds) {
    if (!holds) std::abort();
}

constexpr std::size_t kKiB = 1024;
constexpr std::array<std::size_t, 7> kSizes{16 * kKiB, 32 * kKiB, 128 * kKiB, 192 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB};

std::vector<std::uint8_t> Spread(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::uint8_t choice = data[0];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (choice >= 2 * kSizes.size() || bytes.empty()) return bytes;
    // Even choices repeat the bytes (over-dumps), odd ones pad them with zeros.
    const std::size_t target = kSizes[choice / 2];
    std::vector<std::uint8_t> spread(target);
    for (std::size_t at = 0; at < target; ++at)
        spread[at] = choice % 2 == 0 ? bytes[at % bytes.size()] : at < bytes.size() ? bytes[at] : 0;
    return spread;
}

bool IsHex(std::string_view text, std::string_view digits) { return text.find_first_not_of(digits) == std::string_view::npos; }

std::uint32_t Long(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

void Check(const std::vector<std::uint8_t>& bytes, const DumpReport& report, bool complete) {

    const bool header = report.kind == RomKind::Tos || report.kind == RomKind::EmuTos;
    if (!header) Require(!report.base && !report.video && !report.countryCode && !report.machine);
    if (report.base) {
        Require(report.base->size() >= 6 && IsHex(*report.base, "0123456789ABCDEF"));
        Require(std::stoul(*report.base, nullptr, 16) == Long(bytes, header::kOsBase));
    }
    Require(report.video.has_value() == report.countryCode.has_value());
    if (report.countryCode) {
        const int conf = bytes[header::kOsConf] << 8 | bytes[header::kOsConf + 1];
        Require(*report.countryCode == conf >> 1 && *report.video == ((conf & 1) ? "PAL" : "NTSC"));
    }
    if (report.emuTosVersion) {
        Require(report.kind == RomKind::EmuTos && !report.emuTosVersion->empty());
        const std::size_t at = Long(bytes, header::kOsxhVersionOffset);
        const std::string& text = *report.emuTosVersion;
        Require(at + text.size() < bytes.size() && bytes[at + text.size()] == 0);
        Require(std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
    }
    Require(report.hashes.has_value() == complete);
    if (report.hashes) {
        Require(report.hashes->crc32.size() == 8 && report.hashes->md5.size() == 32 && report.hashes->sha1.size() == 40);
        Require(IsHex(report.hashes->crc32 + report.hashes->md5 + report.hashes->sha1, "0123456789abcdef"));
    }
    Require((report.romCrc == RomCrc::Bad) == !report.badChips.empty());
    // Checked only over a whole image: a file too large to read is never.
    if (!complete) Require(report.romCrc != RomCrc::Good && report.romCrc != RomCrc::Bad);
    Require(std::is_sorted(report.badChips.begin(), report.badChips.end()));
    for (const int chip : report.badChips) Require(chip >= 0 && chip < 4);
    for (const KnownDump* row : report.known) Require(row->size == bytes.size());
    std::set<Problem> seen;
    for (const auto& problem : report.problems) {
        Require(seen.insert(problem.code).second && !problem.text.empty());
    }
    Require(seen.contains(Problem::TooLarge) == !complete);
    // Checksums are a TOS image's, or a lone chip's that stores its own.
    if (report.romCrc != RomCrc::None) Require(report.kind == RomKind::Tos || seen.contains(Problem::SplitChip));
    // A known dump once the fault is undone, only for a fault the report names.
    if (report.knownRepaired) {
        Require(seen.contains(report.knownRepaired->repair) && !report.knownRepaired->known.empty());
        for (const KnownDump* row : report.knownRepaired->known) Require(row->size <= bytes.size());
    }
    Require(report.kind != RomKind::RamTos || (seen.empty() || seen == std::set<Problem>{Problem::TooLarge}));
    // A file without a header is never both a chip and no TOS image.
    Require(!(seen.contains(Problem::SplitChip) && seen.contains(Problem::NotTos)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = Spread(data, size);
    Check(bytes, ReportDump(BuiltInCatalogue(), bytes, true), true);
    // The same bytes as the head of a file too large to read whole.
    Check(bytes, ReportDump(BuiltInCatalogue(), bytes, false), false);
    return 0;
}
