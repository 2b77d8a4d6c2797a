#include "cli/RemedyText.h"

namespace quenlow {
namespace {

// The options and commands the remedies name, spelt once.
constexpr char kProgram[] = "quenlow-cli";
constexpr char kChips[] = "--chips";
constexpr char kAsIs[] = "--as-is";
constexpr char kSwap[] = "--swap";
constexpr char kAnyOrder[] = "--any-order";
constexpr char kBank[] = "--bank";
constexpr char kForce[] = "--force";
constexpr char kRepair[] = "--repair";

std::string Command(const char* name) { return std::string(kProgram) + " " + name; }

}  // namespace

std::string RemedyText(const Remedy& remedy) {
    const std::string asIs = kAsIs, bank = kBank;
    switch (remedy.kind) {
    case RemedyKind::None: break;
    case RemedyKind::ChooseChipCount: return ": choose a set with " + std::string(kChips) + " 1, 2 or 4.";
    case RemedyKind::SplitAsIs:
        return "\nRepair it first (" + Command("repair") + "), or add " + asIs + " to split exactly these bytes.";
    case RemedyKind::SplitUnswapped: return ": split without " + std::string(kSwap) + ".";
    case RemedyKind::JoinInAnyOrder: return " Give them in that order, or add " + std::string(kAnyOrder) + ".";
    case RemedyKind::JoinAsIs:
        return " If you know they are one image's (your own patched TOS, say), add " + asIs +
               " to join them as they are.";
    case RemedyKind::JoinChips: return ": join it with the other chips' files (" + Command("join") + ").";
    case RemedyKind::ReadAgain:
        return " Read the chips again, or compare with a good dump; fix-crc is only for an image patched on purpose.";
    case RemedyKind::StoreChecksums: return ": if the patch is meant, " + Command("fix-crc") + " stores it";
    case RemedyKind::JoinOneBank:
        return " Join one image at a time, with " + bank + " 0 to " + bank + " " + std::to_string(remedy.banks - 1) + ".";
    case RemedyKind::JoinWithoutBank: return ": join them without " + bank + ".";
    case RemedyKind::ChooseAnotherName: return ", not even with " + std::string(kForce) + ". Choose another name.";
    case RemedyKind::Replace: return ": add " + std::string(kForce) + " to replace it";
    case RemedyKind::CollectRepaired: return ": add " + std::string(kRepair) + " to collect it repaired";
    }
    return "";
}

std::string RemediedText(const std::string& reason, const Remedy& remedy) { return reason + RemedyText(remedy); }

std::string RemediedText(const ErrorWithRemedy& error) { return RemediedText(error.reason(), error.remedy()); }

}  // namespace quenlow
