#include "cli/WorkbenchCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

#include "cli/CommandLine.h"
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

Command Parse(const std::string& name, const ParsedLine& parsed) {
    Command command{name, parsed.operands, parsed.Value(OptionId::Output), {}, {}, {}, parsed.Has(OptionId::Force),
                    parsed.Has(OptionId::Json), parsed.help};
    command.join.anyOrder = parsed.Has(OptionId::AnyOrder);
    command.split.swapWords = parsed.Has(OptionId::Swap);
    command.split.asIs = command.join.asIs = parsed.Has(OptionId::AsIs);
    // The table checked the values.
    if (const auto chips = parsed.Value(OptionId::Chips)) command.split.chips = static_cast<std::size_t>((*chips)[0] - u'0');
    if (const auto bank = parsed.Value(OptionId::Bank)) command.bank = std::stoul(Utf8(*bank));
    if (const auto eprom = parsed.Value(OptionId::Eprom)) command.split.eprom = EpromNamed(Utf8(*eprom));
    if (command.help) return command;
    if (command.inputs.empty()) throw UsageError(name + " needs " + (name == "join" ? "the chips' files" : "a file"));
    if (name != "split" && !command.output) throw UsageError(name + " needs " + std::string(OptionName(OptionId::Output)) + " and the file to write");
    if ((name == "repair" || name == "fix-crc") && command.inputs.size() > 1)
        throw UsageError(name + " takes one file, not " + std::to_string(command.inputs.size()));
    if (name != "split" && IsFolder(*command.output))
        throw UsageError(std::string(OptionName(OptionId::Output)) + " " + ShownName(*command.output) + " is a folder: " + name + " writes one file; name it");
    if (name == "split" && command.output) {
        const Target target = TargetAt(*command.output);
        if (target != Target::Missing && target != Target::Folder)
            throw UsageError(std::string(OptionName(OptionId::Output)) + " " + ShownName(*command.output) + " is " + WhatIs(target) +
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

std::string Crc32Text(std::span<const std::uint8_t> bytes) { return HexDigits(Crc32(bytes), 8, "0123456789abcdef"); }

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
            const std::size_t block = chip.chip / split.set.lanes, lane = chip.chip % split.set.lanes;
            const std::string crc32 = Crc32Text(chip.bytes);
            Json written;
            SetName(written, "path", files[i].path);
            written.update(Json{{"size", chip.bytes.size()},
                                 {"crc32", crc32},
                                 {"chip", chip.tag},
                                 {"block", block},
                                 {"lane", lane},
                                 {"holds", std::string(split.set.laneNames[lane])}});
            json_["written"].push_back(std::move(written));
            if (!command_.json)
                out_ << "  " << ShownName(files[i].path) << ": " << std::string(split.set.laneNames[lane])
                     << (split.set.blocks > 1 ? " of block " + std::to_string(block) : "")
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
        json_["order_check"] = OrderCheckName(joined.sureness);
        json_["image_check"] = !joined.doubt ? "known" : *joined.doubt == JoinDoubt::MixedImages ? "mixed" : "unknown";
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

    static const char* OrderCheckName(JoinOrder sureness) {
        switch (sureness) {
        case JoinOrder::Confirmed: return "confirmed";
        case JoinOrder::Checksums: return "checksums";
        case JoinOrder::HeaderOnly: return "header";
        case JoinOrder::Unconfirmed: break;
        }
        return "unconfirmed";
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
    const std::optional<CommandId> id = CommandNamed(arguments[0]);
    if (!id || (id != CommandId::Split && id != CommandId::Join && id != CommandId::Repair && id != CommandId::FixCrc))
        return std::nullopt;
    const std::string name = Utf8(arguments[0]);
    try {
        const Command command = Parse(name, ParseCommandLine(*id, std::span(arguments).subspan(1)));
        if (command.help) {
            WriteLast(out, HelpText(*id));
            return 0;
        }
        return Workbench(command, out, err).Run();
    } catch (const UsageError& error) {
        return TellUsageError(*id, error.what(), err);
    } catch (const Refusal& refusal) {
        err << "quenlow-cli " << name << ": " << refusal.what() << '\n';
    } catch (const WriteError& error) {
        err << "quenlow-cli " << name << ": " << error.what() << '\n';
    } catch (const OutputFailure& error) {
        err << "quenlow-cli " << name << ": " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli " << name << ": " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return 1;
}

}  // namespace quenlow
