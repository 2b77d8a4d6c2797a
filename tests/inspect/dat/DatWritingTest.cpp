/*
 * Tests DAT texts in both formats in two ways: hand-built Dats are written and read back through
 * ReadDatText, and one small Dat is compared with its exact text. The round trips compare Contents
 * of the two Dats, a flat text that shows a difference legibly when a check fails. Awkward
 * supplies characters that need escaping, and the last test covers line breaks and a NUL, where
 * XML and clrmamepro text differ in what they can carry.
 */
#include "inspect/dat/DatWriting.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "inspect/dat/DatReading.h"

namespace quenlow {
namespace {

// What a DAT made here holds, its lines left out: they exist only in one read.
std::string Contents(const Dat& dat) {
    const DatHeader& h = dat.header;
    // No text in these tests holds a bar, so a field that swallows part of its neighbour changes
    // the result.
    std::string text = h.name + "|" + h.description + "|" + h.version + "|" + h.author + "|" + h.comment + "\n";
    for (const DatGame& game : dat.games) {
        text += game.name + "|" + game.description + "\n";
        for (const DatRom& rom : game.roms)
            text += "  " + rom.name + "|" + std::to_string(rom.size) + "|" + rom.crc32 + "|" + rom.md5 + "|" + rom.sha1 +
                    "|" + std::to_string(static_cast<int>(rom.status)) + "\n";
    }
    return text;
}

// Texts that each format must escape or quote: XML's five, the quotation
// mark and the backslash of clrmamepro's quoted texts, parentheses, spaces,
// non-ASCII letters; each rom status; hashes given or not.
Dat Awkward() {
    Dat dat;
    // The description ends in a backslash and a quotation mark. Escaping the mark but not the
    // backslash would give an escaped backslash followed by a closing mark, and the text would end
    // too early.
    dat.header = {"A & B <\"ROMs\">", "it's \\ \"quoted\" (and) \\\"", "1.0", "someone", "a comment; with ) and ("};
    dat.games.push_back({"Atari - ST (\"Mega\")", "TOS 2.06 (DE, STE/Mega STE) & more", {}});
    dat.games[0].roms.push_back({"dir\\tos.img", 196608, "d3c32283", "c1c57ce48e8ee4135885cee9e63a68a2",
                                 "735793fdba07fe8d5295caa03484f6ef3de931f5", RomStatus::Good});
    // A name ending in a backslash would swallow its own closing quotation mark if written as it
    // is.
    dat.games[0].roms.push_back({"a\\\"b\\", 1, "", "", "", RomStatus::BadDump});
    dat.games[0].roms.push_back({"Caf\u00E9 <1>.img", 2, "00000000", "", "", RomStatus::NoDump});
    // A game with no roms and no description must still come back as a game.
    dat.games.push_back({"second", "", {}});
    return dat;
}

TEST(DatWriting, EachFormatReadsBackAsWritten) {
    const Dat dat = Awkward();
    for (const DatFormat format : {DatFormat::Logiqx, DatFormat::Clrmamepro}) {
        const std::string text = DatText(dat, format);
        EXPECT_EQ(Contents(ReadDatText(text, u"written.dat")), Contents(dat)) << text;
    }
}

TEST(DatWriting, LogiqxTextIsTheDatafileOfTheDtd) {
    Dat dat;
    dat.header = {"name", "description", "1", "author", ""};
    // Neither MD5 nor SHA-1 is given, nor a header comment: both expected texts leave such fields
    // out instead of writing them empty.
    dat.games.push_back({"game", "Game", {{"game.img", 16, "0123abcd", "", "", RomStatus::BadDump}}});
    EXPECT_EQ(LogiqxText(dat),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
              "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
              "<datafile>\n"
              "\t<header>\n"
              "\t\t<name>name</name>\n"
              "\t\t<description>description</description>\n"
              "\t\t<version>1</version>\n"
              "\t\t<author>author</author>\n"
              "\t</header>\n"
              "\t<game name=\"game\">\n"
              "\t\t<description>Game</description>\n"
              "\t\t<rom name=\"game.img\" size=\"16\" crc=\"0123abcd\" status=\"baddump\"/>\n"
              "\t</game>\n"
              "</datafile>\n");
    EXPECT_EQ(ClrmameproText(dat),
              "clrmamepro (\n"
              "\tname \"name\"\n"
              "\tdescription \"description\"\n"
              "\tversion \"1\"\n"
              "\tauthor \"author\"\n"
              ")\n"
              "\n"
              "game (\n"
              "\tname \"game\"\n"
              "\tdescription \"Game\"\n"
              "\trom ( name \"game.img\" size 16 crc 0123abcd flags baddump )\n"
              ")\n");
}

TEST(DatWriting, LineBreaksSurviveXmlAndAreRefusedInClrmameproText) {
    Dat dat;
    // An XML parser turns a raw line break or tab in an attribute into a space, and a raw CR LF
    // into LF, so the round trip holds only if the writer uses character references.
    dat.games.push_back({"two\nlines\tand a tab", "a\r\nb", {{"x.img", 1, "", "", "", RomStatus::Good}}});
    EXPECT_EQ(Contents(ReadDatText(LogiqxText(dat), u"lines.dat")), Contents(dat));
    EXPECT_THROW(ClrmameproText(dat), std::invalid_argument);
    // The length of 4 keeps the NUL in the string; a plain literal would end before it. XML 1.0
    // has no way to write this character, not even as a reference.
    dat.games[0].name = std::string("nul\0", 4);
    EXPECT_THROW(LogiqxText(dat), std::invalid_argument);
}

}  // namespace
}  // namespace quenlow
