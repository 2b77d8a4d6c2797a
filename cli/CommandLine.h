#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/TextOutput.h"

// The console's one table of commands and options: what each command takes,
// each option's help, the check of its value and the options it excludes or
// needs. The command line is read from it (with CLI11), and so are --help
// and the manual page.
namespace quenlow {

// The report, the first word naming no command, and the commands.
enum class CommandId { Report, Split, Join, Repair, FixCrc, Set, Compare, Audit, Dat };

enum class OptionId {
    Json, Csv, Recursive, Version, Chips, Eprom, Swap, AsIs, Output, Force, Bank, AnyOrder, Dat, Collect, Repair, Format,
    Video, Country, BootDelay, For
};
constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::For) + 1;

// The spelling a user types for `option`, its long one where it has two:
// "--as-is", "-o", "--recursive".
std::string_view OptionName(OptionId option);

// One option as a command takes it: its help, one line or a few, and the
// longer text of the manual page (troff), where the help is not enough.
struct OptionUse {
    OptionId option;
    const char* help;
    const char* manual = nullptr;
    const char* value = nullptr;  // the value's name where it is not the option's usual one
};

// A pair of options a command refuses together, or one that only the other
// gives a meaning to.
struct OptionRule {
    enum Kind { Excludes, Needs } kind;
    OptionId option, other;
};

struct CommandRow {
    CommandId id;
    const char* name;      // the first word; "" for the report
    const char* synopsis;  // after "quenlow-cli NAME ", in --help's usage line
    const char* about;     // what --help says before the options
    std::span<const OptionUse> options;
    std::span<const OptionRule> rules;
    const char* closing;  // what --help says after the options: the exit statuses
};

std::span<const CommandRow> Commands();
const CommandRow& CommandOf(CommandId command);

// The command whose name `word` is exactly.
std::optional<CommandId> CommandNamed(std::u16string_view word);

// How an option is spelt where a command lists it, with its value:
// "-r, --recursive", "--chips N", "-o FOLDER".
std::string OptionSpelling(const OptionUse& use);

// The name of an option's value where a command lists it ("N", "FOLDER"),
// or nullptr for a flag.
const char* ValueName(const OptionUse& use);

// The values an option takes where a table of the core lists them, as its
// help and manual page end: "retroarch, hatarib, ... or hatari"; empty for
// the others.
std::string ValueChoices(const OptionUse& use);

// The names of the help option, and each command's text for it.
constexpr char kHelpSpelling[] = "-h, --help";
constexpr char kHelpHelp[] = "print this text";

// A wrong command line: the text says what, naming the option.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line as the table read it: the options given, their values and
// the operands (files, folders), in the order given.
class ParsedLine {
public:
    bool help = false;
    std::vector<std::u16string> operands;

    bool Has(OptionId option) const { return !values_[Index(option)].empty() || flags_[Index(option)]; }
    // The value of an option given once; nothing when it was not given.
    std::optional<std::u16string> Value(OptionId option) const;
    const std::vector<std::u16string>& Values(OptionId option) const { return values_[Index(option)]; }

private:
    friend ParsedLine ParseCommandLine(CommandId, std::span<const std::u16string>);
    static std::size_t Index(OptionId option) { return static_cast<std::size_t>(option); }
    std::vector<std::u16string> values_[kOptionCount];
    bool flags_[kOptionCount] = {};
};

// How many letters must be changed, added, removed or exchanged with the
// next to make one word the other: "spilt" is 1 from "split".
std::size_t LettersApart(std::u16string_view a, std::u16string_view b);

// Reads `arguments` (those after the command's word) as `command` takes
// them. Throws UsageError for an option it does not take, a value it
// refuses, an option repeated that takes a value (a flag repeated means what
// it says once), or options its rules refuse together.
ParsedLine ParseCommandLine(CommandId command, std::span<const std::u16string> arguments);

// The text of `command --help`: its usage line, what it does, each option
// with its help, its exit statuses.
std::string HelpText(CommandId command);

// Tells a wrong command line in two lines, the second pointing to --help;
// returns the exit status of a wrong command line, 2.
int TellUsageError(CommandId command, const std::string& what, TextOutput& err);

}  // namespace quenlow
