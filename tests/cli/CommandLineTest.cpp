/*
 * Checks how the command line is parsed, mostly by walking the rows that Commands() returns, so a
 * command or option added to that table is tested here without a new case. Each test builds words
 * for a row and either gives them to ParseCommandLine as UTF-16, where a wrong line throws
 * UsageError, or runs the program through Cli, where it gives status 2 and a message. Tests that
 * need an option's value take it from GoodValue, so that function has to keep up with the table.
 * Expected messages are spelt out in full, so rewording one in the program means changing it here
 * too.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspect/system/Text.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using testing::Cli;
using testing::Has;

// The word a command line starts with for `row`: none for the report.
std::vector<std::filesystem::path> Words(const CommandRow& row, std::vector<std::filesystem::path> rest) {
    // The report's row has an empty name, not a null one. Putting that in front would add an empty
    // word, which the program refuses as a file's name.
    if (*row.name) rest.insert(rest.begin(), row.name);
    return rest;
}

// A value each option takes: its check's own examples.
std::u16string GoodValue(OptionId option) {
    // An option whose check refuses the default text needs a case of its own here, or the tests
    // that expect its value to be taken fail. The space in the default shows that a value is kept
    // as one word.
    switch (option) {
    case OptionId::Chips: return u"2";
    case OptionId::Bank: return u"0";
    case OptionId::Eprom: return u"27C010";
    case OptionId::Format: return u"clrmamepro";
    case OptionId::Video: return u"ntsc";
    case OptionId::Country: return u"uk";
    case OptionId::BootDelay: return u"255";
    case OptionId::For: return u"retroarch";
    default: return u"some file.img";
    }
}

// A null ValueName marks a flag, an option that stands alone.
bool TakesValue(const OptionUse& use) { return ValueName(use) != nullptr; }

// Counts line ends, so a last line without one is not counted: "a\nb" gives 1.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

TEST(CommandLine, EveryCommandPrintsItsHelpForBothSpellings) {
    for (const CommandRow& row : Commands())
        for (const char* help : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(row.name) + " " + help);
            const auto run = Cli(Words(row, {help}));
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, HelpText(row.id));
            // Searching backwards from position 0 can match only there, so 0 means the text starts
            // with these words and anything else is npos. For the report the prefix ends at the
            // space after the program's name.
            EXPECT_EQ(run.out.rfind(std::string("usage: quenlow-cli ") + row.name, 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        }
}

TEST(CommandLine, EveryValueOptionTakesItsValueAfterAnEqualsSign) {
    for (const CommandRow& row : Commands())
        for (const OptionUse& use : row.options) {
            if (!TakesValue(use)) continue;
            const std::string name(OptionName(use.option));
            SCOPED_TRACE(std::string(row.name) + " " + name);
            const std::u16string value = GoodValue(use.option);
            // With the option it is for, where it is for another.
            std::vector<std::u16string> needed;
            // Only one step is followed: an option that the needed one needs in turn is not added.
            // The needed option is also given a value, so it must be one that takes a value; after
            // a flag that word would count as an operand and break the check of operands below.
            for (const OptionRule& rule : row.rules)
                if (rule.kind == OptionRule::Needs && rule.option == use.option)
                    needed.insert(needed.end(), {Utf16(std::string(OptionName(rule.other))), GoodValue(rule.other)});
            // For --chips the two lines begin "--chips=2 x" and "--chips 2 x". The needed options
            // come after the operand, so options must be accepted there too.
            std::vector<std::u16string> joinedWords{Utf16(name) + u"=" + value, u"x"}, apartWords{Utf16(name), value, u"x"};
            joinedWords.insert(joinedWords.end(), needed.begin(), needed.end());
            apartWords.insert(apartWords.end(), needed.begin(), needed.end());
            const ParsedLine joined = ParseCommandLine(row.id, joinedWords);
            const ParsedLine apart = ParseCommandLine(row.id, apartWords);
            EXPECT_EQ(joined.Value(use.option), value);
            EXPECT_EQ(apart.Value(use.option), value);
            // With the value joined on, x must be left as the one operand: neither taken as the
            // value nor lost.
            EXPECT_EQ(joined.operands, std::vector<std::u16string>{u"x"});
        }
}

// "--eprom=" gives the option no value: the word after it is never taken
// for the value, nor "-o=" for the file.
TEST(CommandLine, AnEmptyValueAfterAnEqualsSignIsRefusedAndTheNextWordIsNotTakenForIt) {
    for (const CommandRow& row : Commands())
        for (const OptionUse& use : row.options) {
            if (!TakesValue(use)) continue;
            const std::string name(OptionName(use.option));
            SCOPED_TRACE(std::string(row.name) + " " + name);
            // A parser that took the next word would find a good value there, as in "--eprom=
            // 27C010 x", and reach the failure below. Needed options are left out, so the empty
            // value has to be reported ahead of a missing one.
            try {
                ParseCommandLine(row.id, std::vector{Utf16(name) + u"=", GoodValue(use.option), std::u16string(u"x")});
                ADD_FAILURE() << "taken";
            } catch (const UsageError& error) {
                EXPECT_EQ(std::string(error.what()), name + " needs a value, and \"\" is none");
            }
        }
}

// The whole program, as a user meets it: the DAT in the format named after =.
TEST(CommandLine, AFormatAfterAnEqualsSignChoosesIt) {
    testing::TempFolder folder;
    const auto dat = folder.path() / "catalogue.dat";
    const auto run = Cli({"dat", "--format=clrmamepro", "-o=" + dat.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto bytes = testing::ReadFile(dat);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind("clrmamepro (", 0), 0u);
}

TEST(CommandLine, AMistypedOptionIsToldInTwoLinesThatNameItAndTheHelp) {
    for (const CommandRow& row : Commands())
        for (const char* mistyped : {"--frobnicate", "--jsno", "-x", "--chip=2"}) {
            SCOPED_TRACE(std::string(row.name) + " " + mistyped);
            // Neither file is made here, so status 2 shows the line is refused before a file is
            // looked for; audit gives 1 for a file that is not there.
            const auto run = Cli(Words(row, {"a.img", mistyped, "b.img"}));
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_LE(Lines(run.err), 2u) << run.err;
            EXPECT_TRUE(Has(run.err, mistyped)) << run.err;
            EXPECT_TRUE(Has(run.err, std::string("quenlow-cli ") + row.name + (*row.name ? " " : "") + "--help")) << run.err;
        }
}

// One rule for all: an option with a value is given once, as which of two
// values was meant nothing tells; a flag given again says nothing more.
TEST(CommandLine, ARepeatedOptionWithAValueIsRefusedAndARepeatedFlagIsTaken) {
    for (const CommandRow& row : Commands())
        for (const OptionUse& use : row.options) {
            const std::u16string name(Utf16(OptionName(use.option)));
            SCOPED_TRACE(std::string(row.name) + " " + Utf8(name));
            if (!TakesValue(use)) {
                // For --repair of audit this becomes "--repair --repair x --collect" and a
                // folder's name, as --repair alone is refused.
                std::vector arguments{name, name, std::u16string(u"x")};
                // With the option it is for, where it is for one.
                for (const OptionRule& rule : row.rules)
                    if (rule.kind == OptionRule::Needs && rule.option == use.option)
                        arguments.insert(arguments.end(), {Utf16(OptionName(rule.other)), GoodValue(rule.other)});
                const ParsedLine twice = ParseCommandLine(row.id, arguments);
                EXPECT_TRUE(twice.Has(use.option));
                continue;
            }
            // Both values are the same, so the refusal cannot depend on their being different.
            const std::vector arguments{name, GoodValue(use.option), name, GoodValue(use.option), std::u16string(u"x")};
            // --dat is the exception: its values add up, and the parser keeps both even when they
            // are equal. Refusing one file named twice is left to the audit command.
            if (use.option == OptionId::Dat) {
                EXPECT_EQ(ParseCommandLine(row.id, arguments).Values(use.option).size(), 2u);
                continue;
            }
            try {
                ParseCommandLine(row.id, arguments);
                ADD_FAILURE() << "taken twice";
            } catch (const UsageError& error) {
                EXPECT_EQ(std::string(error.what()), Utf8(name) + " is given twice: give it once");
            }
        }
}

TEST(CommandLine, WhatTheRulesRefuseAndAMistypedCommandAreToldInTwoLines) {
    const struct {
        std::vector<std::filesystem::path> arguments;
        const char* says;
    } cases[] = {
        {{"--json", "--csv", "x.img"}, "quenlow-cli: --json and --csv cannot be given together\n"},
        {{"audit", "x.img", "--csv", "--json"}, "quenlow-cli audit: --json and --csv cannot be given together\n"},
        {{"audit", "x.img", "--repair"}, "quenlow-cli audit: --repair is for --collect: add --collect FOLDER\n"},
        {{"audit", "x.img", "--force"}, "quenlow-cli audit: --force is for --collect: add --collect FOLDER\n"},
        {{"split", "x.img", "--swap=yes"}, "quenlow-cli split: --swap takes no value\n"},
        {{"--json=0", "x.img"}, "quenlow-cli: --json takes no value\n"},
        {{"split", "--json=", "x.img"}, "quenlow-cli split: --json takes no value\n"},
        {{"-r=1", "x.img"}, "quenlow-cli: -r takes no value\n"},
        {{"audit", "x.img", "-r=yes"}, "quenlow-cli audit: -r takes no value\n"},
        {{"---json", "x.img"}, "quenlow-cli: unknown option ---json\n"},
        {{"--jsn", "x.img"}, "quenlow-cli: unknown option --jsn; did you mean --json?\n"},
        {{"split", "x.img", "--chip", "2"}, "quenlow-cli split: split takes no option --chip; did you mean --chips?\n"},
        {{"audit", "x.img", "--dats=a.dat"}, "quenlow-cli audit: audit takes no option --dats=a.dat; did you mean --dat?\n"},
        {{"split", "x.img", "--frobnicate"}, "quenlow-cli split: split takes no option --frobnicate\nSee "},
        {{"join", "a", "b", "-o"}, "quenlow-cli join: -o needs a value\n"},
        {{"spilt", "x.img"}, "quenlow-cli: spilt is no command or file; did you mean split?\nSee quenlow-cli --help.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const auto run = Cli(c.arguments);
        EXPECT_EQ(run.status, 2);
        // Each expected text runs past the end of the first line, so a suggestion too many fails
        // as well: ---json must get no "did you mean".
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        EXPECT_EQ(Lines(run.err), 2u) << run.err;
    }
}

// "" names no file, before or after "--".
TEST(CommandLine, AnEmptyWordForAFileIsAWrongCommandLine) {
    for (const CommandRow& row : Commands())
        for (const auto& words : {std::vector<std::filesystem::path>{"a.img", ""},
                                  std::vector<std::filesystem::path>{"--", "", "a.img"}}) {
            // The first word is enough to tell the two cases apart.
            SCOPED_TRACE(std::string(row.name) + " " + words[0].string());
            const auto run = Cli(Words(row, words));
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, std::string("quenlow-cli") + (*row.name ? " " : "") + row.name +
                                   ": \"\" names no file: give a file's name\nSee quenlow-cli" + (*row.name ? " " : "") +
                                   row.name + " --help.\n");
        }
}

TEST(CommandLine, TwoDashesEndTheOptionsAndOneDashIsAnOperand) {
    // The "--" itself is dropped from the operands, while the lone "-" before it stays.
    const ParsedLine parsed = ParseCommandLine(CommandId::Report, std::vector<std::u16string>{u"-", u"--", u"--json", u"-r"});
    EXPECT_FALSE(parsed.Has(OptionId::Json));
    EXPECT_FALSE(parsed.Has(OptionId::Recursive));
    EXPECT_EQ(parsed.operands, (std::vector<std::u16string>{u"-", u"--json", u"-r"}));
    // "-o=FILE" names FILE, as "--option=value" does.
    EXPECT_EQ(ParseCommandLine(CommandId::Dat, std::vector<std::u16string>{u"-o=out.dat"}).Value(OptionId::Output), u"out.dat");
}

// A Windows name with an unpaired surrogate has no UTF-8: it comes back as
// it was given, an operand or an option's value, after = too.
TEST(CommandLine, ANameWithoutUtf8ComesBackExactly) {
    const std::u16string name = u"tos\xD800.img", other = u"b\xDC10";
    const ParsedLine parsed =
        ParseCommandLine(CommandId::Audit, std::vector{std::u16string(u"--collect=") + other, name, std::u16string(u"--json")});
    EXPECT_EQ(parsed.operands, std::vector{name});
    EXPECT_EQ(parsed.Value(OptionId::Collect), other);
    // The two names change places here, so each kind of unpaired surrogate is tried both as an
    // operand and as a value.
    const ParsedLine apart = ParseCommandLine(CommandId::Audit, std::vector{std::u16string(u"--collect"), name, other});
    EXPECT_EQ(apart.Value(OptionId::Collect), name);
    EXPECT_EQ(apart.operands, std::vector{other});
}

}  // namespace
}  // namespace quenlow
