// The core's texts name no option and no program of a face: a refusal says
// what to do as a remedy, and each face words it (the console with its
// options). Comments may name an option, to say why; string literals may not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Literal {
    std::size_t line;
    std::string text;
};

// The string literals of C++ source `code`, each with the line it starts
// on; comments and character literals are passed over.
std::vector<Literal> StringLiterals(const std::string& code) {
    std::vector<Literal> literals;
    std::size_t line = 1;
    for (std::size_t at = 0; at < code.size(); ++at) {
        const char c = code[at];
        const auto next = [&](std::size_t i) { return i < code.size() ? code[i] : '\0'; };
        if (c == '\n') {
            ++line;
        } else if (c == '/' && next(at + 1) == '/') {
            at = std::min(code.find('\n', at), code.size()) - 1;
        } else if (c == '/' && next(at + 1) == '*') {
            const std::size_t end = std::min(code.find("*/", at + 2), code.size());
            line += std::count(code.begin() + at, code.begin() + end, '\n');
            at = end + 1;
        } else if (c == '"' && at > 0 && code[at - 1] == 'R') {
            const std::size_t open = code.find('(', at);
            const std::string close = ")" + code.substr(at + 1, open - at - 1) + "\"";
            const std::size_t end = std::min(code.find(close, open), code.size());
            literals.push_back({line, code.substr(open + 1, end - open - 1)});
            line += std::count(code.begin() + at, code.begin() + end, '\n');
            at = end + close.size() - 1;
        } else if (c == '"' || c == '\'') {
            std::string text;
            std::size_t end = at + 1;
            for (; end < code.size() && code[end] != c && code[end] != '\n'; ++end) {
                if (code[end] == '\\') text += code[end++];
                text += code[end];
            }
            // A digit separator (0x0040'0000) opens no literal: it stands in
            // a number, a word that starts with a digit.
            std::size_t word = at;
            while (word > 0 && (std::isalnum(static_cast<unsigned char>(code[word - 1])) || code[word - 1] == '\''))
                --word;
            if (c == '\'' && word < at && std::isdigit(static_cast<unsigned char>(code[word]))) continue;
            if (c == '"') literals.push_back({line, text});
            at = end;
        }
    }
    return literals;
}

// The literals of `code` that name a console option or the console program,
// each as "line: text".
std::vector<std::string> ConsoleWords(const std::string& code) {
    static const std::regex kConsole(R"(--[A-Za-z]|quenlow-cli)");
    std::vector<std::string> found;
    for (const Literal& literal : StringLiterals(code))
        if (std::regex_search(literal.text, kConsole)) found.push_back(std::to_string(literal.line) + ": \"" + literal.text + '"');
    return found;
}

TEST(CoreWording, LiteralsAreToldFromComments) {
    const struct {
        const char* name;
        std::string code;
        std::vector<std::string> found;
    } cases[] = {
        {"an option in a literal", "throw Refusal(\"add --force to replace it\");", {"1: \"add --force to replace it\""}},
        {"the program in a wide literal", "\n\nauto s = u\"see quenlow-cli repair\";", {"3: \"see quenlow-cli repair\""}},
        {"after an escaped quote", "f(\"say \\\"hi\\\" --as-is\");", {"1: \"say \\\"hi\\\" --as-is\""}},
        {"a raw literal", "auto s = R\"x(a \"quoted\" --swap)x\";", {"1: \"a \"quoted\" --swap\""}},
        {"an option in comments", "// add --force\n/* --any-order\n quenlow-cli */ int i = 0;", {}},
        {"a decrement and a dash", "--depth; f(\"CH-FR\", '-', \"-o\"); x = 0x0040'0000; g(\"--\");", {}},
        {"a character literal after a prefix", "f(u8'\"', \"--force\");", {"1: \"--force\""}},
        {"a comment's quote", "// it's \"--force\"\nf(\"x\");", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConsoleWords(c.code), c.found);
    }
}

TEST(CoreWording, NoCoreTextNamesAnOptionOrTheConsoleProgram) {
    const fs::path core = QUENLOW_CORE_SOURCES;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(core)) {
        const std::string ending = entry.path().extension().string();
        if (!entry.is_regular_file() || (ending != ".cpp" && ending != ".h")) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string code{std::istreambuf_iterator<char>(in), {}};
        for (const std::string& found : ConsoleWords(code))
            ADD_FAILURE() << entry.path().string() << ":" << found
                          << ": the core says what to do as a remedy (inspect/system/Remedy.h); a face words it";
    }
    EXPECT_GT(files, 50u) << "the core's sources are not at " << core;
}

}  // namespace
