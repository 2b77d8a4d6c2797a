/*
 * Builds small ZIP, 7z, tar and gzip files in memory for tests, and can make a finished ZIP
 * misstate a member's size. MakeArchive drives a libarchive writer in a fixed order: choose the
 * format, open, write each item's header and data, close. Append collects what the writer emits in
 * the vector that is returned. MakeGzip goes to zlib directly, because a gzip file holds one
 * stream and not a list of members. A failing libarchive call is turned into an exception by
 * Check, so a test does not go on with half an archive.
 */
#include "tests/inspect/collection/TestArchives.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "inspect/collection/ArchiveFile.h"
#include "inspect/system/Text.h"

namespace quenlow::testing {
namespace {

// archive_write_free also closes a writer that is still open, so unwinding from a failed Check can
// still reach Append. Its status is dropped here.
struct WriterCloser {
    void operator()(archive* writing) const noexcept { archive_write_free(writing); }
};
struct EntryCloser {
    void operator()(archive_entry* entry) const noexcept { archive_entry_free(entry); }
};

// libarchive's write callback: `data` is the pointer given to archive_write_open. Returning the
// full size tells libarchive that nothing is left to hand over again.
la_ssize_t Append(archive*, void* data, const void* bytes, size_t size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(data);
    out.insert(out.end(), static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    return static_cast<la_ssize_t>(size);
}

// ARCHIVE_WARN itself passes; only the more negative ARCHIVE_FAILED and ARCHIVE_FATAL throw.
void Check(archive* writing, int status) {
    if (status < ARCHIVE_WARN) throw std::runtime_error(std::string("libarchive: ") + archive_error_string(writing));
}

// The format comes first in each case, since an option is addressed to a format module by name.
// `method` has a say only for a 7z; null keeps libarchive's default there.
void SetFormat(archive* writing, Writer writer, const char* method) {
    switch (writer) {
    case Writer::ZipStored:
    case Writer::ZipDeflate:
    case Writer::Zip64:
        Check(writing, archive_write_set_format_zip(writing));
        Check(writing, archive_write_set_format_option(writing, "zip", "compression",
                                                       writer == Writer::ZipStored ? "store" : "deflate"));
        // Asks for Zip64 even when the members are small enough to do without it.
        if (writer == Writer::Zip64) Check(writing, archive_write_set_format_option(writing, "zip", "zip64", "1"));
        // Names in UTF-8, flagged as such.
        Check(writing, archive_write_set_format_option(writing, "zip", "hdrcharset", "UTF-8"));
        break;
    case Writer::SevenZip:
        Check(writing, archive_write_set_format_7zip(writing));
        Check(writing, archive_write_set_format_option(writing, "7zip", "compression-level", "1"));
        if (method != nullptr) Check(writing, archive_write_set_format_option(writing, "7zip", "compression", method));
        break;
    case Writer::Tar:
    case Writer::TarGzip:
        Check(writing, archive_write_set_format_pax_restricted(writing));
        // gzip is a filter over the whole tar stream, unlike the ZIP compression above, which
        // works on each member.
        if (writer == Writer::TarGzip) Check(writing, archive_write_add_filter_gzip(writing));
        break;
    }
}

// The header declares the size, so the size has to be known before any data is written. Only a
// File has data; for the other types the header is all.
void WriteItem(archive* writing, const Item& item) {
    const std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
#ifdef _WIN32
    // libarchive's writers on Windows take names in UTF-16.
    const std::u16string name = Utf16(item.name);
    archive_entry_copy_pathname_w(entry.get(), reinterpret_cast<const wchar_t*>(name.c_str()));
#else
    archive_entry_set_pathname_utf8(entry.get(), item.name.c_str());
#endif
    archive_entry_set_mtime(entry.get(), 700'000'000, 0);
    archive_entry_set_perm(entry.get(), 0644);
    switch (item.type) {
    case ItemType::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // `fillSize` wins over `bytes`: with fillSize 150000 and three bytes, the member is
        // declared as 150000 long.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.fillSize != 0 ? item.fillSize : item.bytes.size()));
        break;
    case ItemType::Folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
    case ItemType::SymbolicLink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink_utf8(entry.get(), item.target.c_str());
        break;
    case ItemType::HardLink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink_utf8(entry.get(), item.target.c_str());
        break;
    case ItemType::Device:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_rdev(entry.get(), 0x0101);
        break;
    }
    Check(writing, archive_write_header(writing, entry.get()));
    if (item.type != ItemType::File) return;
    if (item.fillSize == 0) {
        // A short write is passed to Check as ARCHIVE_FATAL, because archive_write_data returns a
        // count and not a status when it succeeds.
        if (!item.bytes.empty() &&
            archive_write_data(writing, item.bytes.data(), item.bytes.size()) != static_cast<la_ssize_t>(item.bytes.size()))
            Check(writing, ARCHIVE_FATAL);
        return;
    }
    const std::vector<std::uint8_t> block(64 * 1024, item.fill);
    for (std::uint64_t left = item.fillSize; left != 0;) {
        // With fillSize 150000 the parts are 65536, 65536 and 18928, all from the same block, so
        // memory use does not grow with the member.
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (archive_write_data(writing, block.data(), part) != static_cast<la_ssize_t>(part)) Check(writing, ARCHIVE_FATAL);
        left -= part;
    }
}

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The top byte is widened before its shift: as a promoted int, 0x80 << 24 would not fit. Bytes
    // 50 4B 01 02 give 0x02014B50. The caller makes sure that four bytes exist at `at`.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> MakeArchive(Writer writer, const std::vector<Item>& items, const char* method) {
    // Names in UTF-8, as the reader takes them.
    const Utf8Names names;
    // Declared before the writer, and so destroyed after it: the writer holds a pointer to this
    // vector until it is freed.
    std::vector<std::uint8_t> out;
    const std::unique_ptr<archive, WriterCloser> writing(archive_write_new());
    SetFormat(writing.get(), writer, method);
    // No padding after the archive's end.
    Check(writing.get(), archive_write_set_bytes_in_last_block(writing.get(), 1));
    Check(writing.get(), archive_write_open(writing.get(), &out, nullptr, Append, nullptr));
    for (const Item& item : items) WriteItem(writing.get(), item);
    // Closing writes what follows the last member, such as a ZIP's central directory. Done here
    // and not left to WriterCloser, so that a failure throws and `out` is complete before it is
    // returned.
    Check(writing.get(), archive_write_close(writing.get()));
    return out;
}

std::vector<std::uint8_t> MakeGzip(const Item& item) {
    z_stream stream{};
    // A window of 15 bits, with 16 added to ask zlib for a gzip wrapper in place of its own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    gz_header header{};
    // zlib keeps the header's pointers and reads the name during deflate, so this copy has to live
    // until the header is out.
    std::string name = item.name;
    header.name = item.name.empty() ? Z_NULL : reinterpret_cast<Bytef*>(name.data());
    deflateSetHeader(&stream, &header);
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> block = item.fillSize != 0 ? std::vector<std::uint8_t>(64 * 1024, item.fill) : item.bytes;
    std::uint64_t left = item.fillSize != 0 ? item.fillSize : item.bytes.size();
    std::uint8_t buffer[64 * 1024];
    int status = Z_OK;
    do {
        const auto part = static_cast<uInt>(std::min<std::uint64_t>(left, block.size()));
        left -= part;
        stream.next_in = block.data();
        stream.avail_in = part;
        // `left` is already reduced, so the last part is the one sent with Z_FINISH. An empty item
        // takes one pass with no input and still gives a complete gzip file.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer may mean that more output is waiting, so deflate runs again until it
        // leaves room.
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

// Searches for header signatures byte by byte instead of following the directory. Only the size
// fields change; the data and its CRC stay as they were.
void ClaimZipSize(std::vector<std::uint8_t>& zip, const std::string& name, std::uint32_t size) {
    int found = 0;
    for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
        const bool central = std::memcmp(&zip[at], "PK\1\2", 4) == 0;
        const bool local = std::memcmp(&zip[at], "PK\3\4", 4) == 0;
        if (!central && !local) continue;
        const std::size_t nameAt = at + (central ? 46 : 30);
        const std::size_t nameSize = Le16(zip, at + (central ? 28 : 26));
        // The length is checked before the name is read, since a signature found by chance inside
        // data can give any name size.
        if (nameAt + nameSize > zip.size() || std::string(zip.begin() + nameAt, zip.begin() + nameAt + nameSize) != name)
            continue;
        const std::size_t sizeAt = at + (central ? 24 : 22);
        if (Le32(zip, sizeAt) == 0xFFFFFFFF) throw std::runtime_error("the member's size is in Zip64 form");
        // A local header that defers its sizes to a data descriptor keeps 0.
        if (central || Le32(zip, sizeAt) != 0) PutLe32(zip, sizeAt, size);
        ++found;
    }
    // Exactly one header of each kind is expected, so a missing name throws, and so does a name
    // that two members share. Headers met before the throw have already been changed.
    if (found != 2) throw std::runtime_error("no local header and central directory entry for " + name);
}

}  // namespace quenlow::testing
