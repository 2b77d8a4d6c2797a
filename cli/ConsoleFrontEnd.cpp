#include "cli/ConsoleFrontEnd.h"

#include <nlohmann/json.hpp>

#include "inspect/InspectError.h"
#include "inspect/LoadSequence.h"
#include "inspect/Text.h"

namespace quenlow {
namespace {

constexpr char kUsage[] =
    "usage: quenlow-cli [--json] FILE...\n"
    "Shows the details of Atari TOS and EmuTOS ROM images.\n"
    "  --json     print one JSON array with an object per file\n"
    "  --help     print this text\n"
    "  --version  print the program's version\n";

struct CommandLine {
    bool json = false;
    std::vector<std::u16string> files;
};

// The labels of the details window, in its order, with the field each shows.
struct LabelledField {
    const char* label;
    const char* jsonKey;
    std::u16string DetailsFields::*field;
};

constexpr LabelledField kLabelledFields[] = {
    {"ROM Name:", "name", &DetailsFields::TName},
    {"ROM date:", "date", &DetailsFields::ROMDate},
    {"ROM size:", "size", &DetailsFields::Edit4},
    {"ROM ID:", "rom_id", &DetailsFields::ROMID},
    {"ROM nation:", "nation", &DetailsFields::Edit2},
    {"TOS Version:", "tos_version", &DetailsFields::tVer},
    {"TOS date:", "tos_date", &DetailsFields::tDate},
};

void PrintText(std::ostream& out, const DetailsFields& fields, bool first) {
    if (!first) out << '\n';
    for (const auto& row : kLabelledFields) out << row.label << ' ' << Utf8(fields.*row.field) << '\n';
}

nlohmann::ordered_json JsonObject(const std::u16string& path, const DetailsFields& fields) {
    nlohmann::ordered_json object{{"path", Utf8(path)}};
    for (const auto& row : kLabelledFields) object[row.jsonKey] = Utf8(fields.*row.field);
    return object;
}

}  // namespace

int RunConsoleFrontEnd(const std::vector<std::u16string>& arguments, std::ostream& out, std::ostream& err) {
    CommandLine command;
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != u'-' || argument == u"-") {
            command.files.push_back(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--json") {
            command.json = true;
        } else if (argument == u"--help") {
            out << kUsage;
            return 0;
        } else if (argument == u"--version") {
            out << "quenlow-cli " << kProgramVersion << '\n';
            return 0;
        } else {
            err << "quenlow-cli: unknown option " << Utf8(argument) << '\n' << kUsage;
            return 2;
        }
    }
    if (command.files.empty()) {
        err << kUsage;
        return 2;
    }

    InspectionState& state = ProgramInspection();
    auto results = nlohmann::ordered_json::array();
    bool allLoaded = true;
    bool firstPrinted = true;
    for (const auto& path : command.files) {
        try {
            LoadRomFile(state, path);
        } catch (const InspectError& error) {
            allLoaded = false;
            const std::string text = Utf8(WithFullStop(error.text()));
            err << "quenlow-cli: " << Utf8(path) << ": " << text << '\n';
            if (command.json) results.push_back({{"path", Utf8(path)}, {"error", text}});
            continue;
        }
        if (command.json) {
            results.push_back(JsonObject(path, state.fields));
        } else {
            PrintText(out, state.fields, firstPrinted);
            firstPrinted = false;
        }
    }
    if (command.json)
        out << results.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    out.flush();
    return allLoaded ? 0 : 1;
}

}  // namespace quenlow
