#include "inspect/dat/DatReading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>


#ifndef _WIN32
#include <sys/stat.h>
#endif
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using testing::TempFolder;
using testing::U16;

std::string ErrorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const DatError& error) {
        return error.what();
    }
    return "no error";
}

std::string ErrorReading(std::string_view text) {
    return ErrorOf([&] { ReadDatText(text, u"bad.dat"); });
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Shaped as libretro's System.dat: a header, then a game per system, a
// rom's name quoted or not, and comments that ROM managers pass over.
constexpr std::string_view kSystemDat = R"(clrmamepro (
	name "System"
	description "System"
	comment "System, firmware, or BIOS files used by libretro."
	version "2020-11-02"
	author "libretro"
	homepage "http://github.com/libretro/libretro-database"
)

game (
	name "Atari - 7800"
	comment "Atari - 7800"
	rom ( name "7800 BIOS (U).rom" size 4096 crc 5d13730c md5 0763f1ffb006ddbe32e52d497ee848ae sha1 d9d134bb6b36907c615a594cc7688f7bfcef5b43 )
)

game (
	name "Atari - ST"
	comment "Atari - ST"
	rom ( name tos.img size 196608 crc d3c32283 md5 c1c57ce48e8ee4135885cee9e63a68a2 sha1 735793fdba07fe8d5295caa03484f6ef3de931f5 )
)
)";

TEST(DatReading, ReadsAClrmameproDatShapedAsLibretrosSystemDat) {
    const Dat dat = ReadDatText(kSystemDat, u"System.dat");
    EXPECT_EQ(dat.header.name, "System");
    EXPECT_EQ(dat.header.description, "System");
    EXPECT_EQ(dat.header.version, "2020-11-02");
    EXPECT_EQ(dat.header.author, "libretro");
    EXPECT_EQ(dat.header.comment, "System, firmware, or BIOS files used by libretro.");
    ASSERT_EQ(dat.games.size(), 2u);
    EXPECT_EQ(dat.games[0].roms[0].name, "7800 BIOS (U).rom");
    const DatGame& st = dat.games[1];
    EXPECT_EQ(st.name, "Atari - ST");
    EXPECT_EQ(st.line, 16u);
    ASSERT_EQ(st.roms.size(), 1u);
    const DatRom& tos = st.roms[0];
    EXPECT_EQ(tos.name, "tos.img");
    EXPECT_EQ(tos.size, 196608u);
    EXPECT_EQ(tos.crc32, "d3c32283");
    EXPECT_EQ(tos.md5, "c1c57ce48e8ee4135885cee9e63a68a2");
    EXPECT_EQ(tos.sha1, "735793fdba07fe8d5295caa03484f6ef3de931f5");
    EXPECT_EQ(tos.status, RomStatus::Good);
    EXPECT_EQ(tos.line, 19u);
}

// Many roms per game, MAME's <machine>, a rom's status, a DOCTYPE naming
// the DTD, hashes in upper case and what ROM managers pass over.
constexpr std::string_view kLogiqxDat = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
	<header>
		<name>Atari ST</name>
		<description>Atari ST &amp; STE ROMs</description>
		<version>20240101</version>
		<author>someone</author>
		<clrmamepro forcenodump="required"/>
	</header>
	<game name="megaste" cloneof="st">
		<description><![CDATA[Mega STE <TOS 2.05>]]></description>
		<year>1991</year>
		<rom name="tos205us-hi.img" size="131072" crc="BEFAC3AB" sha1="5b49f101f15a4d1c89cfd1d7ce3fec84a5ca36d0" status="baddump"/>
		<rom name="tos205us-lo.img" size="131072" crc="ea2a136d" sha1="C3C259293DE562D2A0FAC4D41F95CF3D42AD6DF4"/>
		<rom name="missing.img" size="131072" status="nodump"/>
		<rom name="checked.img" size="16" crc="01234567" status="verified" merge="x" date="1990"/>
		<disk name="hd" sha1="0000000000000000000000000000000000000000"/>
	</game>
	<machine name="falcon30">
		<description>Falcon&#x2019;s TOS &#52;.04</description>
		<rom name="tos404.img" size="524288" crc="028b561d"/>
	</machine>
	<software name="ignored"/>
</datafile>
)";

TEST(DatReading, ReadsALogiqxDatWithManyRomsPerGameAndMamesMachines) {
    const Dat dat = ReadDatText(kLogiqxDat, u"atari.dat");
    EXPECT_EQ(dat.header.name, "Atari ST");
    EXPECT_EQ(dat.header.description, "Atari ST & STE ROMs");
    EXPECT_EQ(dat.header.version, "20240101");
    ASSERT_EQ(dat.games.size(), 2u);
    const DatGame& megaste = dat.games[0];
    EXPECT_EQ(megaste.name, "megaste");
    EXPECT_EQ(megaste.description, "Mega STE <TOS 2.05>");
    EXPECT_EQ(megaste.line, 11u);
    ASSERT_EQ(megaste.roms.size(), 4u);
    EXPECT_EQ(megaste.roms[0].crc32, "befac3ab");
    EXPECT_EQ(megaste.roms[0].md5, "");
    EXPECT_EQ(megaste.roms[0].status, RomStatus::BadDump);
    EXPECT_EQ(megaste.roms[1].sha1, "c3c259293de562d2a0fac4d41f95cf3d42ad6df4");
    EXPECT_EQ(megaste.roms[1].status, RomStatus::Good);
    EXPECT_EQ(megaste.roms[1].line, 15u);
    EXPECT_EQ(megaste.roms[2].status, RomStatus::NoDump);
    EXPECT_EQ(megaste.roms[2].crc32, "");
    EXPECT_EQ(megaste.roms[3].status, RomStatus::Good);
    EXPECT_EQ(dat.games[1].name, "falcon30");
    EXPECT_EQ(dat.games[1].description, "Falcon\u2019s TOS 4.04");
    EXPECT_EQ(dat.games[1].line, 20u);
}

TEST(DatReading, ReadsXmlWithoutADoctypeAndInLatin1) {
    const Dat plain = ReadDatText("<datafile><game name=\"a\"><rom name=\"a.img\" size=\"1\"/></game></datafile>", u"a.dat");
    ASSERT_EQ(plain.games.size(), 1u);
    EXPECT_EQ(plain.games[0].roms[0].line, 1u);

    // Each byte above 0x7F becomes two in the UTF-8 that pugixml reads: the
    // lines after them must still be the file's own.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<datafile>\n<game name=\"Caf\xE9\">\n<!-- " +
                               std::string(60, '\xE9') + " -->\n\n<rom name=\"x\" size=\"1\"/>\n</game></datafile>";
    const Dat read = ReadDatText(latin1, u"latin1.dat");
    ASSERT_EQ(read.games.size(), 1u);
    EXPECT_EQ(read.games[0].name, "Caf\u00E9");
    EXPECT_EQ(read.games[0].roms[0].line, 6u);
}

// What ROM managers let through, each beside the game it must give.
TEST(DatReading, ClrmameproDatsAreReadAsLenientlyAsRomManagersReadThem) {
    const struct {
        const char* name;
        std::string_view text;
        std::string game, rom, crc32;
        RomStatus status;
    } cases[] = {
        {"no header", "game ( name a rom ( name a.img size 1 crc 0000000A ) )", "a", "a.img", "0000000a", RomStatus::Good},
        {"crc32 for crc", "game ( name a rom ( name a.img size 1 crc32 ABCDEF01 ) )", "a", "a.img", "abcdef01",
         RomStatus::Good},
        {"a resource", "resource ( name neogeo rom ( name sp-s2.sp1 size 131072 ) )", "neogeo", "sp-s2.sp1", "",
         RomStatus::Good},
        {"MAME's old machine", "machine ( name st rom ( name tos.img size 1 ) )", "st", "tos.img", "", RomStatus::Good},
        {"flags baddump", "game ( name a rom ( name a.img size 1 flags baddump ) )", "a", "a.img", "", RomStatus::BadDump},
        {"nodump alone", "game ( name a rom ( name a.img size 1 nodump ) )", "a", "a.img", "", RomStatus::NoDump},
        {"baddump alone", "game ( name a rom ( name a.img size 1 baddump ) )", "a", "a.img", "", RomStatus::BadDump},
        {"flags verified", "game ( name a rom ( name a.img size 1 flags verified ) )", "a", "a.img", "",
         RomStatus::Good},
        {"unknown keys and blocks", "emulator ( name x ( y ) )\ngame ( name a year 1985 release ( name a region EUR )\n"
         "disk ( name hd sha1 0 ) sample s rom ( name a.img merge b size 1 region user1 offs 0 ) )",
         "a", "a.img", "", RomStatus::Good},
        {"quotes and escapes", R"(game ( name "a \"b\" c:\dir\\" rom ( name "x y.img" size 1 ) ))", R"(a "b" c:\dir\)",
         "x y.img", "", RomStatus::Good},
        {"a byte-order mark and CR LF", "\xEF\xBB\xBFgame (\r\n name a\r\n rom ( name a.img size 1 )\r\n)\r\n", "a",
         "a.img", "", RomStatus::Good},
        {"an empty hash", "game ( name a rom ( name a.img size 1 crc \"\" ) )", "a", "a.img", "", RomStatus::Good},
    };
    for (const auto& c : cases) {
        const Dat dat = ReadDatText(c.text, u"lenient.dat");
        ASSERT_EQ(dat.games.size(), 1u) << c.name;
        EXPECT_EQ(dat.games[0].name, c.game) << c.name;
        ASSERT_EQ(dat.games[0].roms.size(), 1u) << c.name;
        EXPECT_EQ(dat.games[0].roms[0].name, c.rom) << c.name;
        EXPECT_EQ(dat.games[0].roms[0].crc32, c.crc32) << c.name;
        EXPECT_EQ(dat.games[0].roms[0].status, c.status) << c.name;
    }
}

TEST(DatReading, AMalformedDatIsRefusedWithItsNameAndLine) {
    const struct {
        const char* name;
        std::string_view text;
        std::string error;
    } cases[] = {
        {"unclosed game", "clrmamepro ( name x )\n\ngame (\n name a\n rom ( name a.img size 1 )\n",
         "bad.dat:3: unclosed parenthesis: game ( is never closed"},
        {"unclosed rom", "game ( name a\n rom ( name a.img size 1\n", "bad.dat:2: unclosed parenthesis: rom ( is never closed"},
        {"rom without a size", "game (\n name a\n rom ( name a.img crc 00000000 )\n)", "bad.dat:3: rom without a size"},
        {"rom without a name", "game (\n name a\n rom ( size 1 )\n)", "bad.dat:3: rom without a name"},
        {"game without a name", "game (\n rom ( name a.img size 1 )\n)", "bad.dat:1: game without a name"},
        {"size not a number", "game ( name a\n rom ( name a.img size 12k ) )", "bad.dat:2: rom size '12k' is not a number"},
        {"negative size", "game ( name a\n rom ( name a.img size -1 ) )", "bad.dat:2: rom size '-1' is not a number"},
        {"size past 64 bits", "game ( name a rom ( name a.img size 18446744073709551616 ) )",
         "bad.dat:1: rom size '18446744073709551616' is not a number"},
        {"crc too short", "game ( name a\n\n rom ( name a.img size 1 crc d3c3228 ) )",
         "bad.dat:3: crc 'd3c3228' is not 8 hexadecimal digits"},
        {"md5 too long", "game ( name a rom ( name a.img size 1 md5 c1c57ce48e8ee4135885cee9e63a68a2a ) )",
         "bad.dat:1: md5 'c1c57ce48e8ee4135885cee9e63a68a2a' is not 32 hexadecimal digits"},
        {"sha1 not hexadecimal", "game ( name a rom ( name a.img size 1 sha1 735793fdba07fe8d5295caa03484f6ef3de931fg ) )",
         "bad.dat:1: sha1 '735793fdba07fe8d5295caa03484f6ef3de931fg' is not 40 hexadecimal digits"},
        {"unknown status", "game ( name a rom ( name a.img size 1 flags broken ) )",
         "bad.dat:1: rom status 'broken' is none of good, verified, baddump, nodump"},
        {"unclosed quotation mark", "game (\n name \"a\n rom ( name a.img size 1 )\n)", "bad.dat:2: unclosed quotation mark"},
        {"key without a value", "game ( name a\n rom ( name a.img size ) )", "bad.dat:2: size without a value"},
        {"a stray word", "clrmamepro ( name x )\nstray\ngame ( name a )",
         "bad.dat:2: 'stray' where a block such as game ( ... ) should start"},
        {"neither format", "\n\nThis is no DAT file.\n", "bad.dat:3: not a DAT file: neither Logiqx XML nor clrmamepro text"},
        {"empty", " \n\t\n", "bad.dat: empty, not a DAT file"},
        {"XML tags mismatch", "<datafile>\n<game name=\"a\">\n</datafile>",
         "bad.dat:3: not well-formed XML: Start-end tags mismatch"},
        {"XML attribute unquoted", "<datafile>\n<game name=a></game>\n</datafile>",
         "bad.dat:2: not well-formed XML: Error parsing element attribute"},
        {"XML of another kind", "<?xml version=\"1.0\"?>\n<html><body/></html>",
         "bad.dat:2: XML whose root element is <html>, not a <datafile>"},
        {"XML rom without a size", "<datafile>\n<game name=\"a\">\n<rom name=\"a.img\" crc=\"00000000\"/>\n</game>\n</datafile>",
         "bad.dat:3: rom without a size"},
        {"XML game without a name", "<datafile>\n\n<game>\n<rom name=\"a.img\" size=\"1\"/>\n</game>\n</datafile>",
         "bad.dat:3: game without a name"},
        {"XML hash", "<datafile><game name=\"a\">\n<rom name=\"a.img\" size=\"1\" sha1=\"735793\"/></game></datafile>",
         "bad.dat:2: sha1 '735793' is not 40 hexadecimal digits"},
        {"UTF-16", std::string_view("\xFF\xFE<\0d\0/\0>\0", 10), "bad.dat: text in UTF-16 or UTF-32; DAT files are UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorReading(c.text), c.error) << c.name;
}

// The billion laughs: nine levels of entities, each ten of the one below.
// Expanded, the name would take some 3 GB; it must be refused at once.
TEST(DatReading, EntitiesADoctypeDeclaresAreRefusedNeverExpanded) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) laughs += "&lol" + std::to_string(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<datafile><game name=\"&lol9;\"><description>&lol9;</description>"
              "<rom name=\"&lol9;\" size=\"1\"/></game></datafile>\n";
    EXPECT_EQ(ErrorReading(laughs), "bad.dat:2: the DOCTYPE declares entities of its own, which DAT files never use");
}

// Nesting as deep as a hostile file likes: both readers walk it without
// recursion, so that no depth can overflow the stack.
TEST(DatReading, DeepNestingIsReadWithoutRecursion) {
    constexpr std::size_t kDepth = 200'000;
    std::string xml = "<datafile>";
    for (std::size_t level = 0; level < kDepth; ++level) xml += "<a>";
    for (std::size_t level = 0; level < kDepth; ++level) xml += "</a>";
    EXPECT_TRUE(ReadDatText(xml + "</datafile>", u"deep.dat").games.empty());

    std::string text = "game ( name a unknown";
    for (std::size_t level = 0; level < kDepth; ++level) text += " (";
    EXPECT_EQ(ErrorReading(text + " )"), "bad.dat:1: unclosed parenthesis: unknown ( is never closed");
}

// A DTD named by the DOCTYPE is never fetched: an entity it would declare
// stays a reference as written, even where the file is there to be read.
TEST(DatReading, ADtdTheDoctypeNamesIsNeverFetched) {
    const TempFolder folder;
    const auto dtd = folder.Write("evil.dtd", Bytes("<!ENTITY secret \"expanded\">\n"));
    const std::string url = "file:///" + dtd.generic_string();
    for (const std::string& doctype : {"<!DOCTYPE datafile SYSTEM \"" + url + "\">",
                                       "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" \"" +
                                           url + "\">"}) {
        const Dat dat = ReadDatText("<?xml version=\"1.0\"?>\n" + doctype +
                                        "\n<datafile><game name=\"a&secret;\"><rom name=\"a.img\" size=\"1\"/></game>"
                                        "</datafile>",
                                    u"external.dat");
        ASSERT_EQ(dat.games.size(), 1u) << doctype;
        EXPECT_EQ(dat.games[0].name, "a&secret;") << doctype;
    }
}

// Each error names the path as given, escaped: two DATs of one name in two
// folders are told apart, and a name's control characters reach no terminal.
TEST(DatReading, AFileIsReadWithItsPathInErrors) {
    const TempFolder folder;
    const auto good = folder.Write("System.dat", Bytes(kSystemDat));
    EXPECT_EQ(ReadDatFile(U16(good)).games.size(), 2u);

    const auto bad = folder.Write("Broken.dat", Bytes("clrmamepro ( name x )\ngame ( name a\n rom ( name a.img ) )\n"));
    EXPECT_EQ(ErrorOf([&] { ReadDatFile(U16(bad)); }), bad.string() + ":3: rom without a size");

    const auto inner = folder / "Inner.dat";
    std::filesystem::create_directory(inner);
    EXPECT_EQ(ErrorOf([&] { ReadDatFile(U16(inner)); }), inner.string() + ": a folder, not a DAT file");
    // U+009B opens a terminal's control sequence, and Windows allows it in names.
    const auto missing = folder / std::filesystem::path(u"missing\u009b31m.dat");
    const std::string said = ErrorOf([&] { ReadDatFile(U16(missing)); });
    EXPECT_EQ(said.rfind(inner.parent_path().string(), 0), 0u) << said;
    EXPECT_TRUE(said.ends_with("missing\\u009b31m.dat: no such file or folder")) << said;
    EXPECT_EQ(said.find("\xC2\x9B"), std::string::npos) << said;
#ifndef _WIN32
    // A pipe would be read without waiting for its writer, and come cut short.
    const auto pipe = folder / "Pipe.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { ReadDatFile(U16(pipe)); }),
              pipe.string() + ": no regular file (a pipe or a device): save the DAT to a file first");
#endif
}

TEST(DatReading, AFileLargerThanAnyDatIsRefusedUnparsed) {
    const TempFolder folder;
    const auto path = folder / "huge.dat";
    folder.Write("huge.dat", Bytes("game ( name a rom ( name a.img size 1 ) )\n"));
    std::filesystem::resize_file(path, kLargestDat + 1);
    EXPECT_EQ(ErrorOf([&] { ReadDatFile(U16(path)); }), path.string() + ": larger than 64 MiB, more than any DAT file");
}

}  // namespace
}  // namespace quenlow
