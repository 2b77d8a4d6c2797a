/*
 * Checks what the report writers put out as CSV, text and JSON for dump reports filled in by hand,
 * so no image is read or hashed. Most tests pass one file through a writer into a string and then
 * search or parse that string.
 */
#include "cli/ReportFormats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>


#include "inspect/dump/KnownDumps.h"
#include "tests/support/StringOutput.h"

namespace quenlow {
namespace {

// No field here holds a comma, a quote or a line break, so in the CSV test the path alone decides
// the quoting.
const DetailsFields kFields{u"tos.img", u"03/02/2001 14:05", u"262144", u"07", u"United Kingdom", u"2.06", u"14/11/1991"};

// Finish has to come before the string is read: the JSON is parsed as one complete array, even for
// a single file. The last argument of Loaded says that the file was named outright, not found in a
// folder or by a pattern.
std::string Written(ReportFormat format, const std::u16string& path, const DumpReport& dump) {
    testing::StringOutput out;
    auto writer = MakeReportWriter(format, out);
    writer->Loaded(path, kFields, dump, false);
    writer->Finish();
    return out.str();
}

// The rows after the header row.
std::string AfterHeader(const std::string& csv) { return csv.substr(csv.find('\n') + 1); }

// RFC 4180: a comma, a quote or a line break alone makes a field quoted.
TEST(ReportFormats, CsvQuotesWhatNeedsIt) {
    const struct {
        std::u16string path;
        const char* cell;
    } cases[] = {
        {u"plain.img", "plain.img"},
        {u"a,b.img", "\"a,b.img\""},
        {u"a\nb.img", "\"a\nb.img\""},
        {u"a\rb.img", "\"a\rb.img\""},
        {u"a\"b.img", "\"a\"\"b.img\""},
    };
    for (const auto& c : cases) {
        // Only the first line break, the one after the header, is cut at. A break inside a quoted
        // path stays in the row, so "a\nb.img" is still compared whole.
        const std::string row = AfterHeader(Written(ReportFormat::Csv, c.path, DumpReport{}));
        EXPECT_TRUE(row.starts_with(std::string(c.cell) + ",tos.img,")) << row;
    }
}

TEST(ReportFormats, TextNamesTheFilesFoundInAFolderOrByAPattern) {
    for (const bool found : {false, true}) {
        testing::StringOutput out;
        MakeReportWriter(ReportFormat::Text, out)->Loaded(u"roms/tos.img", kFields, DumpReport{}, found);
        // Both directions are checked: a found file starts with its path, and a file named
        // outright must not.
        EXPECT_EQ(out.str().rfind("Path: roms/tos.img\nROM Name: tos.img\n", 0) == 0, found) << out.str();
    }
}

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
    // The lines are searched for as one string, so their order and the lack of anything between
    // them are checked too.
    const std::string text = Written(ReportFormat::Text, u"tos.img", Unchecked());
    EXPECT_NE(text.find("Video: PAL\nHeader country code: 3 (UK)\nROM checksum: unchecked (the image stores checksums, "
                        "but the file is not the size they are for)\n"),
              std::string::npos)
        << text;
}

TEST(ReportFormats, KnownDumpsOnceTheFaultIsUndoneStandApart) {
    // Taking the version from the table keeps the expectations right whichever dump stands first
    // in it.
    const KnownDump& row = KnownDumps().front();
    DumpReport dump;
    dump.problems.push_back({Problem::ByteSwapped, "swap every pair of bytes"});
    // Only the repaired match is filled in. The image as it stands matches nothing, so the text
    // has to say "none" for it and the JSON has to give an empty array, not leave the key out.
    dump.knownRepaired = RepairedMatch{Problem::ByteSwapped, "once swapped back", {&row}};

    const std::string text = Written(ReportFormat::Text, u"tos.img", dump);
    EXPECT_NE(text.find("Known dump: none\nKnown dump once swapped back: " + std::string(row.version)), std::string::npos)
        << text;

    const auto json = nlohmann::json::parse(Written(ReportFormat::Json, u"tos.img", dump));
    EXPECT_EQ(json[0]["dump"]["known"], nlohmann::json::array());
    EXPECT_EQ(json[0]["dump"]["known_repaired"]["repair"], "byte-swapped");
    EXPECT_EQ(json[0]["dump"]["known_repaired"]["how"], "once swapped back");
    EXPECT_EQ(json[0]["dump"]["known_repaired"]["known"][0]["version"], std::string(row.version));

    const std::string csv = Written(ReportFormat::Csv, u"tos.img", dump);
    EXPECT_NE(csv.find(",known_repaired,"), std::string::npos) << csv;
    // The version has to follow an empty cell directly.
    EXPECT_NE(csv.find(",," + std::string(row.version)), std::string::npos) << csv;
}

}  // namespace
}  // namespace quenlow
