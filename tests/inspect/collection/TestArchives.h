#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Archives made at test time with libarchive's writers and zlib, so that
// each test shows what its archive holds.
namespace quenlow::testing {

// What an archive member is.
enum class ItemType { File, Folder, SymbolicLink, HardLink, Device };

struct Item {
    std::string name;  // UTF-8
    std::vector<std::uint8_t> bytes;
    // When not 0, the member holds this many `fill` bytes instead, written
    // block by block: members larger than a test would keep in memory.
    std::uint64_t fillSize = 0;
    std::uint8_t fill = 0;
    ItemType type = ItemType::File;
    std::string target = {};  // of a link
};

enum class Writer { ZipStored, ZipDeflate, Zip64, SevenZip, Tar, TarGzip };

// An archive of `items`, in that order, made by `writer`; a 7z with the
// compression method named as libarchive's writer names it ("lzma2", ...).
std::vector<std::uint8_t> MakeArchive(Writer writer, const std::vector<Item>& items, const char* method = nullptr);

// A gzip file of `item`'s bytes, its header naming the item unless its name
// is empty.
std::vector<std::uint8_t> MakeGzip(const Item& item);

// Rewrites the uncompressed size that `zip`'s central directory and local
// header give the member named `name` (not in Zip64 form): a lie that the
// member's data does not tell.
void ClaimZipSize(std::vector<std::uint8_t>& zip, const std::string& name, std::uint32_t size);

}  // namespace quenlow::testing
