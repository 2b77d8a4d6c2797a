#include "cli/WorkbenchCommands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

#include "cli/CommandLine.h"
#include "cli/RemedyText.h"
#include "cli/ReportFormats.h"
#include "inspect/collection/ArchiveKind.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/DumpTables.h"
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
#include "inspect/workbench/SetImage.h"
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
    ImageSettings settings;           // set: what to set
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
    Command command{name, parsed.operands, parsed.Value(OptionId::Output), {}, {}, {}, {}, parsed.Has(OptionId::Force),
                    parsed.Has(OptionId::Json), parsed.help};
    command.join.anyOrder = parsed.Has(OptionId::AnyOrder);
    command.split.swapWords = parsed.Has(OptionId::Swap);
    command.split.asIs = command.join.asIs = parsed.Has(OptionId::AsIs);
    // The table checked the values.
    if (const auto chips = parsed.Value(OptionId::Chips)) command.split.chips = static_cast<std::size_t>((*chips)[0] - u'0');
    if (const auto bank = parsed.Value(OptionId::Bank)) command.bank = std::stoul(Utf8(*bank));
    if (const auto eprom = parsed.Value(OptionId::Eprom)) command.split.eprom = EpromNamed(Utf8(*eprom));
    if (const auto video = parsed.Value(OptionId::Video)) command.settings.video = *video == u"pal" ? Video::Pal : Video::Ntsc;
    if (const auto country = parsed.Value(OptionId::Country)) command.settings.country = CountryNamed(Utf8(*country));
    if (const auto delay = parsed.Value(OptionId::BootDelay)) command.settings.bootDelay = std::stoi(Utf8(*delay));
    if (command.help) return command;
    if (command.inputs.empty()) throw UsageError(name + " needs " + (name == "join" ? "the chips' files" : "a file"));
    if (name != "split" && !command.output) throw UsageError(name + " needs " + std::string(OptionName(OptionId::Output)) + " and the file to write");
    if ((name == "repair" || name == "fix-crc" || name == "set") && command.inputs.size() > 1)
        throw UsageError(name + " takes one file, not " + std::to_string(command.inputs.size()));
    if (name == "set" && !command.settings.video && !command.settings.country && !command.settings.bootDelay)
        throw UsageError("set needs what to set: " + std::string(OptionName(OptionId::Video)) + ", " +
                         std::string(OptionName(OptionId::Country)) + " or " + std::string(OptionName(OptionId::BootDelay)));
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
    std::optional<SetResult> set;
    DetailsFields fields;         // the file written, as the load reads it back
    DumpReport report;            // and as the dump report does
};

// The files joined, by their paths, in board order.
std::vector<std::string> ChipNames(const Command& command, const JoinResult& joined) {
    std::vector<std::string> names;
    for (const std::size_t place : joined.order) names.push_back(Utf8(command.inputs[place]));
    return names;
}

// The fields set, each with what it was and what it is now.
Json SetFieldsJson(const SetResult& set) {
    Json fields = Json::object();
    if (set.after.video)
        fields["video"] = {{"before", set.before.video ? Json(kVideoNames[*set.before.video]) : Json()},
                           {"after", kVideoNames[*set.after.video]}};
    if (set.after.country) fields["country"] = {{"before", *set.before.country}, {"after", *set.after.country}};
    if (set.after.bootDelay) fields["boot_delay"] = {{"before", *set.before.bootDelay}, {"after", *set.after.bootDelay}};
    return fields;
}

// "video NTSC to PAL, country 127 (all) to 3 (UK)": what set did, field by field.
std::string SetFieldsText(const SetResult& set) {
    const auto country = [](int code) {
        const auto name = CountryOfCode(code);
        return std::to_string(code) + (name ? " (" + std::string(*name) + ")" : "");
    };
    const auto seconds = [](int delay) { return delay == 0 ? std::string("none") : Counted(delay, "second", "seconds"); };
    std::vector<std::string> parts;
    // A field left as it was is said to be so, never "none to none".
    const auto part = [&](const std::string& field, const std::string& before, const std::string& after) {
        parts.push_back(field + " " + (before == after ? after + " as it was" : before + " to " + after));
    };
    if (set.after.video)
        part("video", set.before.video ? std::string(kVideoNames[*set.before.video]) : "none",
             std::string(kVideoNames[*set.after.video]));
    if (set.after.country) part("country", country(*set.before.country), country(*set.after.country));
    if (set.after.bootDelay) part("boot delay", seconds(*set.before.bootDelay), seconds(*set.after.bootDelay));
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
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
    if (const auto& set = outcome.set) {
        json["set"] = SetFieldsJson(*set);
        json["checksums_stored"] = set->checksumsStored;
        json["changed"] = Json::array();
        for (const ChangedByte& byte : set->changed)
            json["changed"].push_back({{"offset", byte.offset}, {"before", byte.before}, {"after", byte.after}});
    }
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
        << Crc32Text(outcome.image) << '\n';
    if (outcome.set && !outcome.set->changed.empty()) {
        out << "Bytes changed:";
        for (const ChangedByte& byte : outcome.set->changed)
            out << " 0x" << HexDigits(byte.offset, 2) << ' ' << HexDigits(byte.before, 2) << "->" << HexDigits(byte.after, 2);
        out << '\n';
    }
    out << '\n';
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
        if (command_.name == "set") return Finish(Set());
        return Finish(FixCrc());
    }

private:
    // An input's bytes, whole. An archive holds images rather than being
    // one: the report reads it as a folder, the workbench takes the file.
    static Bytes Input(const std::u16string& path) {
        Bytes bytes = ReadWholeInput(path);
        if (const ArchiveKind kind = ArchiveKindOf(bytes); kind != ArchiveKind::None)
            throw Refusal(ShownName(path) + " is a " + Utf8(ArchiveKindName(kind)) +
                          " archive, which is no image: unpack it and give the file inside (the report on the archive "
                          "names the images it holds).");
        return bytes;
    }

    Outcome Split() {
        std::vector<Bytes> images;
        for (const auto& input : command_.inputs) images.push_back(Input(input));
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
        for (const auto& input : command_.inputs) chips.push_back(Input(input));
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
        const Bytes dump = Input(command_.inputs[0]);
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
        const Bytes image = Input(command_.inputs[0]);
        Outcome outcome;
        const Bytes fixed = FixChecksums(image);
        outcome.changed = fixed != image;
        outcome.saying = *outcome.changed ? "Stored the ROM checksums again into "
                                          : "The ROM checksums were good already: wrote the same bytes to ";
        WriteImage(fixed, outcome);
        return outcome;
    }

    Outcome Set() {
        const Bytes image = Input(command_.inputs[0]);
        Outcome outcome;
        outcome.set = SetImage(catalogue_, image, command_.settings);
        const SetResult& set = *outcome.set;
        outcome.saying = set.changed.empty()
                             ? "The image was set so already (" + SetFieldsText(set) + "): wrote the same bytes to "
                             : "Set " + SetFieldsText(set) +
                                   (set.checksumsStored ? " and stored the ROM checksums again" : "") + " into ";
        WriteImage(set.image, outcome);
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
        WriteConfirmed(files, {.replace = command_.force, .folder = folder, .inputs = command_.inputs});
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
    const std::optional<CommandId> id = CommandNamed(arguments[0]);
    if (!id || (id != CommandId::Split && id != CommandId::Join && id != CommandId::Repair && id != CommandId::FixCrc &&
                id != CommandId::Set))
        return std::nullopt;
    const std::string name = Utf8(arguments[0]);
    try {
        const Command command = Parse(name, ParseCommandLine(*id, std::span(arguments).subspan(1)));
        if (command.help) {
            WriteLast(out, HelpText(*id));
            return 0;
        }
        return Workbench(catalogue, command, out, err).Run();
    } catch (const UsageError& error) {
        return TellUsageError(*id, error.what(), err);
    } catch (const ErrorWithRemedy& error) {
        // A refusal or a failed write.
        err << "quenlow-cli " << name << ": " << RemediedText(error) << '\n';
    } catch (const UnreadableInput& refusal) {
        err << "quenlow-cli " << name << ": " << refusal.what() << '\n';
    } catch (const OutputFailure& error) {
        err << "quenlow-cli " << name << ": " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli " << name << ": " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return 1;
}

}  // namespace quenlow
