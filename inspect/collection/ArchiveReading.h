#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect/collection/ArchiveKind.h"
#include "inspect/dump/DumpReport.h"

struct archive;
struct archive_entry;

// Reading an archive (zip, gzip, 7z, tar) as a folder of items, one member
// at a time, with libarchive. Nothing in an archive is trusted: names are
// labels, never paths, and no member or archive costs more than the limits
// below in memory or time.
namespace quenlow {

// A member larger than the most of a file the dump report reads (twice the
// largest ROM image) is no dump. It is skipped, by the size its header
// claims or, when that lies, once one byte more has come out of it.
inline constexpr std::uint64_t kMaxMemberSize = kDumpReadLimit;

// Reading stops after this many members (folders counted): a collection
// has hundreds at most, and each header costs a little time.
inline constexpr std::size_t kMaxMembers = 10'000;

// What an archive may expand to: the bytes decoded from it (the members read,
// and the sizes claimed by those skipped, which a solid 7z or a tar in gzip
// decodes to get past them) may reach this many times the archive's size.
// Deflate cannot exceed 1032:1, and a blank read reaches that: all FF
// deflates 1021:1 at 2 MiB, 987:1 at 512 KiB, while a 256 KiB image padded
// with 256 KiB of FF deflates about 3:1 and an image alone about 2:1. So no
// zip or gzip of real content, blank reads included, is ever stopped; what
// goes beyond is data decoded more than once (zip members that share their
// data) or the runs of LZMA and bzip2 (all FF: about 3,500:1 and 11,000:1 at
// 512 KiB), allowed up to kExpansionAllowance so that a few blank reads in a
// 7z always pass. Reading time thus grows with the archive's size alone.
inline constexpr std::uint64_t kMaxExpansionRatio = 1100;
inline constexpr std::uint64_t kExpansionAllowance = 64 * 1024 * 1024;

// What became of a member.
enum class MemberContent {
    Bytes,    // read whole: `bytes`
    Archive,  // itself an archive of kind `archiveKind`, not opened
    Skipped,  // not read, for `skipReason`
};

// One regular file of an archive. Folders are passed over silently; links,
// devices and pipes come as skipped members.
struct ArchiveMember {
    std::string name;  // as stored, in UTF-8: a label, never used as a path
    MemberContent content = MemberContent::Bytes;
    std::vector<std::uint8_t> bytes;
    ArchiveKind archiveKind = ArchiveKind::None;
    std::u16string skipReason;
};

// An archive file open for reading its members in archive order.
class ArchiveReader {
public:
    // Opens the archive at `path`, of the kind its first bytes tell. Throws
    // CannotOpenError when the file cannot be opened, and an InspectError
    // naming the archive when it is none of the kinds or libarchive refuses
    // it.
    explicit ArchiveReader(const std::u16string& path);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    ArchiveKind kind() const { return kind_; }

    // The next member, valid until the next call, or nullptr at the end of
    // the archive or where reading stopped. Throws an InspectError naming the
    // archive, with libarchive's text, when the archive is damaged; members
    // given before stay as they were.
    const ArchiveMember* Next();

    // Why reading stopped before the archive's end; empty when it did not.
    const std::u16string& stopReason() const { return stopReason_; }

    struct Source;  // the file and the block libarchive reads it through

private:
    struct Closer {
        void operator()(archive* reading) const noexcept;
    };
    // How far ReadBytes got.
    enum class Outcome { Ended, Filled, Expands, Failed };

    void Open(ArchiveKind format, bool gzip);
    void ReadMember(archive_entry* entry);
    Outcome ReadBytes(std::size_t upTo);
    bool CountDecoded(std::uint64_t bytes);
    void Skip(std::u16string reason);
    void StopExpanding();
    [[noreturn]] void ThrowDamaged() const;

    std::u16string path_;
    ArchiveKind kind_ = ArchiveKind::None;
    bool gzipNamed_ = false;  // the gzip header holds the original file name
    std::unique_ptr<Source> source_;
    std::unique_ptr<archive, Closer> archive_;  // freed before source_ closes the file
    ArchiveMember member_;
    std::size_t headers_ = 0;
    std::uint64_t decoded_ = 0;
    std::uint64_t expansionLimit_ = 0;
    bool ended_ = false;
    std::u16string stopReason_;
};

// Whether the file at `path` is an archive, told by its first bytes; a file
// named as an image is taken for one unread, so that an image costs one read
// as ever. A file that cannot be read is no archive here: its load says why
// in its own words.
bool IsArchiveFile(const std::u16string& path);

}  // namespace quenlow
