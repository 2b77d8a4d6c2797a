#include "inspect/frontends/FrontEnds.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <utility>

namespace quenlow {
namespace {

#include "FrontEndsTable.inc"

constexpr std::size_t kKiB = 1024;

// A row's machine settings, "st/ste/tt" at its slashes.
std::vector<std::string_view> Words(std::string_view joined) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < joined.size();) {
        const std::size_t slash = std::min(joined.find('/', at), joined.size());
        words.push_back(joined.substr(at, slash - at));
        at = slash + 1;
    }
    return words;
}

// The report's name of the machine Hatari calls `type`: "STE" for ste.
std::string_view MachineOf(std::string_view type) {
    const auto at = std::ranges::find(kHatariMachineTypes, type);
    return kRunsOnMachines[at - std::begin(kHatariMachineTypes)];
}

// The machine the front end started as `setting` runs the image on. MiSTer's
// core runs the machine chosen; a Hatari switches by Hatari's own
// rules (hatari/hatari src/tos.c @e77819f73a30 l.844-916, l.1054-1059), or
// those of the older copy in libretro's core, which keeps TOS 2.07 off the
// Falcon, 2.0x on the TT, and checks no EmuTOS at all (libretro/hatari
// src/tos.c @24e7bd744f24 l.463-535, l.632-643). The CPU they set as well
// changes no machine.
std::string_view MachineRun(FrontEndEmulator emulator, const DumpReport& image, std::string_view setting) {
    if (emulator == FrontEndEmulator::Mister) return setting;
    const bool libretro = emulator == FrontEndEmulator::LibretroHatari;
    const RunsOn& runs = *image.runsOn;
    // "512k/1024k EmuTOS declares itself as TOS 2.x, but it can handle all machine types".
    if (image.kind == RomKind::EmuTos && (libretro || runs.imageSize >= 512 * kKiB)) return setting;
    const std::uint16_t version = runs.version;
    const std::uint16_t major = version & 0x0F00;
    if ((version == 0x0106 || version == 0x0162) && setting != "ste") return "ste";
    if (major == 0x0300 && setting != "tt") return "tt";
    if ((major == 0x0400 || (!libretro && version == 0x0207)) && setting != "falcon") return "falcon";
    // Hatari keeps a Mega ST with a 68000; libretro's copy wants a plain ST.
    if (version <= 0x0104 && setting != "st" && (libretro || setting != "megast")) return "st";
    const bool tooOldForTt = libretro ? version < 0x0200 : version < 0x0300;
    const bool tooOldForFalcon = version < 0x0300 && (libretro || version != 0x0207);
    if ((setting == "tt" && tooOldForTt) || (setting == "falcon" && tooOldForFalcon)) return "ste";
    return setting;
}

bool RunsOnMachine(const RunsOn& runs, std::string_view machine) {
    return std::ranges::find(runs.machines, machine) != runs.machines.end();
}

// What becomes of the image on one machine setting: the machine it runs as,
// whether it boots there, and why, where a source gives a reason.
enum class Booting { Yes, No, NotConfirmed };
struct SettingOutcome {
    std::string_view machine;  // Hatari's name of the machine it ends up on
    Booting booting;
    std::string_view why;  // empty where its machines alone tell
};

SettingOutcome OutcomeOn(const FrontEndRow& row, const DumpReport& image, std::string_view setting) {
    const RunsOn& runs = *image.runsOn;
    const std::string_view machine = MachineRun(row.emulator, image, setting);
    const bool listed = RunsOnMachine(runs, MachineOf(machine));
    const bool libretro = row.emulator == FrontEndEmulator::LibretroHatari;
    const bool emuTos = image.kind == RomKind::EmuTos;
    // On a TT or Falcon, EmuTOS 1024 KiB needs a Hatari newer than 2.3.1
    // (emutos/emutos doc/readme-1024k.txt @6ca13904b3bc l.7-11); the
    // libretro core's is 1.8.0 (libretro/hatari src/includes/version.h
    // @24e7bd744f24 l.16).
    if (libretro && emuTos && runs.imageSize >= 1024 * kKiB && (machine == "tt" || machine == "falcon"))
        return {machine, Booting::No, "on a TT or Falcon it needs a Hatari newer than 2.3.1, and the core's is 1.8.0"};
    // Hatari checks no machine for an EmuTOS of 512 KiB or more ("can handle
    // all machine types", hatari/hatari src/tos.c @e77819f73a30 l.1054-1059),
    // while EmuTOS's documents and header name the machines it is for.
    if (emuTos && runs.imageSize >= 512 * kKiB && row.emulator != FrontEndEmulator::Mister && !listed)
        return {machine, Booting::NotConfirmed,
                libretro ? "the core's Hatari checks no machine for EmuTOS, and EmuTOS names other machines for it"
                         : "Hatari checks no machine for an EmuTOS of 512 KiB or more, and EmuTOS names other machines for it"};
    // Hatari's code runs 3.01 as a TT, its manual names only 3.05 and 3.06
    // for TT mode (hatari/hatari doc/manual.html @e77819f73a30 l.339); the
    // libretro core offers its tt for 3.01 (libretro/hatari
    // libretro/libretro_core_options.h @24e7bd744f24 l.93-107).
    if (row.emulator == FrontEndEmulator::Hatari && runs.version == 0x0301 && image.kind == RomKind::Tos && listed)
        return {machine, Booting::NotConfirmed,
                "Hatari's code runs 3.01 as a TT, but its manual names only 3.05 and 3.06 for its TT mode"};
    // Main_MiSTer sends an image of 256 KiB and more to the core alike; no
    // source says whether the core starts one of 512 KiB.
    if (row.emulator == FrontEndEmulator::Mister && runs.imageSize == 512 * kKiB && listed)
        return {machine, Booting::NotConfirmed, "no source says whether the core starts an image of 512 KiB"};
    return {machine, listed ? Booting::Yes : Booting::No, {}};
}

// "st, ste and tt", the default marked: "st (its default)".
std::string ListText(const std::vector<std::string_view>& settings, std::string_view defaultMachine = {}) {
    std::string text;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (i > 0) text += i + 1 == settings.size() ? " and " : ", ";
        text += settings[i];
        if (settings[i] == defaultMachine) text += " (its default)";
    }
    return text;
}

std::optional<bool> Answer(Booting booting) {
    if (booting == Booting::NotConfirmed) return std::nullopt;
    return booting == Booting::Yes;
}

// Whether the image boots on the front end's settings, on which, and why,
// into `fit`; the sentence's part after the check's.
std::string FitBoots(const FrontEndRow& row, const DumpReport& image, FrontEndFit& fit) {
    const RunsOn& runs = *image.runsOn;
    if (row.emulator == FrontEndEmulator::Unknown) return "whether it boots is not confirmed";
    if (std::ranges::none_of(runs.machines, [](const std::string& machine) {
            return std::ranges::find(kRunsOnMachines, machine) != std::end(kRunsOnMachines);
        }))
        return "whether it boots is not confirmed: it is for none of the machines emulated there";

    if (row.emulator == FrontEndEmulator::Mister) {
        if (runs.imageSize != 192 * kKiB && runs.imageSize < 256 * kKiB) {
            fit.boots = fit.bootsOnDefault = false;
            return "does not boot: the core takes an image of 192 KiB or of 256 KiB and more";
        }
        if (!runs.realHardware) return "whether it boots is not confirmed: the image is not for real hardware";
    }
    // "Your TOS image seems not to be a valid TOS ROM file!" (libretro/hatari
    // src/tos.c @24e7bd744f24 l.632-638).
    if (row.emulator == FrontEndEmulator::LibretroHatari && image.kind == RomKind::Tos && runs.version >= 0x0500) {
        fit.boots = fit.bootsOnDefault = false;
        return "does not boot: the core's Hatari refuses a TOS from version 5.00 on";
    }

    // On a setting it does not run on, a Hatari may switch to one it does.
    std::vector<std::string_view> booting, notBooting, unconfirmed;
    std::string_view notWhy, unconfirmedWhy;
    struct Switch {
        std::string_view to;
        Booting booting;
        std::vector<std::string_view> from;
    };
    std::vector<Switch> switched;
    bool anyBoots = false, anyUnconfirmed = false;
    for (const auto setting : Words(row.machines)) {
        const SettingOutcome outcome = OutcomeOn(row, image, setting);
        anyBoots = anyBoots || outcome.booting == Booting::Yes;
        anyUnconfirmed = anyUnconfirmed || outcome.booting == Booting::NotConfirmed;
        if (outcome.booting == Booting::No && notWhy.empty()) notWhy = outcome.why;
        if (outcome.booting == Booting::NotConfirmed && unconfirmedWhy.empty()) unconfirmedWhy = outcome.why;
        if (setting == row.defaultMachine) fit.bootsOnDefault = Answer(outcome.booting);
        if (outcome.machine == setting) {
            (outcome.booting == Booting::Yes ? booting : outcome.booting == Booting::No ? notBooting : unconfirmed)
                .push_back(setting);
            continue;
        }
        const auto to = std::ranges::find(switched, outcome.machine, &Switch::to);
        if (to == switched.end()) switched.push_back({outcome.machine, outcome.booting, {setting}});
        else to->from.push_back(setting);
    }
    fit.boots = anyBoots ? std::optional<bool>(true) : anyUnconfirmed ? std::nullopt : std::optional<bool>(false);
    fit.machineSettings.assign(booting.begin(), booting.end());

    const auto because = [](std::string_view why) { return why.empty() ? std::string() : ": " + std::string(why); };
    std::string text;
    if (anyBoots) {
        text = booting.empty() ? "boots once Hatari switches machine" : "boots on " + ListText(booting, row.defaultMachine);
        if (!notBooting.empty()) text += ", not on " + ListText(notBooting, row.defaultMachine) + because(notWhy);
        if (!unconfirmed.empty())
            text += "; whether it boots on " + ListText(unconfirmed, row.defaultMachine) + " is not confirmed" +
                    because(unconfirmedWhy);
    } else if (anyUnconfirmed) {
        text = "whether it boots is not confirmed" + because(unconfirmedWhy);
        if (!notBooting.empty()) text += "; it does not boot on " + ListText(notBooting, row.defaultMachine) + because(notWhy);
    } else {
        text = "does not boot: it is for " + ListText({runs.machines.begin(), runs.machines.end()});
        if (!notWhy.empty()) text += ", and " + std::string(notWhy);
    }
    for (const Switch& to : switched) {
        text += "; on " + ListText(to.from, row.defaultMachine) + ", Hatari switches to the " + std::string(MachineOf(to.to));
        if (to.booting == Booting::No) text += ", which it is not for";
    }
    return text;
}

// What the front end's own check makes of the image.
std::string CheckText(const FrontEndRow& row, const FrontEndFit& fit) {
    if (row.listed.empty()) return "no hash check";
    if (fit.accepted) return "its check lists this MD5";
    std::string text = "not on its check's list";
    if (!row.mismatch.empty()) text += " (it says " + std::string(row.mismatch) + ')';
    if (!row.bootsUnlisted) return text + ", and whether that stops it is not confirmed";
    return text + (*row.bootsUnlisted ? ", which stops nothing" : ", which stops it");
}

}  // namespace

std::span<const FrontEndRow> FrontEndRows() { return kFrontEndRows; }

const FrontEndRow* FrontEndById(std::string_view id) {
    const auto row = std::ranges::find(kFrontEndRows, id, &FrontEndRow::id);
    return row == std::end(kFrontEndRows) ? nullptr : &*row;
}

std::optional<std::string> MoreImagesFolder(const FrontEndRow& row) {
    if (row.more.empty()) return std::nullopt;
    const std::string_view first = row.more.substr(0, row.more.find(' '));
    const auto last = first.find_last_of("/\\");
    if (last == std::string_view::npos) return std::string();
    std::string folder(first.substr(0, last));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

std::optional<FrontEndFit> FitFor(const FrontEndRow& row, const DumpReport& image) {
    // A bad dump's MD5 is not its image's, and a chip boots nowhere alone.
    if (!image.runsOn || !image.hashes || !image.problems.empty()) return std::nullopt;
    FrontEndFit fit;
    fit.id = row.id;
    fit.name = row.name;
    fit.folder = row.folder;
    fit.file = row.file;
    const auto listed = std::ranges::find(row.listed, std::string_view(image.hashes->md5), &ListedFile::md5);
    if (listed != row.listed.end()) fit.file = listed->file;
    fit.accepted = row.listed.empty() || listed != row.listed.end();
    const std::string boots = FitBoots(row, image, fit);
    fit.text = fit.file + " in " + fit.folder + "; " + CheckText(row, fit) + "; " + boots + '.';
    return fit;
}

std::vector<FrontEndFit> FrontEndsFor(const DumpReport& image) {
    std::vector<FrontEndFit> fits;
    for (const FrontEndRow& row : kFrontEndRows)
        if (auto fit = FitFor(row, image)) fits.push_back(std::move(*fit));
    return fits;
}

std::string FrontEndsText(std::span<const FrontEndFit> fits) {
    if (fits.empty()) return {};
    std::string text = "Front ends:\n";
    for (const FrontEndFit& fit : fits) text += "  " + std::string(fit.id) + ": " + fit.text + '\n';
    return text;
}

}  // namespace quenlow
