/*
 * Checks that ArchiveKindOf tells zip, gzip, 7z and tar by a file's first bytes and answers None
 * for ROM images, blank data and heads too short to judge. Head and TarHead build the bytes, and
 * one loop runs every row.
 */
#include "inspect/collection/ArchiveKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>


namespace quenlow {
namespace {

// Pads with zeros up to the size but never cuts a longer start: four bytes with size 22 get 18
// zeros.
std::vector<std::uint8_t> Head(std::vector<std::uint8_t> start, std::size_t size = kArchiveHeadSize) {
    start.resize(std::max(start.size(), size), 0);
    return start;
}

// The magic must have eight readable bytes, as that many are copied whatever it holds, NULs
// included. They fill offsets 257 to 264, so a head of 260 bytes ends too early to hold them.
std::vector<std::uint8_t> TarHead(const char* magic) {
    std::vector<std::uint8_t> head = Head({'t', 'o', 's', '.', 'i', 'm', 'g'}, 512);
    std::copy(magic, magic + 8, head.begin() + 257);
    return head;
}

struct KindCase {
    const char* label;
    std::vector<std::uint8_t> head;
    ArchiveKind kind;
};

TEST(ArchiveKind, ToldByTheFirstBytes) {
    const KindCase cases[] = {
        {"zip", Head({'P', 'K', 3, 4, 20, 0}), ArchiveKind::Zip},
        {"empty zip", Head({'P', 'K', 5, 6}, 22), ArchiveKind::Zip},
        {"gzip", Head({0x1F, 0x8B, 8, 8}), ArchiveKind::Gzip},
        {"7z", Head({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4}), ArchiveKind::SevenZip},
        {"POSIX tar", TarHead("ustar\0" "00"), ArchiveKind::Tar},
        {"GNU tar", TarHead("ustar  \0"), ArchiveKind::Tar},
        // Images: TOS 1.04's, 2.06's and EmuTOS's first bytes, a blank read,
        // and a byte-swapped image.
        {"TOS 1.04 image", Head({0x60, 0x2E, 0x01, 0x04, 0x00, 0xFC, 0x00, 0x30}), ArchiveKind::None},
        {"TOS 2.06 image", Head({0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30}), ArchiveKind::None},
        {"EmuTOS image", Head({0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30, 'E', 'T', 'O', 'S'}), ArchiveKind::None},
        {"blank read", std::vector<std::uint8_t>(kArchiveHeadSize, 0xFF), ArchiveKind::None},
        {"zeros", std::vector<std::uint8_t>(kArchiveHeadSize, 0x00), ArchiveKind::None},
        {"byte-swapped image", Head({0x2E, 0x60, 0x04, 0x01}), ArchiveKind::None},
        // Too short to tell, or a magic cut short.
        {"empty file", {}, ArchiveKind::None},
        {"PK alone", {'P', 'K'}, ArchiveKind::None},
        {"gzip of another method", Head({0x1F, 0x8B, 7}), ArchiveKind::None},
        {"tar cut before its magic", Head({'t'}, 260), ArchiveKind::None},
    };
    for (const KindCase& c : cases) {
        // Names the row in a failure message, which would otherwise show only the two kinds.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ArchiveKindOf(c.head), c.kind);
    }
}

}  // namespace
}  // namespace quenlow
