#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The kinds of archive the program reads as folders of items, told apart by
// their first bytes.
namespace quenlow {

enum class ArchiveKind { None, Zip, Gzip, SevenZip, Tar };

// How many first bytes ArchiveKindOf needs to tell every kind: a tar's magic
// ends at offset 262.
inline constexpr std::size_t kArchiveHeadSize = 262;

// The kind of archive whose file starts with `head`, from its magic bytes
// alone: None for anything else. A ROM image is never taken for an archive:
// TOS images start with a branch (0x60), blank reads with 0xFF or 0x00.
ArchiveKind ArchiveKindOf(std::span<const std::uint8_t> head);

// The kind as users know it: "zip", "gzip", "7z", "tar"; "" for None.
std::u16string_view ArchiveKindName(ArchiveKind kind);

}  // namespace quenlow
