#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/KnownDumps.h"
#include "inspect/system/EnumNames.h"

// Setting an image to fit a machine, as users otherwise do in a hex editor:
// its video (the PAL bit of the header's configuration word), the country an
// EmuTOS multi-language image starts in, and EmuTOS's boot delay. Atari's ROM
// checksums are stored again where the image has them, and the result is read
// back before it is handed on.
namespace quenlow {

enum class Video { Pal, Ntsc };
inline constexpr EnumNames<Video, Video::Ntsc> kVideoNames{"PAL", "NTSC"};

// What to set, or what an image has; what is not given is left as it is.
struct ImageSettings {
    std::optional<Video> video = std::nullopt;
    std::optional<int> country = std::nullopt;    // a header country code the report names
    std::optional<int> bootDelay = std::nullopt;  // seconds, 0 to 255; 0 for none
};

struct ChangedByte {
    std::size_t offset;
    std::uint8_t before, after;
};

struct SetResult {
    std::vector<std::uint8_t> image;
    // The fields asked for, as the header had them and has them; the video
    // too when the country is asked for, which sets it.
    ImageSettings before, after;
    bool checksumsStored = false;      // the image stores ROM checksums, and they were stored again
    std::vector<ChangedByte> changed;  // every byte that differs, in order
};

// The most seconds the boot delay's byte holds.
inline constexpr int kLongestBootDelay = 255;

// The header country code `word` names: a country the report names, by its
// name in any case ("uk", "CH-DE", "all") or by its number ("3").
std::optional<int> CountryNamed(std::string_view word);

// `image` with `settings` set, its checksums stored again where it has them.
// Throws Refusal, saying why and what to do, for an image the dump report
// finds a problem with, a RAM TOS, a country for an image whose language is
// built in, a video alone for a multi-language image, a boot delay for an
// image without EmuTOS's extended header reaching it; and for a result that
// does not read back as asked.
SetResult SetImage(const Catalogue& catalogue, std::span<const std::uint8_t> image, const ImageSettings& settings);

// What is wrong with `set` as `image` with `settings` set: a field that does
// not read back as asked, checksums that do not hold as they did, a byte
// changed that no setting and no checksum touches. Nothing when it is right.
std::optional<std::string> SetMismatch(const Catalogue& catalogue, std::span<const std::uint8_t> image,
                                       std::span<const std::uint8_t> set, const ImageSettings& settings);

}  // namespace quenlow
