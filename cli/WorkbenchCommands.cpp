#include "cli/WorkbenchCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

#include "cli/ReportFormats.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/ReadFailure.h"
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

// A whole input file: more than any image is refused unread.
Bytes ReadInput(const std::u16string& path) {
    if (IsFolder(path)) throw Refusal(ShownName(path) + " is a folder, not a file.");
    if (!IsRegularFile(path) && TroubleWith(path) == PathTrouble::Missing)
        throw Refusal(ShownName(path) + ": " + kNoSuchFile);
    // As the load does: a pipe or a device is read without waiting, and
    // would come cut short.
    if (IsNoFile(path))
        throw Refusal(ShownName(path) + " is no regular file (a pipe or a device): save the image to a file first.");
    Bytes bytes(kDumpReadLimit + 1);
    try {
        bytes.resize(ReadHead(path, bytes, FileSharing::Readers));
    } catch (const InspectError& error) {
        throw Refusal(ShownName(path) + ": " + ReadFailureText(path, error));
    }
    if (bytes.size() > kDumpReadLimit)
        throw Refusal(ShownName(path) + " is larger than " + SizeText(kDumpReadLimit) + ", more than any TOS ROM image.");
    return bytes;
}

void RefuseInputsAsOutputs(const std::vector<std::u16string>& outputs, const std::vector<std::u16string>& inputs) {
    for (const auto& output : outputs)
        for (const auto& input : inputs)
            if (output == input || SameFile(output, input))
                throw Refusal(ShownName(output) + " is one of the inputs: an input is never written over, not even with "
                                             "--force. Choose another name.");
}

// Runs one command: what it writes and what it prints.
class Workbench {
public:
    Workbench(const Command& command, TextOutput& out, TextOutput& err) : command_(command), out_(out), err_(err) {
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
        // The image's own folder as the user gave it: a bare name's chips are bare names too.
        const std::u16string folder = command_.output.value_or(FolderPart(command_.inputs[0]));
        std::vector<OutputFile> files;
        for (const auto& chip : split.chips)
            files.push_back({PathInFolder(folder, stem + u"-" + Ascii(chip.tag) + u".bin"), chip.bytes});
        Write(files, command_.output.value_or(u""));

        json_["as_is"] = Json::array();
        for (const auto& problem : split.problems) json_["as_is"].push_back(problem);
        if (!command_.json) {
            if (!split.problems.empty()) {
                out_ << "Split as it is (--as-is), though the dump report finds a problem:\n";
                for (const auto& problem : split.problems) out_ << "  " << problem << '\n';
            }
            out_ << "Split " << ShownName(command_.inputs[0]) << (images.size() > 1 ? " and the images after it" : "")
                 << " into " << SetText(split.set) << ":\n";
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const ChipFile& chip = split.chips[i];
            const ChipPlace place = PlaceOf(split.set, chip.chip);
            const std::string crc32 = Crc32Text(chip.bytes);
            Json written;
            SetName(written, "path", files[i].path);
            written.update(Json{{"size", chip.bytes.size()}, {"crc32", crc32}});
            SetChip(written, place);
            written["holds"] = std::string(split.set.laneNames[place.lane]);
            json_["written"].push_back(std::move(written));
            if (!command_.json)
                out_ << "  " << ShownName(files[i].path) << ": " << std::string(split.set.laneNames[place.lane])
                     << (place.ofSeveralBlocks ? " of block " + std::to_string(place.block) : "")
                     << (images.size() > 1 ? ", " + std::to_string(images.size()) + " banks" : "") << ", "
                     << Counted(chip.bytes.size(), "byte", "bytes") << ", CRC-32 " << crc32 << '\n';
        }
        return Finish(kWritten);
    }

    int Join() {
        std::vector<Bytes> chips;
        for (const auto& input : command_.inputs) chips.push_back(ReadInput(input));
        const JoinResult joined = JoinGiven(BankJoined({chips.begin(), chips.end()}));
        const bool reordered = !std::is_sorted(joined.order.begin(), joined.order.end());
        json_["order"] = Json::array();
        for (const std::size_t place : joined.order) json_["order"].push_back(Utf8(command_.inputs[place]));
        json_["order_check"] = kJoinOrderNames[joined.sureness];
        json_["image_check"] = joined.doubt ? kJoinDoubtNames[*joined.doubt] : "known";
        const std::string saying =
            "Joined " + Counted(chips.size(), "chip", "chips") +
            (command_.bank ? " (bank " + std::to_string(*command_.bank) + " of each file)" : std::string()) + " into ";
        if (joined.sureness != JoinOrder::Unconfirmed && !joined.doubt)
            return Finish(WriteImage(joined.image, saying, reordered ? &joined : nullptr));
        WriteImage(joined.image, saying, reordered ? &joined : nullptr);
        if (!command_.json && joined.doubt)
            out_ << "\nJoined as they are (--as-is), unconfirmed: " << DoubtText(joined, ChipNames(joined)) << '\n';
        if (!command_.json && joined.sureness == JoinOrder::Unconfirmed)
            out_ << "\nNothing confirms the order of the blocks: " << Counted(joined.otherOrders, "other order gives", "other orders give")
                 << " an image as plausible, and neither the catalogue nor the image's checksums tell them apart.\n";
        if (!command_.json) out_ << "Check the image on the machine before you burn or keep it.\n";
        return Finish(kUnconfirmed);
    }

    // The chips to join: the files given, or with --bank that bank of each
    // bank file. Bank files are joined one image at a time: each holds a
    // chip of every image of a switch board.
    ChipSpans BankJoined(const ChipSpans& files) {
        const auto images = BankedImages(files);
        const std::string banks = images.empty() ? "" : "--bank 0 to --bank " + std::to_string(images.size() - 1);
        if (!command_.bank) {
            if (images.empty()) return files;
            throw Refusal("The files are bank files: each holds its chip of " + std::to_string(images.size()) +
                          " images in turn, as split writes them for a switch board. Join one image at a time, with " +
                          banks + ".");
        }
        if (images.empty())
            throw Refusal("The files are no bank files (the chips of several images in turn, as split writes them for "
                          "a switch board): join them without --bank.");
        if (*command_.bank >= images.size())
            throw Refusal("The files hold " + std::to_string(images.size()) + " banks: give " + banks + ".");
        json_["bank"] = *command_.bank;
        return images[*command_.bank];
    }

    // The join of `chips`; a refusal for want of confirmation says how to
    // join them as they are.
    JoinResult JoinGiven(const ChipSpans& chips) {
        try {
            return JoinChecked(chips, command_.join);
        } catch (const UnconfirmedJoin& refusal) {
            throw Refusal(std::string(refusal.what()) +
                          " If you know they are one image's (your own patched TOS, say), add --as-is to join them as they are.");
        }
    }

    // The files joined, by their paths, in board order.
    std::vector<std::string> ChipNames(const JoinResult& joined) const {
        std::vector<std::string> names;
        for (const std::size_t place : joined.order) names.push_back(Utf8(command_.inputs[place]));
        return names;
    }

    int Repair() {
        const Bytes dump = ReadInput(command_.inputs[0]);
        const RepairResult repaired = RepairDump(dump);
        json_["repair"] = Json::array();
        std::string done;
        for (const auto& step : repaired.steps) {
            json_["repair"].push_back({{"fault", NameOf(step.fault)}, {"done", step.done}});
            done += (done.empty() ? "" : ", then ") + std::string(NameOf(step.fault)) + ": " + step.done;
        }
        return Finish(WriteImage(repaired.image, "Repaired (" + done + ") into ", nullptr));
    }

    int FixCrc() {
        const Bytes image = ReadInput(command_.inputs[0]);
        const Bytes fixed = FixChecksums(image);
        json_["changed"] = fixed != image;
        return Finish(WriteImage(fixed, fixed == image ? "The ROM checksums were good already: wrote the same bytes to "
                                                       : "Stored the ROM checksums again into ",
                                 nullptr));
    }

    // Writes the one image a command makes, checked by the dump report
    // before, and reports on the file written; `reordered`: a join in
    // another order than given.
    int WriteImage(const Bytes& image, const std::string& saying, const JoinResult* reordered) {
        const DumpReport before = ReportDump(image, true);
        if (!before.problems.empty())
            throw Refusal("The result would have a problem, and nothing was written: " +
                          std::string(NameOf(before.problems.front().code)) + ": " + before.problems.front().text);
        const std::u16string& path = *command_.output;
        Write({{path, image}});
        if (!command_.json && reordered) {
            out_ << "Joined in another order than given:";
            for (const std::size_t place : reordered->order) out_ << ' ' << ShownName(command_.inputs[place]);
            out_ << '\n';
        }
        Json written;
        SetName(written, "path", path);
        written.update(Json{{"size", image.size()}, {"crc32", Crc32Text(image)}});
        json_["written"].push_back(std::move(written));

        InspectionState& state = ProgramInspection();
        LoadRomFile(state, path, FileSharing::Readers);
        DumpBuffer buffer;
        const DumpReport report = ReportDumpOfFile(path, buffer);
        json_["report"] = LoadedJson(path, state.fields, report);
        if (!command_.json) {
            out_ << saying << ShownName(path) << ": " << Counted(image.size(), "byte", "bytes") << ", CRC-32 "
                 << Crc32Text(image) << "\n\n";
            MakeReportWriter(ReportFormat::Text, out_)->Loaded(path, state.fields, report, false);
        }
        // Read back, the file must say what the bytes said before the write.
        if (!report.problems.empty() || !report.hashes || report.hashes->sha1 != before.hashes->sha1)
            throw WriteError("the file written, " + ShownName(path) + ", does not read back as written: check the disk");
        return kWritten;
    }

    // Writes `files` into `folder`, made for them when it is missing.
    void Write(const std::vector<OutputFile>& files, const std::u16string& folder = {}) {
        std::vector<std::u16string> paths;
        for (const auto& file : files) paths.push_back(file.path);
        RefuseInputsAsOutputs(paths, command_.inputs);
        WriteAllOrNothing(files, command_.force, folder);
        written_.insert(written_.end(), paths.begin(), paths.end());
    }

    // Prints the JSON object, if asked for, and ends the run with `status`;
    // when the output refused the report, the files written are kept and
    // named on standard error, with a status of their own.
    int Finish(int status) {
        errno = 0;
        if (command_.json) out_ << json_.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        if (out_.Flush()) return status;
        const OutputFailure failure(errno);
        err_ << "quenlow-cli " << command_.name << ": " << WrittenUnreported(written_, failure)
             << (status == kUnconfirmed ? "; nothing confirms the image: check it on the machine before you burn "
                                          "or keep it"
                                        : "")
             << '\n';
        return kUnreported;
    }

    const Command& command_;
    TextOutput& out_;
    TextOutput& err_;
    Json json_;
    std::vector<std::u16string> written_;  // the files in place, in the order written
};

}  // namespace

std::optional<int> RunWorkbenchCommand(const std::vector<std::u16string>& arguments, TextOutput& out,
                                       TextOutput& err) {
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
        return Workbench(command, out, err).Run();
    } catch (const UsageError& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n' << help->usage << help->output << kCommonOptions;
        return 2;
    } catch (const Refusal& refusal) {
        err << "quenlow-cli " << help->name << ": " << refusal.what() << '\n';
    } catch (const WriteError& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n';
    } catch (const OutputFailure& error) {
        err << "quenlow-cli " << help->name << ": " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli " << help->name << ": " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return 1;
}

}  // namespace quenlow
