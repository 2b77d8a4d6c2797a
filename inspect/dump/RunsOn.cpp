#include "inspect/dump/RunsOn.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "inspect/dump/ByteReading.h"
#include "inspect/header/HeaderLayout.h"

namespace quenlow {
namespace {

#include "RunsOnTable.inc"

constexpr std::size_t kKiB = 1024;

// Where Atari's ROM TOS and EmuTOS lie in memory: 0xFC0000 for TOS 1.0x and
// EmuTOS 192 KiB, 0xE00000 for the larger images (hatari/hatari src/tos.c
// @e77819f73a30 l.1032-1044; emutos/emutos bios/startup.S @6ca13904b3bc l.301-303).
constexpr std::uint32_t kLowBase = 0xFC0000, kHighBase = 0xE00000;

// The largest image that fits real hardware: EmuTOS 1024 KiB is for
// emulators only (emutos/emutos doc/readme-1024k.txt @6ca13904b3bc l.3-5).
constexpr std::size_t kLargestRealImage = 512 * kKiB;

std::vector<std::string> Split(std::string_view machines) {
    std::vector<std::string> words;
    while (!machines.empty()) {
        const auto slash = machines.find('/');
        words.emplace_back(machines.substr(0, slash));
        machines = slash == std::string_view::npos ? std::string_view() : machines.substr(slash + 1);
    }
    return words;
}

const RunsOnRow* RowOf(const ImageHeader& head, std::size_t imageSize) {
    const auto row = std::ranges::find_if(kRunsOnRows, [&](const RunsOnRow& row) {
        if (row.family != head.family) return false;
        if (head.family == RomFamily::EmuTos) return row.sizeKib * kKiB == imageSize;
        return row.version == head.version;
    });
    return row == std::end(kRunsOnRows) ? nullptr : &*row;
}

// Where `machine` stands in kRunsOnMachines; past its end for the others.
std::size_t PlaceOf(std::string_view machine) {
    return static_cast<std::size_t>(std::ranges::find(kRunsOnMachines, machine) - std::begin(kRunsOnMachines));
}

// The Hatari machine type of `machine`; empty for one Hatari does not emulate.
std::string_view HatariTypeOf(std::string_view machine) {
    const std::size_t place = PlaceOf(machine);
    return place < std::size(kHatariMachineTypes) ? kHatariMachineTypes[place] : std::string_view();
}

// The machines an EmuTOS extended header records: its ST bit stands for the
// ST and Mega ST, its STE bit for the STE and Mega STE (emutos/emutos
// bios/startup.S @6ca13904b3bc l.133-213).
std::vector<std::string> HeaderMachines(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < header::kOsxhEnd || !HasText(bytes, header::kOsxhTag, header::kOsxhTagText)) return {};
    const std::uint16_t mask = *Word(bytes, header::kOsxhMachines);
    std::vector<std::string> machines, others;
    for (const auto& row : kMachineBits) {
        if (!(mask & (1u << row.bit))) continue;
        if (row.machine == "ST") machines.insert(machines.end(), {"ST", "Mega ST"});
        else if (row.machine == "STE") machines.insert(machines.end(), {"STE", "Mega STE"});
        else (PlaceOf(row.machine) < std::size(kRunsOnMachines) ? machines : others).emplace_back(row.machine);
    }
    std::ranges::sort(machines, {}, [](const std::string& machine) { return PlaceOf(machine); });
    machines.insert(machines.end(), others.begin(), others.end());
    return machines;
}

// The machine type of the first machine of `machines` that Hatari emulates.
std::string FirstHatariType(const std::vector<std::string>& machines) {
    for (const auto& machine : machines)
        if (const auto type = HatariTypeOf(machine); !type.empty()) return std::string(type);
    return {};
}

// "ST, Mega ST and STE"
std::string Listed(const std::vector<std::string>& machines) {
    std::string text;
    for (std::size_t i = 0; i < machines.size(); ++i) {
        if (i > 0) text += i + 1 == machines.size() ? " and " : ", ";
        text += machines[i];
    }
    return text;
}

// The machines of EmuTOS's machine mask that are emulators, not hardware
// (emutos/emutos bios/startup.S @6ca13904b3bc l.133-213: bit 8, ARAnyM).
constexpr std::string_view kEmulatorMachines[] = {"ARAnyM"};

bool IsEmulator(std::string_view machine) { return std::ranges::find(kEmulatorMachines, machine) != std::end(kEmulatorMachines); }

// A sentence that reads alone and after "Runs on:": "ST and Mega ST (real
// hardware); in Hatari, choose the machine type st."
std::string TextOf(const RunsOn& runs) {
    std::string text;
    if (runs.realHardware) {
        std::vector<std::string> hardware, emulators;
        for (const auto& machine : runs.machines) (IsEmulator(machine) ? emulators : hardware).push_back(machine);
        if (!hardware.empty()) text = Listed(hardware) + " (real hardware)";
        if (!emulators.empty())
            text += (text.empty() ? "" : ", and ") + std::string(emulators.size() == 1 ? "the emulator " : "the emulators ") +
                    Listed(emulators);
    } else {
        text = "emulators only, not real hardware: " + Listed(runs.machines);
    }
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += runs.hatari.empty() ? "; no Hatari machine type is confirmed for it"
                                : "; in Hatari, choose the machine type " + runs.hatari;
    if (runs.derived) text += " (" + runs.source + ")";
    return text + '.';
}

}  // namespace

std::span<const RunsOnRow> RunsOnRows() { return kRunsOnRows; }

std::optional<RunsOn> RunsOnOf(RomKind kind, std::span<const std::uint8_t> bytes, std::size_t imageSize) {
    if (kind != RomKind::Tos && kind != RomKind::EmuTos) return std::nullopt;
    const auto head = HeaderOf(bytes);
    if (!head) return std::nullopt;

    RunsOn runs;
    runs.version = head->version;
    runs.imageSize = imageSize;
    const RunsOnRow* row = RowOf(*head, imageSize);
    if (row) {
        runs.machines = Split(row->machines);
        runs.realHardware = row->realHardware;
        runs.hatari = row->hatari;
        runs.source = row->source;
    }
    if (head->family == RomFamily::EmuTos) {
        // The header speaks for its own build: it overrides the size's row.
        if (auto recorded = HeaderMachines(bytes); !recorded.empty()) {
            // The row's machine type where the header keeps its machine.
            const bool rowTypeFits = std::ranges::any_of(
                recorded, [&](const std::string& machine) { return HatariTypeOf(machine) == runs.hatari; });
            runs.machines = std::move(recorded);
            if (!rowTypeFits || runs.hatari.empty()) runs.hatari = FirstHatariType(runs.machines);
            runs.source = (runs.source.empty() ? "" : runs.source + "; ") +
                          "machines from the image's extended header (machine flags at 0x48)";
            if (!row) {
                runs.realHardware = imageSize <= kLargestRealImage;
                runs.derived = true;
            }
        }
    }
    if (runs.machines.empty()) {
        // No row and no header's word: Hatari's own rule by major version
        // for a TOS 3.x or 4.x, else the base and size say which family of
        // machines an image of that shape was built for.
        const std::uint16_t major = head->version & 0x0F00;
        const bool highImage = head->base == kHighBase && imageSize <= kLargestRealImage;
        if (head->family == RomFamily::Tos && highImage && major == 0x0300) {
            runs.machines = {"TT"};
            runs.source = "derived from the header: version 3.x, which Hatari runs as a TT only "
                          "(hatari/hatari src/tos.c @e77819f73a30 l.857-868)";
        } else if (head->family == RomFamily::Tos && highImage && major == 0x0400) {
            runs.machines = {"Falcon"};
            runs.source = "derived from the header: version 4.x, which Hatari runs as a Falcon only "
                          "(hatari/hatari src/tos.c @e77819f73a30 l.869-888)";
        } else if (head->base == kLowBase) {
            runs.machines = {"ST", "Mega ST"};
            runs.source = "derived from the header: base 0xFC0000, as TOS 1.0x and EmuTOS 192 KiB";
        } else if (head->base == kHighBase && imageSize <= 256 * kKiB) {
            runs.machines = {"STE", "Mega STE"};
            runs.source = "derived from the header: base 0xE00000, 256 KiB, as TOS 1.06 to 2.06 and EmuTOS 256 KiB";
        } else if (head->base == kHighBase && imageSize <= kLargestRealImage) {
            runs.machines = {"TT", "Falcon"};
            runs.source = "derived from the header: base 0xE00000, 512 KiB, as TOS 3.0x and 4.0x and EmuTOS 512 KiB";
        } else {
            return std::nullopt;
        }
        runs.realHardware = true;
        runs.hatari = FirstHatariType(runs.machines);
        runs.derived = true;
    }
    runs.text = TextOf(runs);
    return runs;
}

}  // namespace quenlow
