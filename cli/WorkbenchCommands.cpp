#include "cli/WorkbenchCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

#include "cli/RemedyText.h"
#include "cli/ReportFormats.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/dump/WholeInput.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/PathParts.h"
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
    const char* output;  // the line of -o, which each command writes its own way
};

constexpr CommandHelp kCommands[] = {
    {"split",
     "usage: quenlow-cli split IMAGE... [--chips N] [--eprom SIZE] [--swap] [--as-is] [-o FOLDER] [--force] [--json]\n"
     "Splits a ROM image into one file per chip of the set its board holds (two for TOS 1.0x, 1.06, 1.62,\n"
     "2.0x and EmuTOS 192 and 256 KiB, four for a TT, one 16-bit chip for a Falcon or EmuTOS 512 KiB),\n"
     "named after the image and the chip (IMAGE-HI.bin, IMAGE-lane0.bin, IMAGE-block1-LO.bin), in FOLDER\n"
     "or the image's folder. An image the dump report finds a problem with is refused.\n"
     "  --chips N     another set: 6 for a 192 KiB TOS 1.0x or EmuTOS (the first STs' six chips); 4\n"
     "                for a 512 KiB EmuTOS (the TT's lanes); 1, 2 or 4 for an image they divide\n"
     "  --eprom SIZE  pad each file with FF to an EPROM's size: a type of the chips' width (27C010,\n"
     "                27C020 for 8-bit chips; 27C4096 for 16-bit ones) or its size (128K, 1M); an image\n"
     "                whose chips do not fit is refused, and so is a file over 2 MiB (27C160)\n"
     "  --swap        exchange the bytes of each 16-bit word of 16-bit chips, for programmers that read\n"
     "                16-bit EPROMs little-endian\n"
     "  --as-is       split exactly these bytes though the image has a problem, on purpose\n"
     "Several images of one size stack as banks of one EPROM set, the first image lowest.\n",
     "  -o FOLDER     the folder to write the chips' files into, made when missing\n"},
    {"join",
     "usage: quenlow-cli join CHIP... -o IMAGE [--bank N] [--any-order] [--as-is] [--force] [--json]\n"
     "Joins the files read from a board's chips into one image. Give them in board order: HI then LO;\n"
     "lanes 0 to 3; six chips block by block, HI then LO. Chips read from larger EPROMs (the rest blank,\n"
     "or copies), each to its chip whatever EPROM it was read as, and blank fill after the image its\n"
     "header names are trimmed. Too few chips, or a chip whose stored checksum fails, are refused\n"
     "first. Every order is judged:\n"
     "when the catalogue or the checksums confirm another order than the one given, or the order given\n"
     "makes no image and exactly one other does, nothing is written and that order is named;\n"
     "--any-order writes it. When nothing confirms the order of the blocks, the order given is written\n"
     "if no other is better, and the exit status is 3. Each chip's checksum is its own, so chips of two\n"
     "images check out together: an image the catalogue does not know (nor each chip as one image's) is\n"
     "refused, naming what the catalogue knows of each chip.\n"
     "  --bank N      join image N (from 0) of bank files, which split writes for a switch board:\n"
     "                each holds its chip of every image in turn, the first image lowest\n"
     "  --any-order   write the one order confirmed though the chips were given in another\n"
     "  --as-is       write an image the catalogue does not know, your own patched TOS say; the\n"
     "                output says it is unconfirmed, and the exit status is 3\n",
     "  -o IMAGE      the file to write the joined image to\n"},
    {"repair",
     "usage: quenlow-cli repair DUMP -o IMAGE [--force] [--json]\n"
     "Undoes what the dump report finds and can be undone: a byte-swapped dump is swapped back, an\n"
     "over-dump of identical copies keeps the first, an image followed by blank fill is trimmed; each\n"
     "in turn where a file has several. Missing bytes, one chip of a set, copies that differ, other data\n"
     "after the image and bad checksums are refused, with why, and so is a repair whose result still\n"
     "has a problem.\n",
     "  -o IMAGE      the file to write the repaired image to\n"},
    {"fix-crc",
     "usage: quenlow-cli fix-crc IMAGE -o IMAGE [--force] [--json]\n"
     "Stores Atari's ROM checksums again in an image patched on purpose (TOS 2.05, 2.06, the ST Book's,\n"
     "3.0x and 4.0x at their whole size), so that each chip checks good. A good image is written\n"
     "unchanged. Never use it to hide a bad read.\n",
     "  -o IMAGE      the file to write the image with its checksums to\n"},
};

constexpr char kCommonOptions[] =
    "  --force       replace an existing output (never an input, a read-only file, another user's\n"
    "                file or what is not a file: a folder, a device, a FIFO)\n"
    "  --json        print one JSON object: the command, its inputs, the files written and the report\n"
    "                of the result\n"
    "Every file is written to a temporary file beside it and renamed into place, all or nothing.\n"
    "Exit status: 0 when all was written, 1 when the command refused or a write failed (nothing is\n"
    "written then), 2 for a wrong command line, 3 when join wrote an image nothing confirms (the\n"
    "order of its blocks, or an image the catalogue does not know, joined as it is), 4 when the files\n"
    "were written and kept but the output refused their report (standard error names them).\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    std::string name;
    std::vector<std::u16string> inputs;
    std::optional<std::u16string> output;
    SplitOptions split;
    JoinOptions join;
    std::optional<std::size_t> bank;  // join: the bank of bank files whose image to join
    bool force = false, json = false, help = false;
};

// The exit statuses of a command.
enum ExitStatus {
    kWritten = 0,
    kRefused = 1,
    kWrongCommandLine = 2,
    kUnconfirmed = 3,
    kUnreported = kWrittenUnreported
};

// Whether `option` belongs to `command`.
bool Takes(const std::string& command, std::u16string_view option) {
    if (option == u"--force" || option == u"--json" || option == u"-o" || option == u"--help") return true;
    if (command == "split")
        return option == u"--chips" || option == u"--eprom" || option == u"--swap" || option == u"--as-is";
    return command == "join" && (option == u"--any-order" || option == u"--as-is" || option == u"--bank");
}

Command Parse(const std::string& name, const std::vector<std::u16string>& arguments) {
    Command command{name, {}, {}, {}, {}, {}, false, false, false};
    bool optionsEnded = false;
    std::vector<std::u16string> given;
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
        if (!Takes(name, argument)) throw UsageError(name + " takes no option " + ShownName(argument));
        // A second value would silently win over the first: which was meant, nothing tells.
        if (std::find(given.begin(), given.end(), argument) != given.end())
            throw UsageError(ShownName(argument) + " is given twice: give it once");
        given.push_back(argument);
        const auto value = [&]() -> const std::u16string& {
            if (i + 1 >= arguments.size()) throw UsageError(ShownName(argument) + " needs a value");
            // An empty path names no file: the shell passed "" for a name.
            if (arguments[i + 1].empty()) throw UsageError(ShownName(argument) + " needs a value, and \"\" is none");
            return arguments[++i];
        };
        if (argument == u"--force") command.force = true;
        if (argument == u"--json") command.json = true;
        if (argument == u"--help") command.help = true;
        if (argument == u"--any-order") command.join.anyOrder = true;
        if (argument == u"--swap") command.split.swapWords = true;
        if (argument == u"--as-is") command.split.asIs = command.join.asIs = true;
        if (argument == u"-o") command.output = value();
        if (argument == u"--chips") {
            const std::string chips = Utf8(value());
            if (chips != "1" && chips != "2" && chips != "4" && chips != "6")
                throw UsageError("--chips takes 1, 2, 4 or 6, not " + chips);
            command.split.chips = static_cast<std::size_t>(chips[0] - '0');
        }
        if (argument == u"--bank") {
            const std::string bank = Utf8(value());
            if (bank.empty() || bank.size() > 3 || !std::all_of(bank.begin(), bank.end(), [](char c) { return c >= '0' && c <= '9'; }))
                throw UsageError("--bank takes a bank's number, counted from 0, not " + bank);
            command.bank = std::stoul(bank);
        }
        if (argument == u"--eprom") {
            const std::string eprom = Utf8(value());
            command.split.eprom = EpromNamed(eprom);
            if (!command.split.eprom)
                throw UsageError("--eprom: no EPROM type or size " + eprom + ": give " + EpromsNamed());
        }
    }
    if (command.help) return command;
    if (command.inputs.empty()) throw UsageError(name + " needs " + (name == "join" ? "the chips' files" : "a file"));
    if (name != "split" && !command.output) throw UsageError(name + " needs -o and the file to write");
    if ((name == "repair" || name == "fix-crc") && command.inputs.size() > 1)
        throw UsageError(name + " takes one file, not " + std::to_string(command.inputs.size()));
    if (name != "split" && IsFolder(*command.output))
        throw UsageError("-o " + ShownName(*command.output) + " is a folder: " + name + " writes one file; name it");
    if (name == "split" && command.output) {
        const Target target = TargetAt(*command.output);
        if (target != Target::Missing && target != Target::Folder)
            throw UsageError("-o " + ShownName(*command.output) + " is " + WhatIs(target) +
                             ": split writes its chips' files into a folder, made when missing");
    }
    return command;
}

// What one command did, found once and shown as text or as JSON from it.
struct Outcome {
    int status = kWritten;
    std::vector<std::u16string> written;  // the files in place, in the order written
    // split: the set, with its chips in the order of `written`
    std::optional<SplitResult> split;
    std::size_t banks = 0;
    // join, repair and fix-crc: the one image written, and what was done
    Bytes image;
    std::string saying;  // before the file's name: "Repaired (...) into "
    std::optional<JoinResult> join;
    std::vector<RepairStep> repair;
    std::optional<bool> changed;  // fix-crc: whether the checksums were stored again
    DetailsFields fields;         // the file written, as the load reads it back
    DumpReport report;            // and as the dump report does
};

// The files joined, by their paths, in board order.
std::vector<std::string> ChipNames(const Command& command, const JoinResult& joined) {
    std::vector<std::string> names;
    for (const std::size_t place : joined.order) names.push_back(Utf8(command.inputs[place]));
    return names;
}

Json OutcomeJson(const Command& command, const Outcome& outcome) {
    Json json{{"command", command.name}, {"inputs", Json::array()}, {"written", Json::array()}};
    for (const auto& input : command.inputs) json["inputs"].push_back(Utf8(input));
    if (outcome.split) {
        const SplitResult& split = *outcome.split;
        for (std::size_t i = 0; i < split.chips.size(); ++i) {
            const ChipFile& chip = split.chips[i];
            const ChipPlace place = PlaceOf(split.set, chip.chip);
            Json written;
            SetName(written, "path", outcome.written[i]);
            written.update(Json{{"size", chip.bytes.size()}, {"crc32", Crc32Text(chip.bytes)}});
            SetChip(written, place);
            written["holds"] = std::string(split.set.laneNames[place.lane]);
            json["written"].push_back(std::move(written));
        }
        json["as_is"] = split.problems;
        return json;
    }
    const std::u16string& path = outcome.written.front();
    Json written;
    SetName(written, "path", path);
    written.update(Json{{"size", outcome.image.size()}, {"crc32", Crc32Text(outcome.image)}});
    json["written"].push_back(std::move(written));
    if (command.bank) json["bank"] = *command.bank;
    if (const auto& joined = outcome.join) {
        json["order"] = ChipNames(command, *joined);
        json["order_check"] = kJoinOrderNames[joined->sureness];
        json["image_check"] = joined->doubt ? kJoinDoubtNames[*joined->doubt] : "known";
    }
    if (command.name == "repair") {
        json["repair"] = Json::array();
        for (const auto& step : outcome.repair) json["repair"].push_back({{"fault", NameOf(step.fault)}, {"done", step.done}});
    }
    if (outcome.changed) json["changed"] = *outcome.changed;
    json["report"] = LoadedJson(path, outcome.fields, outcome.report);
    return json;
}

void WriteOutcomeText(const Command& command, const Outcome& outcome, TextOutput& out) {
    if (outcome.split) {
        const SplitResult& split = *outcome.split;
        if (!split.problems.empty()) {
            out << "Split as it is (--as-is), though the dump report finds a problem:\n";
            for (const auto& problem : split.problems) out << "  " << problem << '\n';
        }
        out << "Split " << ShownName(command.inputs[0]) << (outcome.banks > 1 ? " and the images after it" : "")
            << " into " << SetText(split.set) << ":\n";
        for (std::size_t i = 0; i < split.chips.size(); ++i) {
            const ChipFile& chip = split.chips[i];
            const ChipPlace place = PlaceOf(split.set, chip.chip);
            out << "  " << ShownName(outcome.written[i]) << ": " << std::string(split.set.laneNames[place.lane])
                << (place.ofSeveralBlocks ? " of block " + std::to_string(place.block) : "")
                << (outcome.banks > 1 ? ", " + std::to_string(outcome.banks) + " banks" : "") << ", "
                << Counted(chip.bytes.size(), "byte", "bytes") << ", CRC-32 " << Crc32Text(chip.bytes) << '\n';
        }
        return;
    }
    const std::u16string& path = outcome.written.front();
    const auto& joined = outcome.join;
    if (joined && !std::is_sorted(joined->order.begin(), joined->order.end())) {
        out << "Joined in another order than given:";
        for (const std::size_t place : joined->order) out << ' ' << ShownName(command.inputs[place]);
        out << '\n';
    }
    out << outcome.saying << ShownName(path) << ": " << Counted(outcome.image.size(), "byte", "bytes") << ", CRC-32 "
        << Crc32Text(outcome.image) << "\n\n";
    MakeReportWriter(ReportFormat::Text, out)->Loaded(path, outcome.fields, outcome.report, false);
    if (outcome.status != kUnconfirmed) return;
    if (joined->doubt)
        out << "\nJoined as they are (--as-is), unconfirmed: " << DoubtText(*joined, ChipNames(command, *joined)) << '\n';
    if (joined->sureness == JoinOrder::Unconfirmed)
        out << "\nNothing confirms the order of the blocks: " << Counted(joined->otherOrders, "other order gives", "other orders give")
            << " an image as plausible, and neither the catalogue nor the image's checksums tell them apart.\n";
    out << "Check the image on the machine before you burn or keep it.\n";
}

// Runs one command: what it writes, then what it prints.
class Workbench {
public:
    Workbench(const Catalogue& catalogue, const Command& command, TextOutput& out, TextOutput& err)
        : catalogue_(catalogue), command_(command), out_(out), err_(err) {}

    int Run() {
        if (command_.name == "split") return Finish(Split());
        // Before any work: the one file these commands write is never an input.
        RefuseInputsAsOutputs({*command_.output}, command_.inputs);
        if (command_.name == "join") return Finish(Join());
        if (command_.name == "repair") return Finish(Repair());
        return Finish(FixCrc());
    }

private:
    Outcome Split() {
        std::vector<Bytes> images;
        for (const auto& input : command_.inputs) images.push_back(ReadWholeInput(input));
        Outcome outcome;
        outcome.split = SplitImages(catalogue_, {images.begin(), images.end()}, command_.split);
        outcome.banks = images.size();
        // The image's own folder as the user gave it: a bare name's chips are bare names too.
        const std::u16string folder = command_.output.value_or(FolderPart(command_.inputs[0]));
        const std::vector<std::u16string> paths = ChipFilePaths(command_.inputs, folder, *outcome.split);
        std::vector<OutputFile> files;
        for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], outcome.split->chips[i].bytes});
        Write(files, outcome, command_.output.value_or(u""));
        return outcome;
    }

    Outcome Join() {
        std::vector<Bytes> chips;
        for (const auto& input : command_.inputs) chips.push_back(ReadWholeInput(input));
        Outcome outcome;
        outcome.join = JoinChecked(catalogue_, BankJoined({chips.begin(), chips.end()}), command_.join);
        outcome.saying =
            "Joined " + Counted(chips.size(), "chip", "chips") +
            (command_.bank ? " (bank " + std::to_string(*command_.bank) + " of each file)" : std::string()) + " into ";
        WriteImage(outcome.join->image, outcome);
        if (outcome.join->sureness == JoinOrder::Unconfirmed || outcome.join->doubt) outcome.status = kUnconfirmed;
        return outcome;
    }

    // The chips to join: the files given, or with --bank that bank of each
    // bank file. Bank files are joined one image at a time: each holds a
    // chip of every image of a switch board.
    ChipSpans BankJoined(const ChipSpans& files) {
        const auto images = BankedImages(files);
        const Remedy oneBank{RemedyKind::JoinOneBank, images.size()};
        if (!command_.bank) {
            if (images.empty()) return files;
            throw Refusal("The files are bank files: each holds its chip of " + std::to_string(images.size()) +
                              " images in turn, as split writes them for a switch board.",
                          oneBank);
        }
        if (images.empty())
            throw Refusal("The files are no bank files (the chips of several images in turn, as split writes them for "
                          "a switch board)",
                          {RemedyKind::JoinWithoutBank});
        if (*command_.bank >= images.size())
            throw Refusal("The files hold " + std::to_string(images.size()) + " banks.", oneBank);
        return images[*command_.bank];
    }

    Outcome Repair() {
        const Bytes dump = ReadWholeInput(command_.inputs[0]);
        RepairResult repaired = RepairDump(catalogue_, dump);
        Outcome outcome;
        std::string done;
        for (const auto& step : repaired.steps)
            done += (done.empty() ? "" : ", then ") + std::string(NameOf(step.fault)) + ": " + step.done;
        outcome.saying = "Repaired (" + done + ") into ";
        outcome.repair = std::move(repaired.steps);
        WriteImage(repaired.image, outcome);
        return outcome;
    }

    Outcome FixCrc() {
        const Bytes image = ReadWholeInput(command_.inputs[0]);
        Outcome outcome;
        const Bytes fixed = FixChecksums(image);
        outcome.changed = fixed != image;
        outcome.saying = *outcome.changed ? "Stored the ROM checksums again into "
                                          : "The ROM checksums were good already: wrote the same bytes to ";
        WriteImage(fixed, outcome);
        return outcome;
    }

    // Writes the one image a command makes, checked by the dump report
    // before, and reads the file written as the report does.
    void WriteImage(const Bytes& image, Outcome& outcome) {
        const DumpReport before = ReportDump(catalogue_, image, true);
        if (!before.problems.empty())
            throw Refusal("The result would have a problem, and nothing was written: " +
                          std::string(NameOf(before.problems.front().code)) + ": " + before.problems.front().text);
        const std::u16string& path = *command_.output;
        Write({{path, image}}, outcome);
        outcome.image = image;
        InspectionState& state = ProgramInspection();
        LoadRomFile(state, path, FileSharing::Readers);
        outcome.fields = state.fields;
        DumpBuffer buffer;
        outcome.report = ReportDumpOfFile(catalogue_, path, buffer);
    }

    // Writes `files` into `folder`, made for them when it is missing, never
    // over an input, and reads each back.
    void Write(const std::vector<OutputFile>& files, Outcome& outcome, const std::u16string& folder = {}) {
        WriteConfirmed(files, {command_.force, folder, command_.inputs});
        for (const auto& file : files) outcome.written.push_back(file.path);
    }

    // Prints the outcome as text or JSON and ends the run with its status;
    // when the output refused it, the files written are kept and named on
    // standard error, with a status of their own.
    int Finish(const Outcome& outcome) {
        errno = 0;
        if (command_.json)
            out_ << OutcomeJson(command_, outcome).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        else
            WriteOutcomeText(command_, outcome, out_);
        if (out_.Flush()) return outcome.status;
        const OutputFailure failure(errno);
        err_ << "quenlow-cli " << command_.name << ": " << WrittenUnreported(outcome.written, failure)
             << (outcome.status == kUnconfirmed ? "; nothing confirms the image: check it on the machine before you burn "
                                                  "or keep it"
                                                : "")
             << '\n';
        return kUnreported;
    }

    const Catalogue& catalogue_;
    const Command& command_;
    TextOutput& out_;
    TextOutput& err_;
};

}  // namespace

std::optional<int> RunWorkbenchCommand(const Catalogue& catalogue, const std::vector<std::u16string>& arguments,
                                       TextOutput& out, TextOutput& err) {
    if (arguments.empty()) return std::nullopt;
    const auto help = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandHelp& row) { return Ascii(row.name) == arguments[0]; });
    if (help == std::end(kCommands)) return std::nullopt;
    try {
        const Command command = Parse(help->name, arguments);
        if (command.help) {
            WriteLast(out, std::string(help->usage) + help->output + kCommonOptions);
            return 0;
        }
        return Workbench(catalogue, command, out, err).Run();
    } catch (const UsageError& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n' << help->usage << help->output << kCommonOptions;
        return 2;
    } catch (const ErrorWithRemedy& error) {
        // A refusal or a failed write.
        err << "quenlow-cli " << help->name << ": " << RemediedText(error) << '\n';
    } catch (const UnreadableInput& refusal) {
        err << "quenlow-cli " << help->name << ": " << refusal.what() << '\n';
    } catch (const OutputFailure& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli " << help->name << ": " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return 1;
}

}  // namespace quenlow
