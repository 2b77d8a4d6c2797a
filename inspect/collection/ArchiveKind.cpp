#include "inspect/collection/ArchiveKind.h"

#include <algorithm>
#include <array>

#include "inspect/system/EnumNames.h"

namespace quenlow {
namespace {

struct Magic {
    ArchiveKind kind;
    std::size_t offset;
    std::span<const std::uint8_t> bytes;
};

constexpr std::uint8_t kZipMember[] = {'P', 'K', 3, 4};
// An empty zip is its end record alone.
constexpr std::uint8_t kZipEmpty[] = {'P', 'K', 5, 6};
// The deflate method: the only one gzip has.
constexpr std::uint8_t kGzip[] = {0x1F, 0x8B, 8};
constexpr std::uint8_t kSevenZip[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// POSIX's "ustar\0" and GNU's "ustar  \0" alike; a tar of the 1970s without
// a magic is not told.
constexpr std::uint8_t kTar[] = {'u', 's', 't', 'a', 'r'};

constexpr std::array kMagics = {
    Magic{ArchiveKind::Zip, 0, kZipMember},
    Magic{ArchiveKind::Zip, 0, kZipEmpty},
    Magic{ArchiveKind::Gzip, 0, kGzip},
    Magic{ArchiveKind::SevenZip, 0, kSevenZip},
    Magic{ArchiveKind::Tar, 257, kTar},
};

}  // namespace

ArchiveKind ArchiveKindOf(std::span<const std::uint8_t> head) {
    for (const Magic& magic : kMagics) {
        if (head.size() >= magic.offset + magic.bytes.size() &&
            std::equal(magic.bytes.begin(), magic.bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(magic.offset)))
            return magic.kind;
    }
    return ArchiveKind::None;
}

std::u16string_view ArchiveKindName(ArchiveKind kind) {
    static constexpr EnumNames<ArchiveKind, ArchiveKind::Tar, std::u16string_view> kNames{u"", u"zip", u"gzip", u"7z",
                                                                                          u"tar"};
    return kNames[kind];
}

}  // namespace quenlow
