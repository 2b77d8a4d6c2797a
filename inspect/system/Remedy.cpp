#include "inspect/system/Remedy.h"

#include <cctype>

namespace quenlow {

std::string NeutralWords(const Remedy& remedy) {
    switch (remedy.kind) {
    case RemedyKind::None: break;
    case RemedyKind::ChooseChipCount: return ": choose a set of 1, 2 or 4 chips.";
    case RemedyKind::SplitAsIs: return "\nRepair it first, or split exactly these bytes as they are.";
    case RemedyKind::SplitUnswapped: return ": split them without swapping.";
    case RemedyKind::JoinInAnyOrder: return " Give them in that order, or join them in any order.";
    case RemedyKind::JoinAsIs:
        return " If you know they are one image's (your own patched TOS, say), join them as they are.";
    case RemedyKind::JoinChips: return ": join it with the other chips' files.";
    case RemedyKind::ReadAgain:
        return " Read the chips again, or compare with a good dump; storing the checksums again is only for an image "
               "patched on purpose.";
    case RemedyKind::StoreChecksums: return ": if the patch is meant, store the checksums again";
    case RemedyKind::JoinOneBank:
        return " Join one image at a time, bank 0 " + std::string(remedy.banks == 2 ? "or" : "to") + " bank " +
               std::to_string(remedy.banks - 1) + ".";
    case RemedyKind::JoinWithoutBank: return ": join them as the chips they are.";
    case RemedyKind::ChooseAnotherName: return ", whatever is asked. Choose another name.";
    case RemedyKind::Replace: return ": it is replaced only when asked to";
    case RemedyKind::CollectRepaired: return ": collect it repaired";
    case RemedyKind::CollectElsewhere: return ", whatever is asked. Collect into another folder.";
    case RemedyKind::RepairFirst: return "\nRepair it first.";
    case RemedyKind::SetCountryToo: return " Set a country too; the video asked for then wins over the country's.";
    case RemedyKind::StoreChecksumsFirst: return " If the image was patched on purpose, store its checksums again first.";
    }
    return "";
}

std::string WithRemedyWords(const std::string& reason, const std::string& words) {
    const bool goesOn = words.starts_with(": ") || words.starts_with(", ");
    if (!goesOn || !reason.ends_with('.') || words.size() < 3) return reason + words;
    std::string sentence = words.substr(2);
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    if (!sentence.ends_with('.')) sentence += '.';
    return reason + " " + sentence;
}

}  // namespace quenlow
