#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/DumpTables.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/dump/RunsOn.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/FileServices.h"

// What a whole ROM image says about itself as a dump: which kind of image it
// is, for which machine, its hashes, whether Atari's own chip checksums hold,
// which known dumps it is, and what is wrong with it if it is a bad dump.
namespace quenlow {

// The most of a file the report reads: twice the largest ROM image. A larger
// file is reported from its first kDumpReadLimit bytes, without hashes.
inline constexpr std::size_t kDumpReadLimit = 2 * 1024 * 1024;

// Something wrong with a dump: a short code for scripts and a sentence for a
// person that says what to do about it where anything can be done.
struct DumpProblem {
    Problem code;
    std::string text;
};

struct DumpHashes {
    std::string crc32, md5, sha1;  // lowercase hexadecimal
};

// The known dumps a faulty file becomes once its fault is undone.
struct RepairedMatch {
    Problem repair;  // ByteSwapped, OverDump or BlankFill
    std::string how;          // "once swapped back", "once cut to its first 262144 bytes"
    std::vector<const KnownDump*> known;
};

struct DumpReport {
    RomKind kind = RomKind::Unknown;
    std::optional<std::string> base;        // the OS base, uppercase hexadecimal, at least six digits
    std::optional<std::string_view> video;  // "PAL" or "NTSC"
    std::optional<int> countryCode;         // the configuration word shifted right once
    std::optional<std::string> machine;     // "STE/Mega STE", "TT", ...
    std::optional<std::string> emuTosVersion;  // the version text of an EmuTOS extended header
    std::optional<RunsOn> runsOn;              // none for a file that is no TOS or EmuTOS image
    std::optional<DumpHashes> hashes;          // none for a file larger than kDumpReadLimit
    RomCrc romCrc = RomCrc::None;
    std::vector<int> badChips;  // the chips whose checksum fails, counted from 0
    std::vector<const KnownDump*> known;          // the file as it is
    std::optional<RepairedMatch> knownRepaired;  // the file once its fault is undone, when the catalogue knows it
    std::optional<std::size_t> heldImageSize;    // the image at the start of an over-dump or before blank fill
    std::vector<DumpProblem> problems;           // none for a good image
};

// What a report comes to, in one word: Good when something confirms the
// dump (a catalogue match, or Atari's chip checksums good) and nothing is
// wrong with it; Bad when anything is; Unconfirmed otherwise.
enum class Verdict { Good, Unconfirmed, Bad };
Verdict VerdictOf(const DumpReport& report);
// The verdict's key in JSON and CSV.
inline constexpr EnumNames<Verdict, Verdict::Bad> kVerdictNames{"good", "unconfirmed", "bad"};
inline std::string_view NameOf(Verdict verdict) { return kVerdictNames[verdict]; }

// The report on a dump: `bytes` is the whole file when `complete`, otherwise
// the first kDumpReadLimit bytes of a larger one. Any bytes give a report.
// Its known dumps are rows of `catalogue`, which must outlive it.
DumpReport ReportDump(const Catalogue& catalogue, std::span<const std::uint8_t> bytes, bool complete);

// What a whole file is, its report's kind and known dumps, at less cost:
// its MD5 and SHA-1 are computed only when its size and CRC-32 leave a row
// it may be.
struct DumpIdentity {
    RomKind kind = RomKind::Unknown;
    std::vector<const KnownDump*> known;
};
DumpIdentity IdentifyDump(const Catalogue& catalogue, std::span<const std::uint8_t> bytes);

// Room for kDumpReadLimit bytes and one more, which tells a file of the
// limit from a larger one: what ReportDumpOfFile reads a file into, kept by
// its caller from one file to the next. The program never clears it: a
// file costs the pages its bytes fill, not a write of 2 MiB of zeros.
class DumpBuffer {
public:
    DumpBuffer();
    std::span<std::uint8_t> Bytes() { return {bytes_.get(), kDumpReadLimit + 1}; }
    std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), kDumpReadLimit + 1}; }

private:
    ReadRoom bytes_;
};

// Reads the file at `path` once, into `buffer`, and reports on it. Throws
// CannotOpenError as the load's read does.
DumpReport ReportDumpOfFile(const Catalogue& catalogue, const std::u16string& path, DumpBuffer& buffer);

// The report on the file that `state` has just loaded. A load that read less
// than its buffer holds read the whole file, and the report takes those
// bytes: nearly every dump is 512 KiB or less. A larger file is read again.
DumpReport ReportDumpAfterLoad(const Catalogue& catalogue, const InspectionState& state, DumpBuffer& buffer);

}  // namespace quenlow
