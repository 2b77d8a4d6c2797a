#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/ConsoleFrontEnd.h"
#include "tests/support/StringOutput.h"

// quenlow-cli run in process, so that its tests run on Linux, under Wine and
// in the emulated 32-bit PC alike.
namespace quenlow::testing {

struct CliRun {
    int status;
    std::string out, err;
};

inline int Cli(const std::vector<std::filesystem::path>& arguments, TextOutput& out, StringOutput& err,
               const Catalogue& catalogue = BuiltInCatalogue()) {
    std::vector<std::u16string> texts;
    for (const auto& argument : arguments) texts.push_back(argument.u16string());
    return RunConsoleFrontEnd(catalogue, texts, out, err);
}

inline CliRun Cli(const std::vector<std::filesystem::path>& arguments,
                  const Catalogue& catalogue = BuiltInCatalogue()) {
    StringOutput out, err;
    const int status = Cli(arguments, out, err, catalogue);
    return {status, out.str(), err.str()};
}

// quenlow-cli run with a standard output that takes nothing, as a full disk:
// its status and its errors.
inline CliRun CliToFullOutput(const std::vector<std::filesystem::path>& arguments,
                              const Catalogue& catalogue = BuiltInCatalogue()) {
    RefusingOutput out;
    StringOutput err;
    const int status = Cli(arguments, out, err, catalogue);
    return {status, "", err.str()};
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace quenlow::testing
