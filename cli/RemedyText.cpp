#include "cli/RemedyText.h"

#include "cli/CommandLine.h"

namespace quenlow {
namespace {

// The options and commands the remedies name, as the command table spells them.
std::string Option(OptionId option) { return std::string(OptionName(option)); }

std::string Command(CommandId command) { return std::string("quenlow-cli ") + CommandOf(command).name; }

}  // namespace

std::string RemedyText(const Remedy& remedy) {
    const std::string asIs = Option(OptionId::AsIs), bank = Option(OptionId::Bank);
    switch (remedy.kind) {
    case RemedyKind::None: break;
    case RemedyKind::ChooseChipCount: return ": choose a set with " + Option(OptionId::Chips) + " 1, 2 or 4.";
    case RemedyKind::SplitAsIs:
        return "\nRepair it first (" + Command(CommandId::Repair) + "), or add " + asIs + " to split exactly these bytes.";
    case RemedyKind::SplitUnswapped: return ": split without " + Option(OptionId::Swap) + ".";
    case RemedyKind::JoinInAnyOrder: return " Give them in that order, or add " + Option(OptionId::AnyOrder) + ".";
    case RemedyKind::JoinAsIs:
        return " If you know they are one image's (your own patched TOS, say), add " + asIs +
               " to join them as they are.";
    case RemedyKind::JoinChips: return ": join it with the other chips' files (" + Command(CommandId::Join) + ").";
    case RemedyKind::ReadAgain:
        return " Read the chips again, or compare with a good dump; " + Command(CommandId::FixCrc) +
               " is only for an image patched on purpose.";
    case RemedyKind::StoreChecksums: return ": if the patch is meant, " + Command(CommandId::FixCrc) + " stores it";
    case RemedyKind::JoinOneBank:
        // Two banks are one or the other; more are a range.
        return " Join one image at a time, with " + bank + " 0 " + (remedy.banks == 2 ? "or " : "to ") + bank + " " +
               std::to_string(remedy.banks - 1) + ".";
    case RemedyKind::JoinWithoutBank: return ": join them without " + bank + ".";
    case RemedyKind::ChooseAnotherName: return ", not even with " + Option(OptionId::Force) + ". Choose another name.";
    case RemedyKind::Replace: return ": add " + Option(OptionId::Force) + " to replace it";
    case RemedyKind::CollectRepaired: return ": add " + Option(OptionId::Repair) + " to collect it repaired";
    case RemedyKind::CollectElsewhere:
        return ", not even with " + Option(OptionId::Force) + ". Collect into another folder.";
    case RemedyKind::RepairFirst: return "\nRepair it first (" + Command(CommandId::Repair) + ").";
    case RemedyKind::SetCountryToo:
        return " Add " + Option(OptionId::Country) + " too; " + Option(OptionId::Video) +
               " then wins over the country's video.";
    case RemedyKind::StoreChecksumsFirst:
        return " If the image was patched on purpose, store its checksums first (" + Command(CommandId::FixCrc) + ").";
    }
    return "";
}

std::string RemediedText(const std::string& reason, const Remedy& remedy) {
    return WithRemedyWords(reason, RemedyText(remedy));
}

std::string RemediedText(const ErrorWithRemedy& error) { return RemediedText(error.reason(), error.remedy()); }

}  // namespace quenlow
