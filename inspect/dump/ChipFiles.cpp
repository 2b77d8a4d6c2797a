#include "inspect/dump/ChipFiles.h"

#include <algorithm>
#include <bit>
#include <string>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/header/HeaderLayout.h"

namespace quenlow {
namespace {

// The header bytes a chip of block 0 holds some of.
constexpr std::size_t kCheckedHeaderBytes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 44, 45, 46, 47};

// Atari's TOS branches to the reset code at 0x30 and gives its address in
// the header's second long word.
constexpr std::size_t kResetHandler = 4;
constexpr std::uint32_t kResetCode = 0x30;

bool IsTagByte(std::size_t at) { return at >= header::kEmuTosTag && at < header::kEmuTosTag + header::kEmuTosTagSize; }
std::uint8_t TagByte(std::size_t at) { return static_cast<std::uint8_t>(header::kEmuTosTagText[at - header::kEmuTosTag]); }

// Whether `value` can be byte `at` of the header of an image of `layout`;
// nothing when the layout says nothing of that byte.
std::optional<bool> HeaderByteFits(const ChipLayout& layout, std::size_t at, std::uint8_t value) {
    const bool emuTos = layout.family == RomFamily::EmuTos;
    switch (at) {
    case header::kBranch: return value == header::kBranchWord >> 8;
    case header::kBranch + 1: return value == (header::kBranchWord & 0xFF);
    case header::kVersionMajor:
        if (emuTos) return std::nullopt;
        return value >= layout.firstVersion >> 8 && value <= layout.lastVersion >> 8;
    case header::kVersionMinor:
        if (emuTos) return std::nullopt;
        for (unsigned version = layout.firstVersion; version <= layout.lastVersion; ++version)
            if ((version & 0xFF) == value) return true;
        return false;
    default: break;
    }
    if (at >= header::kOsBase && at < header::kOsBase + 4)
        return value == ((layout.base >> (8 * (header::kOsBase + 3 - at))) & 0xFF);
    if (!emuTos && at >= kResetHandler && at < kResetHandler + 4)
        return value == (((layout.base + kResetCode) >> (8 * (kResetHandler + 3 - at))) & 0xFF);
    if (emuTos && IsTagByte(at)) return value == TagByte(at);
    return std::nullopt;
}

// How many of the header bytes a chip holds fit it being chip `chip` of
// `layout`: a chip of block 0 holds some bytes of the header; two or more
// that fit, and none that does not, make it that chip. Nothing when a byte
// does not fit or too few say anything.
std::optional<int> HeaderEvidence(const ChipLayout& layout, std::size_t chip, std::span<const std::uint8_t> bytes) {
    if (chip >= layout.lanes) return std::nullopt;
    int fitting = 0, tagBytes = 0, tagBytesHeld = 0;
    for (const std::size_t at : kCheckedHeaderBytes) {
        if (at % layout.lanes != chip) continue;
        const std::size_t position = at / layout.lanes;
        if (position >= bytes.size()) continue;
        if (IsTagByte(at)) {
            ++tagBytesHeld;
            tagBytes += bytes[position] == TagByte(at);
        }
        const auto fits = HeaderByteFits(layout, at, bytes[position]);
        if (!fits) continue;
        if (!*fits) return std::nullopt;
        ++fitting;
    }
    // Atari's TOS has no EmuTOS tag: a chip that holds all of it is EmuTOS's.
    if (layout.family != RomFamily::EmuTos && tagBytesHeld > 0 && tagBytes == tagBytesHeld) return std::nullopt;
    if (fitting < 2) return std::nullopt;
    return fitting;
}

// The banks of `chipSize` bytes a file holds, each of other bytes than
// blank fill, when there are two or more of them and the rest of the file
// (an EPROM's size is a power of two) is blank; none otherwise.
std::vector<std::span<const std::uint8_t>> BanksBySize(std::span<const std::uint8_t> bytes, std::size_t chipSize) {
    std::vector<std::span<const std::uint8_t>> banks;
    std::size_t at = 0;
    for (; at + chipSize <= bytes.size() && !BlankFill(bytes.subspan(at)); at += chipSize)
        banks.push_back(bytes.subspan(at, chipSize));
    if (banks.size() < 2 || (at < bytes.size() && !(std::has_single_bit(bytes.size()) && BlankFill(bytes.subspan(at)))))
        return {};
    return banks;
}

// A checksum that holds says more than any number of header bytes.
constexpr int kChecksumScore = 100;

struct ChipMatch {
    const ChipLayout* layout;
    std::size_t chip;
    int score;  // the header bytes that fit, and more when the chip's checksum is good
    bool checksumGood;
    std::string largerRead;  // how a file larger than the chip was read; empty for a file of the chip's size
};

// A bank file's banks, and which image each holds a chip of.
std::string BanksText(std::size_t banks, std::size_t chipSize) {
    std::string text = "in a bank file of " + std::to_string(banks) + " images' chips, as the EPROMs of a switch board hold "
                       "them, the first image lowest: ";
    for (std::size_t bank = 0; bank < banks; ++bank)
        text += (bank == 0 ? "" : ", ") + BankText(bank, banks, chipSize) + " holds image " + std::to_string(bank + 1) + "'s";
    return text;
}

// How each image of a bank file is joined again.
constexpr std::string_view kJoinBanks = " Each bank joins with the same bank of the other chips' files to give its image.";

std::string MatchText(const ChipMatch& match) {
    std::string text = "chip " + ChipName(*match.layout, match.chip) + " of " + SetText(*match.layout);
    if (!match.largerRead.empty()) text += ", " + match.largerRead;
    text += match.checksumGood ? "; its header bytes and its checksum say so" : "; its header bytes say so";
    return text;
}

// The ways the chips' files of the matched sets become the image again.
std::string JoinTexts(const std::vector<const ChipLayout*>& layouts) {
    std::vector<std::string_view> joins;
    for (const ChipLayout* layout : layouts)
        if (std::find(joins.begin(), joins.end(), layout->join) == joins.end()) joins.push_back(layout->join);
    std::string text;
    for (const auto join : joins) text += (text.empty() ? "" : " Or: ") + std::string(join);
    return text;
}

std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

}  // namespace

std::vector<std::span<const std::uint8_t>> ChipFileOf(std::span<const std::uint8_t> bytes, const ChipLayout& layout) {
    if (ChipCount(layout) < 2 || HeaderOf(bytes)) return {};
    // An erased or zeroed chip holds nothing, and its CRC-16 checks all the
    // same: blank is no chip.
    if (const auto chip = ChipInRead(bytes, ChipSize(layout))) {
        if (BlankFill(*chip)) return {};
        return {*chip};
    }
    const auto banks = BanksBySize(bytes, ChipSize(layout));
    // The chip of each image: a bank of other bytes makes no bank file.
    for (std::size_t chip = 0; chip < ChipCount(layout) && !banks.empty(); ++chip)
        if (std::ranges::all_of(banks, [&](std::span<const std::uint8_t> bank) {
                return HeaderEvidence(layout, chip, bank) || (layout.checksummed && Crc16Xmodem(bank) == 0);
            }))
            return banks;
    return {};
}

std::vector<std::vector<std::span<const std::uint8_t>>> BankedImages(
    const std::vector<std::span<const std::uint8_t>>& files) {
    for (const ChipLayout& layout : kChipLayouts) {
        if (ChipCount(layout) != files.size()) continue;
        // The chips of the later blocks of six hold no header bytes and no
        // checksum: a set is bank files when its files' banks are alike and
        // one file's banks are told chips.
        const bool told = std::ranges::any_of(files, [&](std::span<const std::uint8_t> file) {
            return ChipFileOf(file, layout).size() > 1;
        });
        if (!told) continue;
        std::vector<std::vector<std::span<const std::uint8_t>>> images;
        for (std::size_t file = 0; file < files.size(); ++file) {
            // Two images may share a later chip: its banks are then alike.
            const auto banks = HeaderOf(files[file]) ? std::vector<std::span<const std::uint8_t>>{}
                                                     : BanksBySize(files[file], ChipSize(layout));
            if (banks.empty() || (file > 0 && banks.size() != images.size())) break;
            images.resize(banks.size());
            for (std::size_t bank = 0; bank < banks.size(); ++bank) images[bank].push_back(banks[bank]);
        }
        if (!images.empty() && images[0].size() == files.size()) return images;
    }
    return {};
}

std::string BankText(std::size_t bank, std::size_t banks, std::size_t chipSize) {
    return "bank " + std::to_string(bank) + " of " + std::to_string(banks) + " (bytes 0x" + HexDigits(bank * chipSize, 5) +
           "-0x" + HexDigits((bank + 1) * chipSize - 1, 5) + ")";
}

std::string LargerReadText(std::span<const std::uint8_t> read, std::size_t chipSize) {
    const std::string start = "read as a " + SizeText(read.size()) + " EPROM";
    if (BlankFill(read.subspan(chipSize))) return start + " with the rest blank";
    const std::size_t times = read.size() / chipSize;
    return start + " that gives its bytes " + (times == 2 ? std::string("twice") : std::to_string(times) + " times");
}

std::string ChipName(const ChipLayout& layout, std::size_t chip) {
    const ChipPlace place = PlaceOf(layout, chip);
    std::string name(layout.laneNames[place.lane]);
    if (place.ofSeveralBlocks) {
        const std::size_t start = place.block * BlockSize(layout);
        name += " of block " + std::to_string(place.block) + " (bytes 0x" + HexDigits(start, 5) + "-0x" +
                HexDigits(start + BlockSize(layout) - 1, 5) + ")";
    }
    return name;
}

bool HeaderAgrees(std::span<const std::uint8_t> image) {
    const auto head = HeaderOf(image);
    if (!head || head->family == RomFamily::EmuTos) return head.has_value();
    const auto reset = Long(image, kResetHandler);
    const auto base = Long(image, header::kOsBase);
    return reset && base && *reset == *base + kResetCode;
}

std::optional<ChipFileDiagnosis> DiagnoseChipFile(std::span<const std::uint8_t> bytes,
                                                  const std::vector<const KnownDump*>& known) {
    std::vector<ChipMatch> matches;
    std::vector<const ChipLayout*> sized;    // the sets one of whose chips has the file's size
    std::vector<const ChipLayout*> checking;  // those of them whose chip's checksum the file holds
    std::size_t banked = 0;                   // the images a bank file holds a chip of each of
    for (const ChipLayout& layout : kChipLayouts) {
        const auto banks = ChipFileOf(bytes, layout);
        if (banks.empty()) continue;
        sized.push_back(&layout);
        // A chip that stores its checksum checks to zero on its own.
        const bool checksumGood = layout.checksummed && std::ranges::all_of(banks, [](std::span<const std::uint8_t> bank) {
                                      return Crc16Xmodem(bank) == 0;
                                  });
        if (checksumGood) checking.push_back(&layout);
        if (banks.size() > 1) banked = banks.size();
        const std::string largerRead = banks.size() > 1 ? BanksText(banks.size(), banks[0].size())
                                       : banks[0].size() < bytes.size() ? LargerReadText(bytes, banks[0].size())
                                                                        : "";
        for (std::size_t chip = 0; chip < ChipCount(layout); ++chip) {
            // Each bank is that chip of its image: the fewest header bytes any bank has count.
            std::optional<int> fitting = HeaderEvidence(layout, chip, banks[0]);
            for (const auto bank : std::span(banks).subspan(1)) {
                const auto more = fitting ? HeaderEvidence(layout, chip, bank) : std::nullopt;
                fitting = more ? std::optional(std::min(*fitting, *more)) : std::nullopt;
            }
            if (fitting)
                matches.push_back({&layout, chip, *fitting + (checksumGood ? kChecksumScore : 0), checksumGood, largerRead});
        }
    }
    // Chips of different sets can hold the same few header bytes (the odd
    // chips of TOS 1.06 and 2.06 both start 2E 06): the chip that more of
    // them fit, or whose checksum holds besides, is the one.
    if (!matches.empty()) {
        const int best = std::max_element(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
                             return a.score < b.score;
                         })->score;
        std::erase_if(matches, [&](const ChipMatch& match) { return match.score < best; });
    }

    const auto listedChip = std::find_if(known.begin(), known.end(), [](const KnownDump* row) { return row->part != "whole"; });
    if (!matches.empty()) {
        std::vector<std::string> texts;
        std::vector<const ChipLayout*> layouts;
        for (const auto& match : matches) {
            texts.push_back(MatchText(match));
            layouts.push_back(match.layout);
        }
        ChipFileDiagnosis diagnosis{{Problem::SplitChip, "The file holds one chip of a ROM split over several chips: " +
                                                             Listed(texts) + ". " + JoinTexts(layouts) +
                                                             (banked ? std::string(kJoinBanks) : "")}};
        // The chip's checksum says good or bad only when every chip it may be
        // stores one; a chip it may be stores one that fails, and another
        // stores none: unchecked, and said so.
        const ChipMatch& first = matches.front();
        const auto failing = std::ranges::find_if(
            matches, [](const ChipMatch& match) { return match.layout->checksummed && !match.checksumGood; });
        if (std::ranges::all_of(matches, [&](const ChipMatch& match) {
                return match.layout->checksummed && match.chip == first.chip &&
                       match.checksumGood == first.checksumGood;
            })) {
            diagnosis.romCrc = first.checksumGood ? RomCrc::Good : RomCrc::Bad;
            diagnosis.layout = first.layout;
            diagnosis.chip = first.chip;
        } else if (failing != matches.end()) {
            diagnosis.romCrc = RomCrc::Unchecked;
            diagnosis.splitChip.text += " If it is chip " + ChipName(*failing->layout, failing->chip) + " of " +
                                        SetText(*failing->layout) + ", the checksum it stores fails: that chip was "
                                        "read badly; read it again.";
        }
        return diagnosis;
    }
    if (!checking.empty()) {
        std::vector<std::string> sets;
        for (const ChipLayout* layout : checking) sets.push_back(SetText(*layout));
        return ChipFileDiagnosis{{Problem::SplitChip, "The file holds one chip of a ROM split over several chips: its own "
                                                      "checksum is good, as that of a chip of " + Listed(sets) + " is; "
                                                      "which chip, its header bytes do not say. " + JoinTexts(checking) +
                                                      (banked ? std::string(kJoinBanks) : "")},
                                 RomCrc::Good};
    }
    if (listedChip != known.end()) {
        const KnownDump& row = **listedChip;
        std::string text = "The catalogue lists the file as one chip of a split ROM: " + std::string(row.part) + " of TOS " +
                           std::string(row.version) + ".";
        if (!sized.empty()) text += " " + JoinTexts(sized);
        return ChipFileDiagnosis{{Problem::SplitChip, text}};
    }
    if (sized.empty()) return std::nullopt;
    std::vector<std::string> sets;
    for (const ChipLayout* layout : sized) sets.push_back("one of " + SetText(*layout));
    return ChipFileDiagnosis{{Problem::SplitChip,
                       "The file is possibly one chip of a split ROM: its size is that of " + Listed(sets) +
                           ", but no header bytes, no checksum and no catalogue entry confirm it. Joined with the "
                           "other chips' files as that set is joined, it would give an image that starts 60 2E; if it "
                           "does not, the file is no TOS ROM image."}};
}

}  // namespace quenlow
