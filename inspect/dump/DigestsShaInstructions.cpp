#include "inspect/dump/DigestsShaInstructions.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace quenlow {

// The SHA extensions' flag in libcrypto's word for cpuid's leaf 7 (EBX).
constexpr unsigned long long kShaFeature = 1ULL << 29;

bool ShaInstructionsAllowedBy(const char* setting) {
    if (setting == nullptr) return true;
    const char* leafSeven = std::strchr(setting, ':');
    if (leafSeven == nullptr) return false;
    ++leafSeven;
    const bool takenAway = *leafSeven == '~';
    const unsigned long long features = std::strtoull(leafSeven + (takenAway ? 1 : 0), nullptr, 0);
    return takenAway ? (features & kShaFeature) == 0 : (features & kShaFeature) != 0;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Every function that runs the instructions is compiled for them alone, so
// that the rest of the program still runs on any x86 processor.
#define QUENLOW_SHA_CODE __attribute__((target("sha,ssse3,sse4.1")))

bool ProcessorHasShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool ssse3AndSse41 = (ecx & bit_SSSE3) != 0 && (ecx & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return ssse3AndSse41 && (ebx & bit_SHA) != 0;
}

// The working state over the blocks: A to D in one register (A in its top
// lane), E in the top lane of another, and the block's sixteen words in
// four registers that the message schedule turns over.
struct Sha1Registers {
    __m128i abcd, e0, e1;
    __m128i message[4];
};

// Four of the eighty rounds, the `Group`th: the instructions take four rounds
// at a time, and the message schedule runs three groups ahead of them.
template <int Group>
QUENLOW_SHA_CODE inline void FourRounds(Sha1Registers& r, const std::uint8_t* block) {
    __m128i& m = r.message[Group % 4];
    if constexpr (Group < 4) {
        const __m128i bigEndian = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
        m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * Group)), bigEndian);
    }
    // E for these rounds alternates between two registers.
    __m128i& e = Group % 2 == 0 ? r.e0 : r.e1;
    __m128i& nextE = Group % 2 == 0 ? r.e1 : r.e0;
    e = Group == 0 ? _mm_add_epi32(e, m) : _mm_sha1nexte_epu32(e, m);
    nextE = r.abcd;
    if constexpr (Group >= 3 && Group <= 18)
        r.message[(Group + 1) % 4] = _mm_sha1msg2_epu32(r.message[(Group + 1) % 4], m);
    r.abcd = _mm_sha1rnds4_epu32(r.abcd, e, Group / 5);
    if constexpr (Group >= 1 && Group <= 16)
        r.message[(Group + 3) % 4] = _mm_sha1msg1_epu32(r.message[(Group + 3) % 4], m);
    if constexpr (Group >= 2 && Group <= 17)
        r.message[(Group + 2) % 4] = _mm_xor_si128(r.message[(Group + 2) % 4], m);
}

template <int... Groups>
QUENLOW_SHA_CODE inline void EightyRounds(Sha1Registers& r, const std::uint8_t* block,
                                          std::integer_sequence<int, Groups...>) {
    (FourRounds<Groups>(r, block), ...);
}

// Hashes `blocks` blocks of 64 bytes from `bytes` into `state` (H0 to H4).
QUENLOW_SHA_CODE void Sha1Blocks(std::uint32_t (&state)[5], const std::uint8_t* bytes, std::size_t blocks) {
    Sha1Registers r{};
    r.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    r.e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, bytes += 64) {
        const __m128i abcdBefore = r.abcd, eBefore = r.e0;
        EightyRounds(r, bytes, std::make_integer_sequence<int, 20>());
        r.e0 = _mm_sha1nexte_epu32(r.e0, eBefore);
        r.abcd = _mm_add_epi32(r.abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(r.abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(r.e0, 3));
}

}  // namespace

bool HaveShaInstructions() {
    static const bool have = ProcessorHasShaInstructions() && ShaInstructionsAllowedBy(std::getenv("OPENSSL_ia32cap"));
    return have;
}

std::array<std::uint8_t, 20> Sha1WithShaInstructions(std::span<const std::uint8_t> bytes) {
    std::uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const std::size_t whole = bytes.size() / 64;
    Sha1Blocks(state, bytes.data(), whole);
    // The last bytes, the 0x80 that ends them and the length in bits, big-endian,
    // in the last eight bytes of one block or, when they do not fit, of two.
    std::uint8_t tail[128] = {};
    const std::size_t left = bytes.size() % 64;
    if (left != 0) std::memcpy(tail, bytes.data() + whole * 64, left);
    tail[left] = 0x80;
    const std::size_t tailSize = left < 56 ? 64 : 128;
    const unsigned long long bits = static_cast<unsigned long long>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Sha1Blocks(state, tail, tailSize / 64);
    std::array<std::uint8_t, 20> digest{};
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

#else

bool HaveShaInstructions() { return false; }

std::array<std::uint8_t, 20> Sha1WithShaInstructions(std::span<const std::uint8_t>) {
    throw std::logic_error("this processor has no SHA instructions");
}

#endif

}  // namespace quenlow
