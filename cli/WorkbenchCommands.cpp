#include "cli/WorkbenchCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>
#include <system_error>

#include "cli/ReportFormats.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/FixChecksums.h"
#include "inspect/workbench/Join.h"
#include "inspect/workbench/Refusal.h"
#include "inspect/workbench/Repair.h"
#include "inspect/workbench/Split.h"

namespace quenlow {
namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

struct CommandHelp {
    const char* name;
    const char* usage;
};

constexpr CommandHelp kCommands[] = {
    {"split",
     "usage: quenlow-cli split IMAGE... [--chips N] [--eprom SIZE] [--swap] [-o FOLDER] [--force] [--json]\n"
     "Splits a ROM image into one file per chip of the set its board holds (two for TOS 1.0x, 1.06, 1.62,\n"
     "2.0x and EmuTOS 256 KiB, four for a TT, one 16-bit chip for a Falcon), named after the image and the\n"
     "chip (IMAGE-HI.bin, IMAGE-lane0.bin, IMAGE-block1-LO.bin), in FOLDER or the image's folder.\n"
     "  --chips N     another set: 6 or 2 for a 192 KiB TOS 1.0x; 1, 2 or 4 for an image they divide\n"
     "  --eprom SIZE  pad each file with FF to an EPROM's size: a type (27C010, 27C020, 27C4096) or a\n"
     "                size (128K, 1M); an image whose chips do not fit is refused\n"
     "  --swap        exchange the bytes of each 16-bit word, for programmers that read 16-bit EPROMs\n"
     "                little-endian\n"
     "Several images of one size stack as banks of one EPROM set, the first image lowest.\n"},
    {"join",
     "usage: quenlow-cli join CHIP... -o IMAGE [--any-order] [--force] [--json]\n"
     "Joins the files read from a board's chips into one image. Give them in board order: HI then LO;\n"
     "lanes 0 to 3; six chips block by block, HI then LO. Blank fill after the image its header names is\n"
     "trimmed. When the order given makes no image and exactly one other order does, nothing is written\n"
     "and that order is named; --any-order writes it.\n"},
    {"repair",
     "usage: quenlow-cli repair DUMP -o IMAGE [--force] [--json]\n"
     "Undoes what the dump report finds and can be undone: a byte-swapped dump is swapped back, an\n"
     "over-dump of identical copies keeps the first, an image followed by blank fill is trimmed.\n"
     "Missing bytes, one chip of a set, copies that differ and bad checksums are refused, with why.\n"},
    {"fix-crc",
     "usage: quenlow-cli fix-crc IMAGE -o IMAGE [--force] [--json]\n"
     "Stores Atari's ROM checksums again in an image patched on purpose (TOS 2.05, 2.06, the ST Book's,\n"
     "3.0x and 4.0x at their whole size), so that each chip checks good. A good image is written\n"
     "unchanged. Never use it to hide a bad read.\n"},
};

constexpr char kCommonOptions[] =
    "  -o PATH       where to write (split: a folder)\n"
    "  --force       replace an existing output (never an input)\n"
    "  --json        print one JSON object: the command, its inputs, the files written and the report\n"
    "                of the result\n"
    "Every file is written to a temporary file beside it and renamed into place, all or nothing.\n"
    "Exit status: 0 when all was written and the result is good, 1 when the command refused or a\n"
    "write failed, 2 for a wrong command line.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    std::string name;
    std::vector<std::u16string> inputs;
    std::optional<std::u16string> output;
    SplitOptions split;
    bool anyOrder = false, force = false, json = false, help = false;
};

// Whether `option` belongs to `command`.
bool Takes(const std::string& command, std::u16string_view option) {
    if (option == u"--force" || option == u"--json" || option == u"-o" || option == u"--help") return true;
    if (command == "split") return option == u"--chips" || option == u"--eprom" || option == u"--swap";
    return command == "join" && option == u"--any-order";
}

Command Parse(const std::string& name, const std::vector<std::u16string>& arguments) {
    Command command{name, {}, {}, {}, false, false, false, false};
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != u'-' || argument == u"-") {
            command.inputs.push_back(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (!Takes(name, argument)) throw UsageError(name + " takes no option " + Utf8(argument));
        const auto value = [&]() -> const std::u16string& {
            if (i + 1 >= arguments.size()) throw UsageError(Utf8(argument) + " needs a value");
            return arguments[++i];
        };
        if (argument == u"--force") command.force = true;
        if (argument == u"--json") command.json = true;
        if (argument == u"--help") command.help = true;
        if (argument == u"--any-order") command.anyOrder = true;
        if (argument == u"--swap") command.split.swapWords = true;
        if (argument == u"-o") command.output = value();
        if (argument == u"--chips") {
            const std::string chips = Utf8(value());
            if (chips != "1" && chips != "2" && chips != "4" && chips != "6")
                throw UsageError("--chips takes 1, 2, 4 or 6, not " + chips);
            command.split.chips = static_cast<std::size_t>(chips[0] - '0');
        }
        if (argument == u"--eprom") {
            const std::string eprom = Utf8(value());
            command.split.epromSize = EpromSize(eprom);
            if (!command.split.epromSize) throw UsageError("--eprom: no EPROM type or size " + eprom);
        }
    }
    if (command.help) return command;
    if (command.inputs.empty()) throw UsageError(name + " needs " + (name == "join" ? "the chips' files" : "a file"));
    if (name != "split" && !command.output) throw UsageError(name + " needs -o and the file to write");
    if ((name == "repair" || name == "fix-crc") && command.inputs.size() > 1)
        throw UsageError(name + " takes one file, not " + std::to_string(command.inputs.size()));
    return command;
}

// A whole input file: more than any image is refused unread.
Bytes ReadInput(const std::u16string& path) {
    if (IsFolder(path)) throw Refusal(Utf8(path) + " is a folder, not a file.");
    Bytes bytes(kDumpReadLimit + 1);
    bytes.resize(ReadHead(path, bytes));
    if (bytes.size() > kDumpReadLimit)
        throw Refusal(Utf8(path) + " is larger than " + SizeText(kDumpReadLimit) + ", more than any TOS ROM image.");
    return bytes;
}

void RefuseInputsAsOutputs(const std::vector<std::u16string>& outputs, const std::vector<std::u16string>& inputs) {
    for (const auto& output : outputs)
        for (const auto& input : inputs)
            if (output == input || SameFile(output, input))
                throw Refusal(Utf8(output) + " is one of the inputs: an input is never written over, not even with "
                                             "--force. Choose another name.");
}

std::u16string FolderPart(const std::u16string& path) {
    std::size_t end = path.size();
    while (end > 0 && !IsFolderSeparator(path[end - 1])) --end;
    if (end == 0) return u".";
    return end == 1 ? path.substr(0, 1) : path.substr(0, end - 1);
}

std::u16string Stem(const std::u16string& path) {
    std::size_t start = path.size();
    while (start > 0 && !IsFolderSeparator(path[start - 1])) --start;
    const std::u16string name = path.substr(start);
    const auto dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Crc32Text(std::span<const std::uint8_t> bytes) { return HexDigits(Crc32(bytes), 8, "0123456789abcdef"); }

// Runs one command: what it writes and what it prints.
class Workbench {
public:
    Workbench(const Command& command, std::ostream& out) : command_(command), out_(out) {
        json_["command"] = command.name;
        json_["inputs"] = Json::array();
        for (const auto& input : command.inputs) json_["inputs"].push_back(Utf8(input));
        json_["written"] = Json::array();
    }

    int Run() {
        if (command_.name == "split") return Split();
        // Before any work: the one file these commands write is never an input.
        RefuseInputsAsOutputs({*command_.output}, command_.inputs);
        if (command_.name == "join") return Join();
        if (command_.name == "repair") return Repair();
        return FixCrc();
    }

private:
    int Split() {
        std::vector<Bytes> images;
        for (const auto& input : command_.inputs) images.push_back(ReadInput(input));
        const SplitResult split = SplitImages({images.begin(), images.end()}, command_.split);

        std::u16string stem;
        for (const auto& input : command_.inputs) {
            if (!stem.empty()) stem += u'+';
            stem += Stem(input);
        }
        const std::u16string folder = command_.output.value_or(FolderPart(command_.inputs[0]));
        std::vector<OutputFile> files;
        for (const auto& chip : split.chips)
            files.push_back({PathInFolder(folder, stem + u"-" + Ascii(chip.tag) + u".bin"), chip.bytes});
        Write(files);

        if (!command_.json)
            out_ << "Split " << Utf8(command_.inputs[0]) << (images.size() > 1 ? " and the images after it" : "")
                 << " into " << SetText(split.set) << ":\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            const ChipFile& chip = split.chips[i];
            const std::size_t block = chip.chip / split.set.lanes, lane = chip.chip % split.set.lanes;
            const std::string crc32 = Crc32Text(chip.bytes);
            json_["written"].push_back({{"path", Utf8(files[i].path)},
                                        {"size", chip.bytes.size()},
                                        {"crc32", crc32},
                                        {"chip", chip.tag},
                                        {"block", block},
                                        {"lane", lane},
                                        {"holds", std::string(split.set.laneNames[lane])}});
            if (!command_.json)
                out_ << "  " << Utf8(files[i].path) << ": " << std::string(split.set.laneNames[lane])
                     << (split.set.blocks > 1 ? " of block " + std::to_string(block) : "")
                     << (images.size() > 1 ? ", " + std::to_string(images.size()) + " banks" : "") << ", "
                     << chip.bytes.size() << " bytes, CRC-32 " << crc32 << '\n';
        }
        return Finish(true);
    }

    int Join() {
        std::vector<Bytes> chips;
        for (const auto& input : command_.inputs) chips.push_back(ReadInput(input));
        const JoinResult joined = JoinChecked({chips.begin(), chips.end()}, command_.anyOrder);
        const bool reordered = !std::is_sorted(joined.order.begin(), joined.order.end());
        json_["order"] = Json::array();
        for (const std::size_t place : joined.order) json_["order"].push_back(Utf8(command_.inputs[place]));
        if (!command_.json && reordered) {
            out_ << "Joined in another order than given:";
            for (const std::size_t place : joined.order) out_ << ' ' << Utf8(command_.inputs[place]);
            out_ << '\n';
        }
        return WriteImage(joined.image, "Joined " + std::to_string(chips.size()) + " chips into ");
    }

    int Repair() {
        const Bytes dump = ReadInput(command_.inputs[0]);
        const RepairResult repaired = RepairDump(dump);
        json_["repair"] = {{"fault", repaired.fault}, {"done", repaired.done}};
        return WriteImage(repaired.image, "Repaired (" + std::string(repaired.fault) + ": " + repaired.done + ") into ");
    }

    int FixCrc() {
        const Bytes image = ReadInput(command_.inputs[0]);
        const Bytes fixed = FixChecksums(image);
        json_["changed"] = fixed != image;
        return WriteImage(fixed, fixed == image ? "The ROM checksums were good already: wrote the same bytes to "
                                                : "Stored the ROM checksums again into ");
    }

    // Writes the one image a command makes and reports on the file written.
    int WriteImage(const Bytes& image, const std::string& saying) {
        const std::u16string& path = *command_.output;
        Write({{path, image}});
        json_["written"].push_back({{"path", Utf8(path)}, {"size", image.size()}, {"crc32", Crc32Text(image)}});

        InspectionState& state = ProgramInspection();
        LoadRomFile(state, path);
        DumpBuffer buffer;
        const DumpReport report = ReportDumpOfFile(path, buffer);
        json_["report"] = LoadedJson(path, state.fields, report);
        if (!command_.json) {
            out_ << saying << Utf8(path) << ": " << image.size() << " bytes, CRC-32 " << Crc32Text(image) << "\n\n";
            MakeReportWriter(ReportFormat::Text, out_)->Loaded(path, state.fields, report, false);
        }
        return Finish(report.problems.empty());
    }

    void Write(const std::vector<OutputFile>& files) {
        std::vector<std::u16string> paths;
        for (const auto& file : files) paths.push_back(file.path);
        RefuseInputsAsOutputs(paths, command_.inputs);
        WriteAllOrNothing(files, command_.force);
    }

    int Finish(bool good) {
        errno = 0;
        if (command_.json) out_ << json_.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        out_.flush();
        // The files are written; a report that cannot be told still fails the run.
        if (!out_)
            throw WriteError("cannot write the output: " +
                             (errno != 0 ? std::generic_category().message(errno) : std::string("the stream failed")));
        return good ? 0 : 1;
    }

    static std::string SetText(const ChipLayout& set) {
        std::string text = "the " + std::string(set.set);
        if (!set.images.empty()) text += " of a " + SizeText(set.imageSize) + " " + std::string(set.images) + " image";
        return text;
    }

    const Command& command_;
    std::ostream& out_;
    Json json_;
};

}  // namespace

std::optional<int> RunWorkbenchCommand(const std::vector<std::u16string>& arguments, std::ostream& out,
                                       std::ostream& err) {
    if (arguments.empty()) return std::nullopt;
    const auto help = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandHelp& row) { return Ascii(row.name) == arguments[0]; });
    if (help == std::end(kCommands)) return std::nullopt;
    try {
        const Command command = Parse(help->name, arguments);
        if (command.help) {
            out << help->usage << kCommonOptions;
            return 0;
        }
        return Workbench(command, out).Run();
    } catch (const UsageError& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n' << help->usage << kCommonOptions;
        return 2;
    } catch (const Refusal& refusal) {
        err << "quenlow-cli " << help->name << ": " << refusal.what() << '\n';
    } catch (const WriteError& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli " << help->name << ": " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return 1;
}

}  // namespace quenlow
