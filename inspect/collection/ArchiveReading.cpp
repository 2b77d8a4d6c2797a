#include "inspect/collection/ArchiveReading.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>

#include "inspect/collection/ArchiveFile.h"
#include "inspect/collection/LibArchive.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderImages.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {

struct ArchiveReader::Source {
    explicit Source(const std::u16string& path) : file(path), block(64 * 1024) {}

    ArchiveFile file;
    std::vector<std::uint8_t> block;
    std::uint64_t position = 0;  // where the file is read next
};

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) { return b > kUnlimited - a ? kUnlimited : a + b; }

// libarchive's callbacks: no exception may cross its C frames, so a failure
// becomes libarchive's error, with the system's text.
la_ssize_t ReadBlock(archive* reading, void* data, const void** block) {
    auto& source = *static_cast<ArchiveReader::Source*>(data);
    try {
        *block = source.block.data();
        const std::size_t got = source.file.Read(source.block);
        source.position += got;
        return static_cast<la_ssize_t>(got);
    } catch (const std::exception& error) {
        Libarchive().archive_set_error(reading, EIO, "%s", error.what());
        return -1;
    }
}

la_int64_t Seek(archive* reading, void* data, la_int64_t offset, int whence) {
    auto& source = *static_cast<ArchiveReader::Source*>(data);
    const la_int64_t from = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? static_cast<la_int64_t>(source.position)
                                                 : static_cast<la_int64_t>(source.file.size());
    const la_int64_t to = from + offset;
    if (to < 0) {
        Libarchive().archive_set_error(reading, EINVAL, "Seek to an offset before the start of the archive");
        return ARCHIVE_FATAL;
    }
    try {
        source.file.SeekTo(static_cast<std::uint64_t>(to));
        source.position = static_cast<std::uint64_t>(to);
        return to;
    } catch (const std::exception& error) {
        Libarchive().archive_set_error(reading, EIO, "%s", error.what());
        return ARCHIVE_FATAL;
    }
}

// A name as text, whatever its bytes: UTF-8 as it stands, any other byte as
// the Latin-1 character of its value, so that every name shows and no two
// names become one.
std::string NameText(const char* stored) {
    std::u16string text = Utf16(stored);
    // Utf16 keeps a byte that is not UTF-8 as the lone surrogate U+DC00 + byte.
    for (char16_t& c : text)
        if (c >= 0xDC80 && c <= 0xDCFF) c = static_cast<char16_t>(c - 0xDC00);
    return Utf8(text);
}

// The name as stored. libarchive gives it in UTF-8 when it knows the
// archive's encoding (a zip's UTF-8 flag, a pax header, 7z's UTF-16) and the
// conversion succeeds; otherwise its bytes as they are.
std::string StoredName(archive_entry* entry) {
#ifdef _WIN32
    // On Windows libarchive keeps names in UTF-16, and its UTF-8 form goes
    // through the C runtime's locale, which is C's.
    if (const wchar_t* wide = Libarchive().archive_entry_pathname_w(entry))
        return Utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide)));
#endif
    if (const char* utf8 = Libarchive().archive_entry_pathname_utf8(entry)) return NameText(utf8);
    if (const char* stored = Libarchive().archive_entry_pathname(entry)) return NameText(stored);
    return {};
}

// The name of a gzip file's one member when its header names none: the
// archive's own name without ".gz", as gzip -d would name it.
std::string UnzippedName(const std::u16string& path) {
    const std::u16string file = FileNamePart(path);
    std::u16string_view name = file;
    constexpr std::u16string_view kSuffix = u".gz";
    if (name.size() > kSuffix.size() &&
        std::equal(kSuffix.begin(), kSuffix.end(), name.end() - static_cast<std::ptrdiff_t>(kSuffix.size()),
                   [](char16_t a, char16_t b) { return a == (b >= u'A' && b <= u'Z' ? b + 32 : b); }))
        name.remove_suffix(kSuffix.size());
    return Utf8(name);
}

// libarchive's text of its last error.
std::u16string LibarchiveText(archive* reading) {
    const char* text = Libarchive().archive_error_string(reading);
    return text != nullptr ? Utf16(text) : u"libarchive gives no reason";
}

std::u16string LargerThanLimit() { return u"larger than " + DecimalText(kMaxMemberSize / (1024 * 1024)) + u" MiB"; }

}  // namespace

void ArchiveReader::Closer::operator()(archive* reading) const noexcept { Libarchive().archive_read_free(reading); }

ArchiveReader::ArchiveReader(const std::u16string& path)
    : path_(path), source_(std::make_unique<Source>(path)) {
    const Utf8Names names;
    std::array<std::uint8_t, kArchiveHeadSize> head{};
    std::size_t got = 0;
    for (std::size_t part = 1; got < head.size() && part != 0; got += part)
        part = source_->file.Read(std::span(head).subspan(got));
    kind_ = ArchiveKindOf(std::span(head).first(got));
    if (kind_ == ArchiveKind::None) throw InspectError(u"\"" + path + u"\" is not a zip, gzip, 7z or tar archive");
    // FLG.FNAME of RFC 1952.
    gzipNamed_ = kind_ == ArchiveKind::Gzip && got > 3 && (head[3] & 0x08) != 0;

    // Room for the most a member is read to, made once: no member costs more.
    member_.bytes.reserve(kMaxMemberSize + 1);
    const std::uint64_t size = source_->file.size();
    expansionLimit_ = std::max(kExpansionAllowance,
                               size > kUnlimited / kMaxExpansionRatio ? kUnlimited : size * kMaxExpansionRatio);

    if (kind_ != ArchiveKind::Gzip) {
        Open(kind_, false);
        return;
    }
    // A tar in gzip is read as the tar, any other gzip as its one member:
    // the first bytes it decodes to tell. (A gzip of a blank read decodes
    // to zeros, which libarchive's tar reader would take for an empty tar.)
    Open(ArchiveKind::Gzip, true);
    archive_entry* entry = nullptr;
    if (Libarchive().archive_read_next_header(archive_.get(), &entry) < ARCHIVE_WARN) ThrowDamaged();
    Open(ReadBytes(kArchiveHeadSize) != Outcome::Failed && ArchiveKindOf(member_.bytes) == ArchiveKind::Tar
             ? ArchiveKind::Tar
             : ArchiveKind::Gzip,
         true);
    member_.bytes.clear();
    decoded_ = 0;
}

void ArchiveReader::Open(ArchiveKind format, bool gzip) {
    source_->file.SeekTo(0);
    source_->position = 0;
    archive_.reset(Libarchive().archive_read_new());
    if (!archive_) throw std::bad_alloc();
    archive* const reading = archive_.get();
    if (gzip) Libarchive().archive_read_support_filter_gzip(reading);
    switch (format) {
    // By its central directory, which knows each member's sizes and lets
    // members be skipped by seeking; a zip cut short, its directory lost, is
    // refused as a whole.
    case ArchiveKind::Zip: Libarchive().archive_read_support_format_zip_seekable(reading); break;
    case ArchiveKind::SevenZip: Libarchive().archive_read_support_format_7zip(reading); break;
    case ArchiveKind::Tar: Libarchive().archive_read_support_format_tar(reading); break;
    case ArchiveKind::Gzip: Libarchive().archive_read_support_format_raw(reading); break;
    case ArchiveKind::None: break;
    }
    Libarchive().archive_read_set_callback_data(reading, source_.get());
    Libarchive().archive_read_set_read_callback(reading, ReadBlock);
    Libarchive().archive_read_set_seek_callback(reading, Seek);
    if (Libarchive().archive_read_open1(reading) != ARCHIVE_OK) ThrowDamaged();
}

ArchiveReader::~ArchiveReader() = default;

const ArchiveMember* ArchiveReader::Next() {
    const Utf8Names names;
    archive* const reading = archive_.get();
    while (!ended_) {
        archive_entry* entry = nullptr;
        const int status = Libarchive().archive_read_next_header(reading, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status == ARCHIVE_FATAL) ThrowDamaged();
        if (++headers_ > kMaxMembers) {
            stopReason_ = u"more than " + DecimalText(kMaxMembers) + u" members: the rest were not read";
            break;
        }
        member_.name = StoredName(entry);
        member_.content = MemberContent::Bytes;
        member_.bytes.clear();
        member_.archiveKind = ArchiveKind::None;
        member_.skipReason.clear();
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            Skip(LibarchiveText(reading));
            return &member_;
        }
        const bool gzipMember = Libarchive().archive_format(reading) == ARCHIVE_FORMAT_RAW;
        if (gzipMember) {
            const char* stored = Libarchive().archive_entry_pathname(entry);
            member_.name = gzipNamed_ && stored != nullptr ? NameText(stored) : UnzippedName(path_);
        }
        // Folders are the archive's structure, not items.
        if (Libarchive().archive_entry_filetype(entry) == AE_IFDIR) continue;
        ReadMember(entry);
        // A gzip file has one member; skipping what is left of it would
        // decode it to its end.
        if (gzipMember) ended_ = true;
        return &member_;
    }
    ended_ = true;
    return nullptr;
}

void ArchiveReader::ReadMember(archive_entry* entry) {
    if (Libarchive().archive_entry_hardlink(entry) != nullptr) return Skip(u"a hard link to another member, not a file");
    if (Libarchive().archive_entry_filetype(entry) == AE_IFLNK) return Skip(u"a symbolic link, not a file");
    if (Libarchive().archive_entry_filetype(entry) != AE_IFREG) return Skip(u"a device or a pipe, not a file");
    if (Libarchive().archive_entry_is_data_encrypted(entry)) return Skip(u"encrypted");

    const bool sizeKnown = Libarchive().archive_entry_size_is_set(entry) != 0;
    const auto claimed = static_cast<std::uint64_t>(std::max<la_int64_t>(Libarchive().archive_entry_size(entry), 0));
    // Its first bytes tell a member that is itself an archive, whatever its
    // size.
    Outcome outcome = ReadBytes(kArchiveHeadSize);
    if (outcome == Outcome::Filled || outcome == Outcome::Ended) {
        if (const ArchiveKind nested = ArchiveKindOf(member_.bytes); nested != ArchiveKind::None) {
            member_.content = MemberContent::Archive;
            member_.archiveKind = nested;
            member_.bytes.clear();
            // Getting past it may decode it.
            if (sizeKnown && !CountDecoded(claimed > kArchiveHeadSize ? claimed - kArchiveHeadSize : 0)) StopExpanding();
            return;
        }
    }
    if (outcome == Outcome::Filled && sizeKnown && claimed > kMaxMemberSize) {
        Skip(LargerThanLimit() + u" (" + DecimalText(claimed) + u" bytes by its header)");
        if (!CountDecoded(claimed - member_.bytes.size())) StopExpanding();
        return;
    }
    if (outcome == Outcome::Filled) outcome = ReadBytes(kMaxMemberSize + 1);
    switch (outcome) {
    case Outcome::Ended: return;
    case Outcome::Filled: return Skip(LargerThanLimit());
    case Outcome::Expands:
        Skip(u"it expands the archive to more than " + DecimalText(kMaxExpansionRatio) +
             u" times its size, beyond what ROM images reach");
        return StopExpanding();
    case Outcome::Failed: return Skip(LibarchiveText(archive_.get()));
    }
}

ArchiveReader::Outcome ArchiveReader::ReadBytes(std::size_t upTo) {
    std::vector<std::uint8_t>& bytes = member_.bytes;
    while (bytes.size() < upTo) {
        const std::size_t at = bytes.size();
        bytes.resize(std::min(upTo, at + 64 * 1024));
        const la_ssize_t got = Libarchive().archive_read_data(archive_.get(), bytes.data() + at, bytes.size() - at);
        bytes.resize(at + static_cast<std::size_t>(std::max<la_ssize_t>(got, 0)));
        if (got == ARCHIVE_FATAL) ThrowDamaged();
        if (got < 0) return Outcome::Failed;
        if (got == 0) return Outcome::Ended;
        if (!CountDecoded(static_cast<std::uint64_t>(got))) return Outcome::Expands;
    }
    return Outcome::Filled;
}

bool ArchiveReader::CountDecoded(std::uint64_t bytes) {
    decoded_ = SaturatingSum(decoded_, bytes);
    return decoded_ <= expansionLimit_;
}

void ArchiveReader::Skip(std::u16string reason) {
    member_.content = MemberContent::Skipped;
    member_.bytes.clear();
    member_.skipReason = std::move(reason);
}

void ArchiveReader::StopExpanding() {
    ended_ = true;
    stopReason_ = u"the archive expands to more than " + DecimalText(kMaxExpansionRatio) +
                  u" times its size, beyond what ROM images reach: the rest was not read";
}

void ArchiveReader::ThrowDamaged() const {
    throw InspectError(u"Cannot read archive \"" + path_ + u"\". " + LibarchiveText(archive_.get()));
}

bool IsArchiveFile(const std::u16string& path) {
    if (IsRomName(path) || !IsRegularFile(path)) return false;
    std::array<std::uint8_t, kArchiveHeadSize> head{};
    try {
        const std::size_t read = ReadHead(path, head, FileSharing::Readers);
        return ArchiveKindOf(std::span(head).first(read)) != ArchiveKind::None;
    } catch (const InspectError&) {
        return false;
    }
}

}  // namespace quenlow
