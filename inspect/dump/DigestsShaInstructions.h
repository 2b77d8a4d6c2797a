#pragma once

#include <array>
#include <cstdint>
#include <span>

// SHA-1 on the processor's SHA instructions (the x86 SHA extensions), for
// the digests on POSIX systems: librhash's own SHA-1 has no code for them,
// and libcrypto's, which has, costs a millisecond to load.
namespace quenlow {

// Whether this processor has the instructions and the run may use them.
// OPENSSL_ia32cap, the setting that tells libcrypto which processor features
// to leave alone, is obeyed here too, so that one setting
// (OPENSSL_ia32cap=":~0x20000000") takes the SHA instructions away from every
// digest a run computes: a processor without them, on one with them.
bool HaveShaInstructions();

// Whether the OPENSSL_ia32cap setting `setting` (null when unset) leaves the
// SHA instructions to a processor that has them, as libcrypto reads it: the
// part after a colon names the features of cpuid's leaf 7, a leading tilde
// takes the named ones away, and a setting without a colon takes them all.
bool ShaInstructionsAllowedBy(const char* setting);

// The SHA-1 of `bytes`; only where HaveShaInstructions().
std::array<std::uint8_t, 20> Sha1WithShaInstructions(std::span<const std::uint8_t> bytes);

}  // namespace quenlow
