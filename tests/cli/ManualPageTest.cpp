#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/CommandLine.h"
#include "tests/support/CliRunner.h"

namespace quenlow {
namespace {

// The page as the words a reader sees: \- as -, no font changes.
std::string PageText() {
    std::ifstream file(QUENLOW_MANUAL_PAGE);
    std::ostringstream read;
    read << file.rdbuf();
    std::string text = std::regex_replace(read.str(), std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\&)"), "");
}

// The lines under the heading `heading` (".SH REPORT", ".SS split"), up to
// the next heading of its level or above.
std::string Section(const std::string& page, const std::string& heading) {
    const std::size_t start = page.find("\n" + heading + "\n");
    if (start == std::string::npos) return "";
    std::size_t end = page.find("\n.SH ", start + 1);
    if (heading.rfind(".SS", 0) == 0) end = std::min(end, page.find("\n.SS ", start + 1));
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The options a help text names: -x and --word after a space, a bracket, a
// bar or a comma, so that hyphenated words (byte-swapped) are not taken.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    const std::regex option(R"((^|[\[\] (|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    for (std::sregex_iterator at(text.begin(), text.end(), option), end; at != end; ++at) options.insert((*at)[2]);
    return options;
}

bool Names(const std::string& section, const std::string& option) {
    return std::regex_search(section, std::regex("(^|[^A-Za-z0-9-])" + option + "([^A-Za-z0-9-]|$)"));
}

TEST(ManualPage, DescribesEveryOptionEachHelpPrints) {
    const std::string page = PageText();
    ASSERT_FALSE(page.empty()) << QUENLOW_MANUAL_PAGE;
    for (const CommandRow& row : Commands()) {
        const auto help = testing::Cli(*row.name ? std::vector<std::filesystem::path>{row.name, "--help"}
                                                 : std::vector<std::filesystem::path>{"--help"});
        ASSERT_EQ(help.status, 0);
        const std::string heading = *row.name ? std::string(".SS ") + row.name : ".SH REPORT";
        const std::string section = Section(page, heading);
        ASSERT_FALSE(section.empty()) << "no " << heading;
        const std::set<std::string> options = OptionsIn(help.out);
        EXPECT_GE(options.size(), 2u) << help.out;
        for (const auto& option : options)
            EXPECT_TRUE(Names(section, option)) << heading << " does not describe " << option << ", which "
                                                << (*row.name ? row.name : "the report") << "'s --help prints";
    }
}

// The report's lines and JSON keys that say where an image runs and goes,
// in --help and in the manual page's REPORT; and every command that does
// what the report says needs doing, in the page's NAME and DESCRIPTION.
TEST(ManualPage, NamesTheReportsRunsOnAndFrontEndsAndEveryWorkbenchCommand) {
    const std::string page = PageText();
    const std::string report = Section(page, ".SH REPORT");
    const auto help = testing::Cli({"--help"});
    for (const char* said : {"Runs on", "Front ends", "runs_on", "frontends"}) {
        EXPECT_TRUE(testing::Has(report, said)) << "the manual's REPORT does not name " << said;
        EXPECT_TRUE(testing::Has(help.out, said)) << "--help does not name " << said << "\n" << help.out;
    }
    const std::string description = Section(page, ".SH DESCRIPTION"), name = Section(page, ".SH NAME");
    for (const char* command : {"split", "join", "repair", "fix-crc", "set"}) {
        EXPECT_TRUE(Names(description, command)) << "DESCRIPTION does not name " << command;
        EXPECT_TRUE(Names(name, command == std::string("fix-crc") ? "repair" : command)) << "NAME: " << command;
    }
}

}  // namespace
}  // namespace quenlow
