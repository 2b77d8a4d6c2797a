/*
 * Checks what the report writers put out as text, JSON and CSV for results built by hand, without
 * loading an image. Written carries one file through a writer: it makes the writer for a format,
 * hands it the file with Loaded, calls Finish and returns the collected string. Tests that need a
 * file found in a folder, or failures between loads, drive a writer themselves. The file's own
 * fields are the same throughout, so what differs between cases comes from the path, the
 * DumpReport or the failure passed in.
 */
#include "cli/ReportFormats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "inspect/dump/KnownDumps.h"
#include "tests/support/StringOutput.h"

namespace quenlow {
namespace {

// The values in the order the JSON keys give them: name, date, size, ROM id, nation, TOS version,
// TOS date. Several tests match tos.img and the date as literal text, so a change here has to be
// made there as well.
const DetailsFields kFields{u"tos.img", u"03/02/2001 14:05", u"262144", u"07", u"United Kingdom", u"2.06", u"14/11/1991"};

// Passes false for a file found by a folder or pattern, so the text starts without a Path line.
// The string is taken after Finish, when the output is complete and the JSON can be parsed.
std::string Written(ReportFormat format, const std::u16string& path, const DumpReport& dump) {
    testing::StringOutput out;
    auto writer = MakeReportWriter(format, out);
    writer->Loaded(path, kFields, dump, false);
    writer->Finish();
    return out.str();
}

// The rows after the header row.
std::string AfterHeader(const std::string& csv) { return csv.substr(csv.find('\n') + 1); }

// RFC 4180: a comma or a quote alone makes a field quoted. A line break in a
// name is escaped before, so that every row is one line.
TEST(ReportFormats, CsvQuotesWhatNeedsIt) {
    // CsvField alone quotes a raw line break. A path's line break is turned into a backslash and a
    // letter before it gets there, which is why the rows below show those cells without quotes.
    EXPECT_EQ(CsvField("a\nb"), "\"a\nb\"");
    EXPECT_EQ(CsvField("a\rb"), "\"a\rb\"");
    const struct {
        std::u16string path;
        const char* cell;
    } cases[] = {
        {u"plain.img", "plain.img"},
        {u"a,b.img", "\"a,b.img\""},
        {u"a\nb.img", "a\\nb.img"},
        {u"a\rb.img", "a\\rb.img"},
        {u"a\"b.img", "\"a\"\"b.img\""},
        {u"a\x1b,b.img", "\"a\\x1b,b.img\""},
    };
    // Escaping comes before quoting: an ESC followed by a comma first becomes the four characters
    // \x1b, and then the comma puts the cell in quotes. A quote is doubled inside a quoted cell.
    // Matching on to ",tos.img," proves that the cell ends where it should.
    for (const auto& c : cases) {
        const std::string row = AfterHeader(Written(ReportFormat::Csv, c.path, DumpReport{}));
        EXPECT_TRUE(row.starts_with(std::string(c.cell) + ",tos.img,")) << row;
    }
}

// Comparing the match with found checks both ways: the Path line opens the text when found is true
// and does not when it is false. Finish is not called, so the file's lines must be out without it.
TEST(ReportFormats, TextNamesTheFilesFoundInAFolderOrByAPattern) {
    for (const bool found : {false, true}) {
        testing::StringOutput out;
        MakeReportWriter(ReportFormat::Text, out)->Loaded(u"roms/tos.img", kFields, DumpReport{}, found);
        EXPECT_EQ(out.str().rfind("Path: roms/tos.img\nROM Name: tos.img\n", 0) == 0, found) << out.str();
    }
}

// The verdict as a word, the same in JSON and CSV: what the window's picture
// and the page's emblem show, so that no face works it out again.
TEST(ReportFormats, JsonAndCsvGiveTheVerdict) {
    // A good checksum with no problem gives good, an empty report gives unconfirmed, and one
    // problem gives bad even though the copied checksum is still Good.
    DumpReport good;
    good.romCrc = RomCrc::Good;
    DumpReport bad = good;
    bad.problems.push_back({Problem::BadRomCrc, "read again"});
    const struct {
        const char* name;
        DumpReport dump;
    } cases[] = {{"good", good}, {"unconfirmed", DumpReport{}}, {"bad", bad}};
    for (const auto& c : cases) {
        const auto json = nlohmann::json::parse(Written(ReportFormat::Json, u"tos.img", c.dump));
        EXPECT_EQ(json[0]["dump"]["verdict"], c.name);
        const std::string row = AfterHeader(Written(ReportFormat::Csv, u"tos.img", c.dump));
        // The verdict is followed by the error and cause columns, both empty for a file that
        // loaded without trouble, hence the two commas at the end.
        EXPECT_TRUE(row.ends_with("," + std::string(c.name) + ",,\n")) << c.name << ": " << row;
    }
}

// A dump 100 bytes short, whose checksums therefore could not be checked; code 3 is the one the
// text shows as UK.
DumpReport Unchecked() {
    DumpReport dump;
    dump.kind = RomKind::Tos;
    dump.video = "PAL";
    dump.countryCode = 3;
    dump.romCrc = RomCrc::Unchecked;
    dump.problems.push_back({Problem::UnderDump, "The file is 100 bytes short of a 256 KiB image: its end was not read."});
    return dump;
}

TEST(ReportFormats, TextSaysWhichCountryCodeAndWhyTheChecksumWasNotChecked) {
    const std::string text = Written(ReportFormat::Text, u"tos.img", Unchecked());
    // The three lines are searched for as one string, so their order and the absence of a line
    // between them are checked as well.
    EXPECT_NE(text.find("Video: PAL\nHeader country code: 3 (UK)\nROM checksum: unchecked (the image stores checksums, "
                        "but the file is not the size they are for)\n"),
              std::string::npos)
        << text;
}

// Takes the catalogue's first row, whichever it is, and compares with that row's version, so the
// test does not depend on the catalogue's contents. The match holds a pointer to the row.
TEST(ReportFormats, KnownDumpsOnceTheFaultIsUndoneStandApart) {
    const KnownDump& row = KnownDumps().front();
    DumpReport dump;
    dump.problems.push_back({Problem::ByteSwapped, "swap every pair of bytes"});
    dump.knownRepaired = RepairedMatch{Problem::ByteSwapped, "once swapped back", {&row}};

    const std::string text = Written(ReportFormat::Text, u"tos.img", dump);
    EXPECT_NE(text.find("Known dump: none\nKnown dump once swapped back: " + std::string(row.version)), std::string::npos)
        << text;

    const auto json = nlohmann::json::parse(Written(ReportFormat::Json, u"tos.img", dump));
    // The match stays out of the plain known list: the file as it stands equals no known dump,
    // only its repaired bytes do.
    EXPECT_EQ(json[0]["dump"]["known"], nlohmann::json::array());
    EXPECT_EQ(json[0]["dump"]["known_repaired"]["repair"], "byte-swapped");
    EXPECT_EQ(json[0]["dump"]["known_repaired"]["how"], "once swapped back");
    EXPECT_EQ(json[0]["dump"]["known_repaired"]["known"][0]["version"], std::string(row.version));

    const std::string csv = Written(ReportFormat::Csv, u"tos.img", dump);
    EXPECT_NE(csv.find(",known_repaired,"), std::string::npos) << csv;
    // The empty column right before the version is the plain match, so the repaired one has not
    // slipped into it.
    EXPECT_NE(csv.find(",," + std::string(row.version)), std::string::npos) << csv;
}

// A load that failed, and one the report went on past: the error and its
// cause in the CSV's last two columns and beside the path in JSON, before
// the dump report of a file reported.
TEST(ReportFormats, FailuresGiveTheirErrorAndCause) {
    const LoadFailure missing{"Invalid argument to date encode.", "no such file or folder"};
    const LoadFailure time{"Invalid argument to date encode.", "its time is outside 1980-2107"};
    const LoadFailure unexplained{"I/O error 5.", ""};
    // Writes a failure, a loaded file and a failure again through one writer. The last argument of
    // Loaded points to a failure the report went on past, so that file has both its fields and an
    // error.
    const auto writeAll = [&](ReportFormat format) {
        testing::StringOutput out;
        auto writer = MakeReportWriter(format, out);
        writer->Failed(u"missing.img", missing);
        writer->Loaded(u"old.img", kFields, DumpReport{}, false, &time);
        writer->Failed(u"bad.img", unexplained);
        writer->Finish();
        return out.str();
    };

    std::istringstream csv(writeAll(ReportFormat::Csv));
    std::string header, failed, loaded, bare;
    std::getline(csv, header);
    std::getline(csv, failed);
    std::getline(csv, loaded);
    std::getline(csv, bare);
    EXPECT_TRUE(header.ends_with(",problems,verdict,error,cause")) << header;
    // The number of commas in the header, one less than its columns. A failed row has columns - 1
    // commas between path and error and one more before the cause, which makes the same total.
    const auto columns = std::ranges::count(header, ',');
    EXPECT_EQ(failed, "missing.img" + std::string(columns - 1, ',') + "Invalid argument to date encode.,no such file or folder");
    EXPECT_EQ(std::ranges::count(loaded, ','), columns) << loaded;
    EXPECT_TRUE(loaded.starts_with("old.img,tos.img,03/02/2001 14:05,")) << loaded;
    EXPECT_TRUE(loaded.ends_with(",Invalid argument to date encode.,its time is outside 1980-2107")) << loaded;
    // With no cause the last comma stays, so the row is as wide as the others.
    EXPECT_EQ(bare, "bad.img" + std::string(columns - 1, ',') + "I/O error 5.,");

    // ordered_json keeps the keys as they were written, where plain json would sort them; the key
    // order compared below needs that.
    const auto json = nlohmann::ordered_json::parse(writeAll(ReportFormat::Json));
    EXPECT_EQ(json[0], nlohmann::ordered_json::parse(R"({"path": "missing.img", "error": "Invalid argument to date encode.",
                                                        "cause": "no such file or folder"})"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json[1].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "date", "size", "rom_id", "nation", "tos_version",
                                              "tos_date", "error", "cause", "dump"}));
    EXPECT_EQ(json[1]["cause"], "its time is outside 1980-2107");
    // JSON leaves an empty cause out, where CSV keeps an empty column for it.
    EXPECT_FALSE(json[2].contains("cause"));

    // The text says it all on stderr, where the front end tells it.
    EXPECT_EQ(writeAll(ReportFormat::Text).find("error"), std::string::npos);
}

// A name UTF-8 cannot give: a POSIX name's byte that is no UTF-8, as Utf16
// wraps it.
TEST(ReportFormats, ANameUtf8CannotGiveIsEscapedInTextAndCsvAndKeptInJson) {
    // The byte 0xFF is carried as the lone surrogate U+DCFF. Text and CSV show it as \xff; JSON,
    // which must be valid UTF-8, has the replacement character EF BF BD in path and the true bytes
    // in hex beside it: 726f6d732f is "roms/", 726177 is "raw", then ff, then 2e696d67 for ".img".
    const std::u16string path = u"roms/raw\xdcff.img";
    const std::string shown = "roms/raw\\xff.img", bytes = "726f6d732f726177ff2e696d67";
    testing::StringOutput text;
    MakeReportWriter(ReportFormat::Text, text)->Loaded(path, kFields, DumpReport{}, true);
    EXPECT_TRUE(text.str().starts_with("Path: " + shown + "\n")) << text.str();

    EXPECT_TRUE(AfterHeader(Written(ReportFormat::Csv, path, DumpReport{})).starts_with(shown + ",")) ;

    const auto json = nlohmann::json::parse(Written(ReportFormat::Json, path, DumpReport{}));
    EXPECT_EQ(json[0]["path"], "roms/raw\xef\xbf\xbd.img");
    EXPECT_EQ(json[0]["path_bytes"], bytes);
    EXPECT_FALSE(json[0].contains("name_bytes"));  // tos.img
}

}  // namespace
}  // namespace quenlow
