#include "inspect/collection/ArchiveReading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "tests/inspect/collection/TestArchives.h"
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"

namespace quenlow {

// What a test sees of a member.
struct Seen {
    std::string name;
    MemberContent content = MemberContent::Bytes;
    std::vector<std::uint8_t> bytes;
    ArchiveKind archiveKind = ArchiveKind::None;
    std::u16string skipReason;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << '"' << seen.name << "\": ";
    switch (seen.content) {
    case MemberContent::Bytes: *out << seen.bytes.size() << " bytes"; break;
    case MemberContent::Archive: *out << Utf8(ArchiveKindName(seen.archiveKind)) << " archive"; break;
    case MemberContent::Skipped: *out << "skipped, " << Utf8(seen.skipReason); break;
    }
}

namespace {

using testing::CurrentFolderMoved;
using testing::Item;
using testing::ItemType;
using testing::MakeArchive;
using testing::TempFolder;
using testing::U16;
using testing::Writer;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

// An image-like member: a branch, then bytes that differ from seed to seed
// and hardly compress, so that a mix-up shows and a cut archive is cut
// inside a member.
std::vector<std::uint8_t> Image(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    bytes[0] = 0x60;
    return bytes;
}

Seen Copy(const ArchiveMember& member) {
    return {member.name, member.content, member.bytes, member.archiveKind, member.skipReason};
}

Seen Read(std::string name, std::vector<std::uint8_t> bytes) {
    return {std::move(name), MemberContent::Bytes, std::move(bytes), ArchiveKind::None, u""};
}
Seen Archive(std::string name, ArchiveKind kind) { return {std::move(name), MemberContent::Archive, {}, kind, u""}; }
Seen Skipped(std::string name, std::u16string reason) {
    return {std::move(name), MemberContent::Skipped, {}, ArchiveKind::None, std::move(reason)};
}

// Every member of the archive at `path`, and why reading stopped.
struct Contents {
    std::vector<Seen> members;
    std::u16string stopReason;
};

Contents ReadAll(const std::filesystem::path& path) {
    ArchiveReader reader(U16(path));
    Contents contents;
    while (const ArchiveMember* member = reader.Next()) contents.members.push_back(Copy(*member));
    contents.stopReason = reader.stopReason();
    return contents;
}

// Every file and folder under `folder`, as paths relative to it.
std::vector<std::string> Tree(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A stored zip typed out byte by byte: one member "tos.img" holding the
// first four bytes of a TOS image.
const std::vector<std::uint8_t> kHandWrittenZip = {
    // Local file header: version 1.0, no flags, stored, 1980-01-01 00:00,
    // CRC-32 0x12AC533D, 4 bytes compressed and uncompressed, a 7-byte name.
    'P', 'K', 3, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0x21, 0,
    0x3D, 0x53, 0xAC, 0x12, 4, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0,
    't', 'o', 's', '.', 'i', 'm', 'g',
    0x60, 0x1E, 0x01, 0x04,
    // Central directory header: made by 2.0, the same fields, no comment,
    // attributes 0, local header at offset 0.
    'P', 'K', 1, 2, 20, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0x21, 0,
    0x3D, 0x53, 0xAC, 0x12, 4, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    't', 'o', 's', '.', 'i', 'm', 'g',
    // End of central directory: one entry, 53 bytes at offset 41.
    'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 53, 0, 0, 0, 41, 0, 0, 0, 0, 0,
};

TEST(ArchiveReading, HandWrittenStoredZip) {
    const TempFolder folder;
    const auto path = folder.Write("set.zip", kHandWrittenZip);
    ArchiveReader reader(U16(path));
    EXPECT_EQ(reader.kind(), ArchiveKind::Zip);
    const ArchiveMember* member = reader.Next();
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(Copy(*member), Read("tos.img", Bytes({0x60, 0x1E, 0x01, 0x04})));
    EXPECT_EQ(reader.Next(), nullptr);
    EXPECT_EQ(reader.stopReason(), u"");
}

TEST(ArchiveReading, HandWrittenZipWithAWrongCrcIsSkipped) {
    std::vector<std::uint8_t> zip = kHandWrittenZip;
    zip[41 - 4] ^= 0xFF;  // the data
    const TempFolder folder;
    const Contents contents = ReadAll(folder.Write("set.zip", zip));
    ASSERT_EQ(contents.members.size(), 1u);
    EXPECT_EQ(contents.members[0].content, MemberContent::Skipped);
    EXPECT_NE(Utf8(contents.members[0].skipReason).find("CRC"), std::string::npos) << Utf8(contents.members[0].skipReason);
}

// Each kind and method, with members in an order that is not the names'.
TEST(ArchiveReading, EachKindGivesItsMembersInArchiveOrder) {
    const std::vector<Item> items = {
        {"TOS206DE.IMG", Image(256 * 1024, 1)},
        {"chips/hi.bin", Image(128 * 1024, 2)},
        {"chips/lo.bin", Image(128 * 1024, 3)},
        {"blank.bin", std::vector<std::uint8_t>(64 * 1024, 0xFF)},
        {"TOS404.IMG", Image(1000, 4)},
        // Last: 7z keeps the members without data after the others.
        {"empty", {}},
    };
    struct KindCase {
        const char* label;
        Writer writer;
        ArchiveKind kind;
    };
    const KindCase cases[] = {
        {"zip, stored", Writer::ZipStored, ArchiveKind::Zip},
        {"zip, deflate", Writer::ZipDeflate, ArchiveKind::Zip},
        {"zip64", Writer::Zip64, ArchiveKind::Zip},
        {"7z", Writer::SevenZip, ArchiveKind::SevenZip},
        {"tar", Writer::Tar, ArchiveKind::Tar},
        {"tar in gzip", Writer::TarGzip, ArchiveKind::Gzip},
    };
    std::vector<Seen> expected;
    for (const Item& item : items) expected.push_back(Read(item.name, item.bytes));
    const TempFolder folder;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = folder.Write(std::string(c.label) + ".archive", MakeArchive(c.writer, items));
        EXPECT_EQ(ArchiveReader(U16(path)).kind(), c.kind);
        const Contents contents = ReadAll(path);
        EXPECT_EQ(contents.members, expected);
        EXPECT_EQ(contents.stopReason, u"");
    }
}

TEST(ArchiveReading, NamesBeyondAsciiComeInUtf8) {
    const std::vector<Item> items = {{"Tös €.img", Image(100, 21)}, {"東京/ROM.bin", Image(100, 22)}};
    std::vector<Writer> writers = {Writer::ZipDeflate, Writer::SevenZip};
    // libarchive's tar writer on Windows wants names in the C runtime's code
    // page, which is C's.
    if (!kWindows) writers.push_back(Writer::Tar);
    const TempFolder folder;
    for (Writer writer : writers) {
        SCOPED_TRACE(static_cast<int>(writer));
        EXPECT_EQ(ReadAll(folder.Write("names.archive", MakeArchive(writer, items))).members,
                  (std::vector<Seen>{Read(items[0].name, items[0].bytes), Read(items[1].name, items[1].bytes)}));
    }
}

// Every method libarchive's 7z writer has, so that a build of the library
// without one of the decoders shows.
TEST(ArchiveReading, EachSevenZipMethodIsDecoded) {
    const std::vector<Item> items = {{"TOS206DE.IMG", Image(100000, 23)}, {"blank.bin", std::vector<std::uint8_t>(50000, 0xFF)}};
    const TempFolder folder;
    for (const char* method : {"copy", "deflate", "bzip2", "lzma1", "lzma2", "ppmd"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(ReadAll(folder.Write("set.7z", MakeArchive(Writer::SevenZip, items, method))).members,
                  (std::vector<Seen>{Read(items[0].name, items[0].bytes), Read(items[1].name, items[1].bytes)}));
    }
}

TEST(ArchiveReading, Zip64IsWhatTheWriterMade) {
    const auto zip = MakeArchive(Writer::Zip64, {{"tos.img", Image(1024, 5)}});
    // The Zip64 end of central directory record.
    const std::vector<std::uint8_t> record = {'P', 'K', 6, 6};
    EXPECT_NE(std::search(zip.begin(), zip.end(), record.begin(), record.end()), zip.end());
}

TEST(ArchiveReading, GzipIsOneMemberNamedByItsHeaderOrTheFile) {
    const auto image = Image(192 * 1024, 6);
    const TempFolder folder;
    const auto named = folder.Write("whatever.gz", testing::MakeGzip({"TOS102UK.IMG", image}));
    EXPECT_EQ(ReadAll(named).members, std::vector{Read("TOS102UK.IMG", image)});
    const auto unnamed = folder.Write("TOS104FR.IMG.GZ", testing::MakeGzip({"", image}));
    EXPECT_EQ(ReadAll(unnamed).members, std::vector{Read("TOS104FR.IMG", image)});
    const auto otherSuffix = folder.Write("tos.z", testing::MakeGzip({"", image}));
    EXPECT_EQ(ReadAll(otherSuffix).members, std::vector{Read("tos.z", image)});
}

// Names are labels: whatever a member calls itself, nothing is written, and
// the name comes back as stored.
TEST(ArchiveReading, NamesThatLookLikePathsAreOnlyNames) {
    const std::vector<Item> items = {
        {"../x.img", Image(100, 7)},
        {"/etc/x.img", Image(100, 8)},
        {"C:\\x.img", Image(100, 9)},
        {"CON.img", Image(100, 10)},
        {"a/../../x.img", Image(100, 11)},
    };
    const TempFolder root;
    const auto work = root / "work";
    std::filesystem::create_directory(work);
    {
        // Read from inside the archive's folder, so that a name taken as a
        // path would land in the tree checked below.
        const CurrentFolderMoved inside(work);
        for (Writer writer : {Writer::ZipDeflate, Writer::Tar, Writer::SevenZip}) {
            SCOPED_TRACE(static_cast<int>(writer));
            std::vector<Seen> expected;
            for (const Item& item : items) expected.push_back(Read(item.name, item.bytes));
            // libarchive reads a zip's backslashes as the folder separators
            // that Windows archivers write them for, and on Windows a tar's.
            if (writer == Writer::ZipDeflate || (kWindows && writer == Writer::Tar)) expected[2].name = "C:/x.img";
            const std::filesystem::path path = root.Write("work/names.archive", MakeArchive(writer, items));
            EXPECT_EQ(ReadAll(path).members, expected);
            EXPECT_EQ(Tree(root.path()), (std::vector<std::string>{"work", "work/names.archive"}));
        }
    }
    EXPECT_FALSE(std::filesystem::exists("/etc/x.img"));
#ifdef _WIN32
    EXPECT_FALSE(std::filesystem::exists("C:\\x.img"));
#endif
}

TEST(ArchiveReading, FoldersArePassedOverAndLinksAndDevicesSkippedWithAReason) {
    const auto image = Image(1024, 12);
    const auto tar = MakeArchive(Writer::Tar, {
                                                  {"set", {}, 0, 0, ItemType::Folder},
                                                  {"set/tos.img", image},
                                                  {"set/link.img", {}, 0, 0, ItemType::SymbolicLink, "tos.img"},
                                                  {"set/again.img", {}, 0, 0, ItemType::HardLink, "set/tos.img"},
                                                  {"set/tty", {}, 0, 0, ItemType::Device},
                                              });
    const TempFolder folder;
    const Contents contents = ReadAll(folder.Write("set.tar", tar));
    EXPECT_EQ(contents.members, (std::vector<Seen>{
                                    Read("set/tos.img", image),
                                    Skipped("set/link.img", u"a symbolic link, not a file"),
                                    Skipped("set/again.img", u"a hard link to another member, not a file"),
                                    Skipped("set/tty", u"a device or a pipe, not a file"),
                                }));
}

TEST(ArchiveReading, ArchivesInsideAreToldNotOpened) {
    const auto image = Image(4096, 13);
    const auto innerZip = MakeArchive(Writer::ZipDeflate, {{"tos.img", image}});
    const auto innerGzip = testing::MakeGzip({"tos.img", image});
    const auto innerTar = MakeArchive(Writer::Tar, {{"tos.img", image}});
    const auto tar = MakeArchive(Writer::Tar, {{"inner.zip", innerZip}, {"inner.gz", innerGzip}, {"inner.tar", innerTar}, {"tos.img", image}});
    const TempFolder folder;
    EXPECT_EQ(ReadAll(folder.Write("outer.tar", tar)).members,
              (std::vector<Seen>{
                  Archive("inner.zip", ArchiveKind::Zip),
                  Archive("inner.gz", ArchiveKind::Gzip),
                  Archive("inner.tar", ArchiveKind::Tar),
                  Read("tos.img", image),
              }));
}

// A member inflating far beyond the limit, whose header says so, and one
// whose header lies: both skipped, neither kept in memory beyond the limit,
// and the members after them read.
TEST(ArchiveReading, ZipBombsAreSkipped) {
    constexpr std::uint64_t kBomb = 64 * 1024 * 1024;
    const auto image = Image(1024, 14);
    std::vector<std::uint8_t> zip = MakeArchive(Writer::ZipDeflate, {{"honest.img", {}, kBomb, 0},
                                                                      {"liar.img", {}, kBomb, 0},
                                                                      {"tos.img", image}});
    testing::ClaimZipSize(zip, "liar.img", 1024);
    ASSERT_LT(zip.size(), kBomb / 100);
    const TempFolder folder;
    ArchiveReader reader(U16(folder.Write("bomb.zip", zip)));
    const ArchiveMember* honest = reader.Next();
    ASSERT_NE(honest, nullptr);
    EXPECT_EQ(Copy(*honest), Skipped("honest.img", u"larger than 2 MiB (67108864 bytes by its header)"));
    const ArchiveMember* liar = reader.Next();
    ASSERT_NE(liar, nullptr);
    EXPECT_EQ(Copy(*liar), Skipped("liar.img", u"larger than 2 MiB"));
    // Read up to one byte past the limit, into room for that alone.
    EXPECT_EQ(liar->bytes.capacity(), kMaxMemberSize + 1);
    const ArchiveMember* last = reader.Next();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Copy(*last), Read("tos.img", image));
    EXPECT_EQ(reader.Next(), nullptr);
    EXPECT_EQ(reader.stopReason(), u"");
}

TEST(ArchiveReading, GzipBombIsSkipped) {
    const TempFolder folder;
    const auto path = folder.Write("bomb.img.gz", testing::MakeGzip({"bomb.img", {}, 64 * 1024 * 1024, 0}));
    EXPECT_EQ(ReadAll(path).members,
              (std::vector<Seen>{Skipped("bomb.img", u"larger than 2 MiB")}));
}

TEST(ArchiveReading, MembersOfTheLimitAreRead) {
    const std::vector<std::uint8_t> blank(kMaxMemberSize, 0xFF);
    const TempFolder folder;
    for (Writer writer : {Writer::ZipDeflate, Writer::SevenZip}) {
        const auto path = folder.Write("blank.archive", MakeArchive(writer, {{"blank.bin", blank}, {"over.bin", {}, kMaxMemberSize + 1, 0xFF}}));
        EXPECT_EQ(ReadAll(path).members,
                  (std::vector<Seen>{Read("blank.bin", blank),
                                     Skipped("over.bin", u"larger than 2 MiB (2097153 bytes by its header)")}));
    }
}

// Blank reads compress past any ratio a ROM image reaches; a few are read,
// but an archive decoding to more than the allowance, at more than the
// ratio, stops.
TEST(ArchiveReading, AnArchiveThatExpandsBeyondWhatImagesReachStops) {
    constexpr std::size_t kMembers = kExpansionAllowance / kMaxMemberSize + 8;
    std::vector<Item> items;
    for (std::size_t i = 0; i < kMembers; ++i) items.push_back({"blank" + std::to_string(i) + ".bin", {}, kMaxMemberSize, 0xFF});
    const auto archive = MakeArchive(Writer::SevenZip, items);
    ASSERT_LT(archive.size() * kMaxExpansionRatio, kExpansionAllowance);
    const TempFolder folder;
    const Contents contents = ReadAll(folder.Write("blanks.7z", archive));
    const std::size_t whole = kExpansionAllowance / kMaxMemberSize;
    ASSERT_EQ(contents.members.size(), whole + 1);
    for (std::size_t i = 0; i < whole; ++i) {
        EXPECT_EQ(contents.members[i].content, MemberContent::Bytes) << i;
        EXPECT_EQ(contents.members[i].bytes.size(), kMaxMemberSize) << i;
    }
    EXPECT_EQ(contents.members.back(),
              Skipped("blank" + std::to_string(whole) + ".bin", u"it expands the archive to more than 1100 times its size, beyond what ROM images reach"));
    EXPECT_EQ(contents.stopReason,
              u"the archive expands to more than 1100 times its size, beyond what ROM images reach: the rest was not read");
}

TEST(ArchiveReading, ReadingStopsAtTheMemberLimit) {
    struct CountCase {
        std::size_t members;
        std::size_t read;
        std::u16string stopReason;
    };
    const CountCase cases[] = {
        {kMaxMembers, kMaxMembers, u""},
        {2 * kMaxMembers, kMaxMembers, u"more than 10000 members: the rest were not read"},
    };
    const TempFolder folder;
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.members);
        std::vector<Item> items(c.members);
        for (std::size_t i = 0; i < c.members; ++i) items[i].name = std::to_string(i);
        const Contents contents = ReadAll(folder.Write("many.zip", MakeArchive(Writer::ZipStored, items)));
        EXPECT_EQ(contents.members.size(), c.read);
        EXPECT_EQ(contents.members.back(), Read(std::to_string(c.read - 1), {}));
        EXPECT_EQ(contents.stopReason, c.stopReason);
    }
}

// A damaged archive: the members before the damage, then an error naming
// the archive with libarchive's text.
TEST(ArchiveReading, ATruncatedArchiveGivesAnError) {
    // Larger than the blocks libarchive decodes gzip in, so that a cut near
    // the end leaves whole members before it.
    const std::vector<Item> items = {{"one.img", Image(100000, 15)}, {"two.img", Image(100000, 16)}, {"three.img", Image(100000, 17)}};
    struct CutCase {
        const char* label;
        std::vector<std::uint8_t> archive;
        std::size_t membersBefore;
    };
    const auto tar = MakeArchive(Writer::Tar, items);
    const auto zip = MakeArchive(Writer::ZipStored, items);
    const auto sevenZip = MakeArchive(Writer::SevenZip, items);
    const auto tarGzip = MakeArchive(Writer::TarGzip, items);
    const auto gzip = testing::MakeGzip({"one.img", Image(100000, 18)});
    const CutCase cases[] = {
        // Two whole members (a header, 100000 bytes padded to 100352), the
        // third's header and part of its data.
        {"tar", {tar.begin(), tar.begin() + 2 * (512 + 100352) + 512 + 4000}, 2},
        {"tar in gzip", {tarGzip.begin(), tarGzip.end() - 100}, 2},
        {"zip", {zip.begin(), zip.end() - 100}, 0},
        {"7z", {sevenZip.begin(), sevenZip.end() - 10}, 0},
        {"gzip", {gzip.begin(), gzip.end() - 1000}, 0},
    };
    const TempFolder folder;
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = folder.Write(std::string("cut ") + c.label, c.archive);
        std::vector<Seen> before;
        try {
            ArchiveReader reader(U16(path));
            while (const ArchiveMember* member = reader.Next()) before.push_back(Copy(*member));
            ADD_FAILURE() << "no error";
        } catch (const InspectError& error) {
            const std::string text = Utf8(error.text());
            EXPECT_EQ(text.rfind("Cannot read archive \"" + Utf8(U16(path)) + "\". ", 0), 0u) << text;
            EXPECT_GT(text.size(), Utf8(U16(path)).size() + 24) << "no libarchive text: " << text;
        }
        ASSERT_EQ(before.size(), c.membersBefore);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], Read(items[i].name, items[i].bytes));
    }
}

TEST(ArchiveReading, NonAsciiArchivePath) {
    const TempFolder folder;
    const auto image = Image(2048, 19);
    const auto path = folder.Write(std::filesystem::path(u8"Sammlung Zürich 東京 ÆØÅ.zip"), MakeArchive(Writer::ZipDeflate, {{"tos.img", image}}));
    EXPECT_EQ(ReadAll(path).members, std::vector{Read("tos.img", image)});
}

TEST(ArchiveReading, WhatCannotBeOpenedOrIsNoArchiveIsRefused) {
    const TempFolder folder;
    EXPECT_THROW(ArchiveReader(U16(folder / "missing.zip")), InspectError);
    EXPECT_THROW(ArchiveReader(U16(folder.path())), InspectError);
    const auto image = folder.Write("tos.img", Image(1024, 20));
    try {
        ArchiveReader reader(U16(image));
        ADD_FAILURE() << "an image read as an archive";
    } catch (const InspectError& error) {
        EXPECT_EQ(error.text(), u"\"" + U16(image) + u"\" is not a zip, gzip, 7z or tar archive");
    }
}

}  // namespace
}  // namespace quenlow
