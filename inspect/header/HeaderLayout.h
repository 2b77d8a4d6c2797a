#pragma once

#include <cstddef>
#include <cstdint>

// Where the fields of a TOS or EmuTOS header lie, counted in bytes from the
// first byte of the image. Multi-byte fields are big-endian, as the 68000
// stores them. Every reader of a header uses these names.
namespace quenlow::header {

inline constexpr std::size_t kVersionMajor = 2;  // TOS version, major part
inline constexpr std::size_t kVersionMinor = 3;  // TOS version, minor part
inline constexpr std::size_t kBuildDate = 24;    // four BCD bytes
inline constexpr std::size_t kBuildDateSize = 4;
inline constexpr std::size_t kRomId = 29;        // low byte of the configuration word
inline constexpr std::size_t kEmuTosTag = 44;    // "ETOS" in EmuTOS images
inline constexpr std::size_t kEmuTosTagSize = 4;

// The head that the details decode: up to and including the EmuTOS tag.
inline constexpr std::size_t kDetailsHeaderSize = kEmuTosTag + kEmuTosTagSize;

// The fields the dump report reads besides.
inline constexpr std::size_t kBranch = 0;       // word: a short branch over the header
inline constexpr std::size_t kOsBase = 8;       // long: where the OS lies in memory
inline constexpr std::size_t kOsConf = 28;      // word: bit 0 set for PAL, bits 1-15 country code
inline constexpr std::size_t kGemdosDate = 30;  // word: the build date in GEMDOS form
// EmuTOS 1.0 and later: an extended header tagged "OSXH".
inline constexpr std::size_t kOsxhTag = 52;
inline constexpr std::size_t kOsxhLength = 56;  // long: the extended header's length, counted from its tag
inline constexpr std::size_t kOsxhVersionOffset = 64;  // long: offset of the NUL-terminated version text
inline constexpr std::size_t kOsxhMachines = 72;       // word: one bit per machine the image runs on
inline constexpr std::size_t kOsxhEnd = kOsxhMachines + 2;
// byte: the seconds EmuTOS waits at a cold boot, 0 for none; there only when
// the extended header's length reaches it (EmuTOS tools/boot-delay.c).
inline constexpr std::size_t kOsxhBootDelay = 76;

// The values those fields are recognised by.
inline constexpr std::uint16_t kBranchWord = 0x602E;        // bra.s to 0x30, in every ROM image
inline constexpr std::uint32_t kRamTosStart = 0x46FC2700;   // move #$2700,sr: a RAM TOS, loaded from disk
inline constexpr std::uint16_t kStBookGemdosDate = 0x186A;  // on a 2.06 header: the ST Book's TOS 2.08
inline constexpr char kEmuTosTagText[] = "ETOS";
inline constexpr char kOsxhTagText[] = "OSXH";
// The configuration word of EmuTOS's multi-language images: the language and
// the video come from NVRAM or the build (EmuTOS include/ctrycodes.h,
// OS_CONF_MULTILANG), whose country code 127 the report names "all".
inline constexpr std::uint16_t kMultiLanguageConf = 0x00FF;

}  // namespace quenlow::header
