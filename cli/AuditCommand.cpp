/*
 * Carries out the audit and dat commands of quenlow-cli, from the words typed to the exit status.
 * The arguments become one checked Command, which either AuditRun or WriteDat then follows. An
 * audit reads its DAT files, audits the images given, collects them into a folder if asked, and
 * prints the result as text, JSON or CSV. The reports refer to images by their position in the
 * result's items, and to DATs by their position on the command line, so both orders must hold from
 * reading to printing. Usage and write errors travel as exceptions and become messages and exit
 * statuses in RunAuditCommand.
 */
#include "cli/AuditCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "cli/CommandLine.h"
#include "cli/RemedyText.h"
#include "cli/ReportFormats.h"
#include "inspect/audit/Audit.h"
#include "inspect/audit/AuditInputs.h"
#include "inspect/audit/Collect.h"
#include "inspect/audit/CollectFor.h"
#include "inspect/audit/CollectionDat.h"
#include "inspect/dat/CatalogueDat.h"
#include "inspect/dat/DatReading.h"
#include "inspect/dat/DatWriting.h"
#include "inspect/dump/ReportText.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

using Json = nlohmann::ordered_json;

// One command line after checking, shared by both commands. An audit reads dats, collect, report,
// repair and frontEnd; dat reads output and format; paths, recursive and force serve both.
struct Command {
    std::string name;
    std::vector<std::u16string> paths, dats;
    std::optional<std::u16string> collect, output;
    DatFormat format = DatFormat::Logiqx;
    ReportFormat report = ReportFormat::Text;
    bool recursive = false, repair = false, force = false, help = false;
    const FrontEndRow* frontEnd = nullptr;  // the front end to collect for, or none
};

// Turns parsed options into a Command and throws UsageError for what the option table alone does
// not settle. Some checks look at the disk: whether two DATs are the same file, and what already
// stands at the collect or output path.
Command Parse(const std::string& name, const ParsedLine& parsed) {
    Command command{name, parsed.operands, parsed.Values(OptionId::Dat), parsed.Value(OptionId::Collect),
                    parsed.Value(OptionId::Output), DatFormat::Logiqx, ReportFormat::Text,
                    parsed.Has(OptionId::Recursive), parsed.Has(OptionId::Repair), parsed.Has(OptionId::Force),
                    parsed.help};
    const bool audit = name == "audit";
    // Csv is assigned after Json, so it wins should both be present.
    if (parsed.Has(OptionId::Json)) command.report = ReportFormat::Json;
    if (parsed.Has(OptionId::Csv)) command.report = ReportFormat::Csv;
    // The table checked the value.
    if (parsed.Value(OptionId::Format) == u"clrmamepro") command.format = DatFormat::Clrmamepro;
    // Without this option frontEnd stays null, which the rest of the code reads as collecting for
    // no front end in particular.
    if (const auto frontEnd = parsed.Value(OptionId::For)) command.frontEnd = FrontEndById(Utf8(*frontEnd));
    // Help leaves before the checks below, so that asking for it needs neither operands nor an
    // output file.
    if (command.help) return command;
    if (audit && command.paths.empty()) throw UsageError("audit needs a file, a folder or an archive");
    // One DAT read twice would name every image it lists twice and count its games twice.
    const std::string datOption(OptionName(OptionId::Dat));
    // Each pair is compared once: with three DATs, the second against the first, then the third
    // against the first and the second. Equal spelling is tested before SameFile, which catches
    // one file named in two ways.
    for (std::size_t i = 0; i < command.dats.size(); ++i)
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            if (command.dats[i] == command.dats[earlier] || SameFile(command.dats[i], command.dats[earlier]))
                throw UsageError(datOption + " " + ShownName(command.dats[i]) + " is the file " + datOption + " " +
                                 ShownName(command.dats[earlier]) + " names already: give it once");
    // A missing target passes, since collecting can make the folder; anything else that is not a
    // folder is refused here, before any image is read.
    if (audit && command.collect)
        if (const Target target = TargetAt(*command.collect); target != Target::Missing && target != Target::Folder)
            throw UsageError(std::string(OptionName(OptionId::Collect)) + " " + ShownName(*command.collect) + " is " + WhatIs(target) +
                             ": name a folder to collect into");
    // This check must come before the next one, which dereferences output.
    if (!audit && !command.output) throw UsageError("dat needs " + std::string(OptionName(OptionId::Output)) + " and the file to write");
    if (!audit && IsFolder(*command.output))
        throw UsageError(std::string(OptionName(OptionId::Output)) + " " + ShownName(*command.output) + " is a folder: dat writes one file; name it");
    return command;
}

// Names one part of an item: the file, then the archive member in brackets, then the chip. A
// member b.bin of a.zip reads "a.zip [b.bin]", followed by the chip's label if the part is one.
std::string PartText(const ItemPart& part) {
    std::string text = ShownName(part.path);
    if (part.member) text += " [" + ShownName(*part.member) + "]";
    if (part.chip) text += " " + ChipLabel(*part.chip);
    return text;
}

// An item joined from several parts is named by all of them, with " + " between: parts a.bin and
// b.bin give "a.bin + b.bin".
std::string ItemText(const AuditItem& item) {
    std::string text;
    for (const auto& part : item.parts) text += (text.empty() ? "" : " + ") + PartText(part);
    return text;
}

// match.dat is an index into dats, so dats must be the list the audit was run with, in the same
// order. Without it the match comes from a known row, and that row supplies the text.
std::string MatchText(const ItemMatch& match, const std::vector<std::u16string>& dats) {
    if (!match.dat) return KnownText(*match.row);
    return ShownName(match.game) + " / " + ShownName(match.rom) + " (" + ShownName(FileNamePart(dats[*match.dat])) + ")";
}

std::string MatchesText(const std::vector<ItemMatch>& matches, const std::vector<std::u16string>& dats) {
    std::string text;
    for (const auto& match : matches) text += (text.empty() ? "" : "; ") + MatchText(match, dats);
    return text;
}

// Empty text means "not known" in these rows and becomes null, so a reader of the JSON need not
// test for empty strings.
Json OrNull(std::string_view text) { return text.empty() ? Json(nullptr) : Json(std::string(text)); }

// Reads match.row for every match, those found in a DAT included, so row must never be null here.
Json MatchesJson(const std::vector<ItemMatch>& matches, const std::vector<std::u16string>& dats) {
    Json list = Json::array();
    for (const auto& match : matches) {
        Json row{{"version", OrNull(match.row->version)},
                 {"country", OrNull(match.row->country)},
                 {"machine", OrNull(match.row->machine)},
                 {"source", std::string(match.row->source)}};
        // The keys dat, game and rom are left out altogether for a match without a DAT, unlike the
        // four above, which are there with null for an empty text.
        if (match.dat) {
            SetName(row, "dat", dats[*match.dat]);
            row["game"] = match.game;
            row["rom"] = match.rom;
        }
        list.push_back(std::move(row));
    }
    return list;
}

// Unlike the overload for plain text, this one gives null for an absent value alone: an optional
// that holds an empty string stays an empty string.
template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Why collecting failed, and what to do about it.
std::string FailureText(const Collected& collected) { return RemediedText(*collected.failure, collected.failureRemedy); }

// One audit from reading to report. Run fills dats_, choices_ and unconfirmed_, and the report
// methods read them afterwards. Run appends to dats_, so an object serves for one run. The
// catalogue, the command and both outputs are held by reference and must outlive it.
class AuditRun {
public:
    AuditRun(const Catalogue& catalogue, const Command& command, TextOutput& out, TextOutput& err)
        : catalogue_(catalogue), command_(command), out_(out), err_(err) {}

    // Returns 0 when everything was read and any collecting succeeded, 1 when a path was
    // unreadable or collecting failed, 2 when a DAT could not be read, and kWrittenUnreported when
    // files were collected but the report could not be put out.
    int Run() {
        // DATs are read before any image, so a bad one ends the run before anything is collected.
        // One entry is added for each path, in order, which keeps dats_ in step with
        // command_.dats.
        for (const auto& path : command_.dats) {
            try {
                dats_.push_back({path, ReadDatFile(path)});
            } catch (const std::exception& error) {
                err_ << "quenlow-cli audit: " << error.what() << '\n';
                return 2;
            }
        }
        const AuditInputs given = AuditInputsOf(command_.paths, command_.recursive);
        const std::vector<AuditInput>& inputs = given.inputs;
        // An empty folder is an empty collection, read without fault; it is
        // said, for a path typed wrong looks the same.
        for (const auto& folder : given.empty)
            err_ << "quenlow-cli audit: " << ShownName(folder) << ": no file in this folder"
                 << (command_.recursive ? " or below it" : "") << ": nothing to audit\n";
        AuditResult result = AuditCollection(catalogue_, inputs, dats_, command_.collect.has_value());
        // What could not be listed goes in front of what could not be read, so that the messages,
        // the reports and the exit status all draw on one list.
        result.unreadable.insert(result.unreadable.begin(), given.unreadable.begin(), given.unreadable.end());
        for (const auto& [path, why] : result.unreadable)
            err_ << "quenlow-cli audit: " << ShownName(path) << ": " << ShownName(why) << '\n';

        // Empty means that no collecting was asked for. A collection that failed is still present,
        // with its failure set, and the reports tell the two apart by this.
        std::optional<Collected> collected;
        if (command_.collect) {
            const CatalogueNames names(catalogue_);
            CollectionPlan plan;
            // Planning for a front end also yields the choices made between images and the items
            // not confirmed to boot. They are kept as members for the reports; without a front end
            // both stay empty and the text report leaves them out.
            if (command_.frontEnd) {
                FrontEndPlan planned = PlanCollectionFor(result, command_.repair, names, *command_.frontEnd);
                plan = std::move(planned.plan);
                choices_ = std::move(planned.choices);
                unconfirmed_ = std::move(planned.unconfirmed);
            } else {
                plan = PlanCollection(result, command_.repair, names);
            }
            collected = CollectInto(result, plan, *command_.collect, FilesRead(inputs, dats_), command_.force);
        }
        // A failed collection does not end the run: the audit itself is sound, so its report still
        // follows, and the last line turns the failure into status 1.
        if (collected && collected->failure) err_ << "quenlow-cli audit: " << ShownName(FailureText(*collected)) << '\n';

        // Cleared so that an error number left by an earlier call is not given as the cause if the
        // output fails below.
        errno = 0;
        // The replace handler puts U+FFFD in place of invalid UTF-8. With the library's default
        // handler, dump would throw on it and the whole report would be lost.
        if (command_.report == ReportFormat::Json)
            out_ << Json(ResultJson(result, collected)).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        else if (command_.report == ReportFormat::Csv)
            Csv(result);
        else
            Text(result, collected);
        if (!out_.Flush()) {
            // Takes errno at once, before another call can change it.
            const OutputFailure failure(errno);
            // With no file written, the failure is an ordinary output error, and RunAuditCommand
            // answers it with status 1. Once files are in the folder the user must hear of them by
            // the error output, as the report that names them was lost.
            if (!collected || collected->written.empty()) throw failure;
            std::vector<std::u16string> written;
            for (const auto& [item, path] : collected->written) written.push_back(path);
            err_ << "quenlow-cli audit: " << WrittenUnreported(written, failure) << '\n';
            return kWrittenUnreported;
        }
        return result.unreadable.empty() && !(collected && collected->failure) ? 0 : 1;
    }

private:
    // Builds the entry of one item. Its own keys are always present, with null for what does not
    // apply. The hashes beside status are those of the item as a whole; a part that is a chip
    // carries a CRC-32 of its own.
    Json ItemJson(const AuditItem& item) const {
        Json paths = Json::array();
        for (const auto& part : item.parts) {
            Json entry;
            SetName(entry, "path", part.path);
            entry["member"] = OrNull(part.member);
            // The chip's keys and its crc32 are added for chip parts alone; crc32 is null when the
            // part has no hashes.
            if (part.chip) {
                SetChip(entry, *part.chip);
                entry["crc32"] = part.hashes ? Json(part.hashes->crc32) : Json(nullptr);
            }
            paths.push_back(std::move(entry));
        }
        Json problems = Json::array();
        for (const auto& problem : item.report.problems) problems.push_back(NameOf(problem.code));
        const auto& hashes = item.report.hashes;
        return {{"paths", std::move(paths)},
                {"status", NameOf(item.status)},
                {"size", item.size},
                {"kind", NameOf(item.report.kind).key},
                {"crc32", hashes ? Json(hashes->crc32) : Json(nullptr)},
                {"md5", hashes ? Json(hashes->md5) : Json(nullptr)},
                {"sha1", hashes ? Json(hashes->sha1) : Json(nullptr)},
                {"problems", std::move(problems)},
                {"known", MatchesJson(item.known, command_.dats)},
                {"repaired", item.repaired ? Json{{"code", NameOf(item.repaired->code)},
                                                  {"known", MatchesJson(item.repaired->known, command_.dats)}}
                                           : Json(nullptr)},
                {"not_joined", OrNull(item.notJoined)}};
    }

    // Gathers the whole audit into one object. Items are added in the result's order because
    // duplicates, machines and collected refer to them by index: changing the order or leaving one
    // out would make those numbers point at other images.
    Json ResultJson(const AuditResult& result, const std::optional<Collected>& collected) const {
        Json items = Json::array(), skipped = Json::array(), unreadable = Json::array(), dats = Json::array();
        for (const auto& item : result.items) items.push_back(ItemJson(item));
        for (const auto& entry : result.skipped) {
            Json skip;
            SetName(skip, "path", entry.path);
            skip["member"] = OrNull(entry.member);
            skip["reason"] = entry.reason;
            skipped.push_back(std::move(skip));
        }
        for (const auto& [path, why] : result.unreadable) {
            Json failure;
            SetName(failure, "path", path);
            failure["error"] = why;
            unreadable.push_back(std::move(failure));
        }
        // Coverage carries no path of its own, so it is matched by index with the command's DATs.
        for (std::size_t d = 0; d < result.dats.size(); ++d) {
            const DatCoverage& dat = result.dats[d];
            Json coverage;
            SetName(coverage, "path", command_.dats[d]);
            coverage.update(Json{{"games", dat.games},
                            {"complete", dat.complete},
                            {"missing", dat.missing},
                            {"partial", dat.partial},
                            {"repairable", dat.repairable},
                                 {"bad_dumps", dat.badDumps}});
            dats.push_back(std::move(coverage));
        }
        Json machines = Json::array();
        for (const auto& machine : result.machines) {
            Json images = Json::array();
            for (const auto& image : machine.images)
                images.push_back({{"item", image.item}, {"real_hardware", image.realHardware}, {"repaired", image.repaired}});
            machines.push_back({{"machine", machine.machine}, {"images", std::move(images)}});
        }
        Json json{{"items", std::move(items)},        {"skipped", std::move(skipped)},
                  {"unreadable", std::move(unreadable)}, {"dats", std::move(dats)},
                  {"duplicates", result.duplicates},     {"machines", std::move(machines)},
                  {"collected", nullptr}};
        if (collected) {
            // Written and present files have the same shape, pairs of item index and path, and so
            // share this conversion.
            const auto files = [](const std::vector<std::pair<std::size_t, std::u16string>>& list) {
                Json array = Json::array();
                for (const auto& [item, path] : list) {
                    Json file{{"item", item}};
                    SetName(file, "path", path);
                    array.push_back(std::move(file));
                }
                return array;
            };
            Json refused = Json::array();
            for (const auto& entry : collected->refused)
                refused.push_back({{"item", entry.item}, {"reason", RemediedText(entry.reason, entry.remedy)}});
            Json chosen = Json::array();
            for (const auto& choice : choices_)
                chosen.push_back({{"name", choice.name},
                                  {"item", choice.chosen},
                                  {"reason", NameOf(choice.reason)},
                                  {"text", ChoiceText(choice)},
                                  {"others", choice.others},
                                  {"equals", choice.equals}});
            // The key already stands as null, which is what remains when nothing was to be
            // collected. It becomes an object before its members are set.
            json["collected"] = Json::object();
            SetName(json["collected"], "folder", collected->folder);
            json["collected"].update(Json{{"for", command_.frontEnd ? Json(std::string(command_.frontEnd->id)) : Json()},
                                          {"chosen", std::move(chosen)},
                                          {"unconfirmed", unconfirmed_},
                                          {"written", files(collected->written)},
                                 {"present", files(collected->present)},
                                 {"refused", std::move(refused)},
                                 {"folder_exists", collected->folderExists},
                                          {"error", collected->failure ? Json(FailureText(*collected)) : Json()}});
        }
        return json;
    }

    // Writes one row for each part, not for each item: an item of two chips takes two rows with
    // the same item number, status, size and hashes, and its own path and chip in each.
    // Passed-over files, DAT coverage, machines and collecting have no place in this format.
    void Csv(const AuditResult& result) const {
        const auto row = [&](const std::vector<std::string>& cells) {
            for (std::size_t i = 0; i < cells.size(); ++i) out_ << (i == 0 ? "" : ",") << CsvField(cells[i]);
            out_ << '\n';
        };
        // The headings and the cells below are matched by position alone, so a new column must be
        // added at the same place in both.
        row({"item", "status", "path", "member", "chip", "lane", "block", "size", "crc32", "md5", "sha1", "known",
             "repaired_code", "repaired_known", "problems", "not_joined"});
        for (std::size_t i = 0; i < result.items.size(); ++i) {
            const AuditItem& item = result.items[i];
            const auto& hashes = item.report.hashes;
            // The codes share one cell, parted by semicolons, so that the number of columns does
            // not depend on how many problems an item has.
            std::string problems;
            for (const auto& problem : item.report.problems) {
                if (!problems.empty()) problems += ';';
                problems += NameOf(problem.code);
            }
            for (const auto& part : item.parts)
                row({std::to_string(i), std::string(NameOf(item.status)), ShownName(part.path),
                     part.member ? ShownName(*part.member) : "",
                     part.chip ? std::string(part.chip->name) : "",
                     part.chip ? std::to_string(part.chip->lane) : "",
                     part.chip ? std::to_string(part.chip->block) : "", std::to_string(item.size),
                     hashes ? hashes->crc32 : "", hashes ? hashes->md5 : "", hashes ? hashes->sha1 : "",
                     MatchesText(item.known, command_.dats),
                     item.repaired ? std::string(NameOf(item.repaired->code)) : "",
                     item.repaired ? MatchesText(item.repaired->known, command_.dats) : "", problems,
                     item.notJoined.value_or("")});
        }
    }

    // Writes the report for reading. Each item is printed under its index, and the later sections
    // use the same number to refer back to it.
    void Text(const AuditResult& result, const std::optional<Collected>& collected) const {
        for (std::size_t i = 0; i < result.items.size(); ++i) {
            const AuditItem& item = result.items[i];
            out_ << i << ' ' << NameOf(item.status) << ": " << ItemText(item) << '\n';
            if (!item.known.empty()) out_ << "    is " << MatchesText(item.known, command_.dats) << '\n';
            // A repair may be possible and still lead to an image found in no list; the empty list
            // is then put into words.
            if (item.repaired)
                out_ << "    once repaired (" << NameOf(item.repaired->code) << "): "
                     << (item.repaired->known.empty() ? "an image nothing lists" : MatchesText(item.repaired->known, command_.dats))
                     << '\n';
            // Problems are spelled out for these three statuses alone. For the others the JSON and
            // CSV reports still give the codes.
            if (item.status == ItemStatus::Chip || item.status == ItemStatus::BadDump || item.status == ItemStatus::Unknown)
                for (const auto& problem : item.report.problems) out_ << "    " << problem.text << '\n';
            if (item.notJoined) out_ << "    " << *item.notJoined << '\n';
        }
        if (!result.skipped.empty()) out_ << "\nPassed over:\n";
        for (const auto& entry : result.skipped)
            out_ << "  " << ShownName(entry.path) << (entry.member ? " [" + ShownName(*entry.member) + "]" : "") << ": "
                 << ShownName(entry.reason) << '\n';
        for (std::size_t d = 0; d < result.dats.size(); ++d) {
            const DatCoverage& dat = result.dats[d];
            out_ << "\nDAT " << ShownName(command_.dats[d]) << ": " << Counted(dat.games, "game", "games") << ", " << dat.complete.size()
                 << " complete, " << dat.missing.size() << " missing\n";
            // Prints one labelled list of games, or nothing if it is empty. The last game is
            // recognised by its address, not its name, so two games of the same name still get
            // their commas right.
            const auto list = [&](const char* label, const std::vector<std::string>& games) {
                if (games.empty()) return;
                out_ << "  " << label << ':';
                for (const auto& game : games) out_ << ' ' << ShownName(game) << (&game == &games.back() ? "" : ",");
                out_ << '\n';
            };
            list("complete", dat.complete);
            list("partial", dat.partial);
            list("only to repair", dat.repairable);
            list("only as a bad dump", dat.badDumps);
            list("missing", dat.missing);
        }
        if (!result.duplicates.empty()) out_ << "\nFound more than once:\n";
        // Each group holds the indexes of items found to be the same. All the numbers are printed,
        // but one item, picked by NamingItem, gives the text: items 1 and 4 read "items 1 4
        // (...)".
        for (const auto& items : result.duplicates) {
            out_ << "  items";
            for (const std::size_t i : items) out_ << ' ' << i;
            out_ << " (" << ItemText(result.items[NamingItem(result, items)]) << ")\n";
        }
        MachinesText(result);
        if (!collected) return;
        // A set that failed was taken back whole, and a folder made for it
        // removed; with nothing to write no folder is made: the folder is
        // not said to hold what it never kept, nor to be there when it is not.
        if (collected->written.empty() && !collected->folderExists)
            out_ << "\nNothing was collected, and " << ShownName(collected->folder) << " was not made\n";
        else if (collected->failure && collected->written.empty())
            out_ << "\nNothing was collected into " << ShownName(collected->folder) << "\n";
        else
            out_ << "\nCollected into " << ShownName(collected->folder)
                 << (command_.frontEnd ? " for " + std::string(command_.frontEnd->name) : "") << ": "
                 << collected->written.size() << " written, " << collected->present.size() << " there already\n";
        // The binary search relies on unconfirmed_ being in ascending order. It is empty without a
        // front end, and the remark then never appears.
        for (const auto& [item, path] : collected->written)
            out_ << "  " << ShownName(path) << " from item " << item
                 << (std::binary_search(unconfirmed_.begin(), unconfirmed_.end(), item) ? ", whether it boots there not confirmed" : "") << '\n';
        if (!choices_.empty()) out_ << "Chosen:\n";
        // The others do not include the chosen item, so ItemsText puts it back among them to show
        // the full set it was chosen from.
        for (const auto& choice : choices_)
            out_ << "  " << ShownName(choice.name) << ": item " << choice.chosen << " (" << ItemText(result.items[choice.chosen])
                 << "), of items " << ItemsText(choice.chosen, choice.others) << ": " << ChoiceText(choice) << '\n';
        if (!collected->refused.empty()) out_ << "Not collected:\n";
        for (const auto& entry : collected->refused)
            out_ << "  item " << entry.item << ": " << ShownName(RemediedText(entry.reason, entry.remedy)) << '\n';
    }

    // Why `choice` took its name: the best the chosen image has, and, where
    // others have as much, that it comes first.
    std::string ChoiceText(const NameChoice& choice) const {
        // The pointer may be followed without a test because choices_ is filled only when a front
        // end was given, and this method is called for its entries alone.
        const std::string machine(command_.frontEnd->defaultMachine);
        std::string text;
        switch (choice.reason) {
        case ChoiceReason::Accepted: text = "its check lists this image's MD5 for " + choice.name; break;
        case ChoiceReason::RunsOnDefault: text = "it runs as it is on " + machine + ", the machine the front end starts"; break;
        case ChoiceReason::BootsOnDefault:
            text = "it boots on " + machine + ", the machine the front end starts, once the emulator switches machine";
            break;
        case ChoiceReason::Boots: text = "it boots on one of the front end's machines, though not on " + machine; break;
        // Returns at once, as this sentence already says that order decided; the ending below
        // would say it a second time.
        case ChoiceReason::Unconfirmed:
            return "no source says whether any of them boots there, and it comes first in the collection's order";
        }
        // Tells of a tie. With item 3 as the equal it adds "; so does item 3, and it comes first
        // in the collection's order"; with 3 and 5 it reads "so do items 3 and 5".
        if (!choice.equals.empty())
            text += "; so " + std::string(choice.equals.size() == 1 ? "does item " : "do items ") +
                    ItemsText(std::nullopt, choice.equals) + ", and it comes first in the collection's order";
        return text;
    }

    // "2, 3 and 5": the items, `also` among them in its place.
    static std::string ItemsText(std::optional<std::size_t> also, std::vector<std::size_t> items) {
        // Needs items in ascending order. For also = 3 and items 2 and 5, upper_bound points at 5
        // and the 3 goes in before it. The list is taken by value, so the choice it came from is
        // not changed.
        if (also) items.insert(std::upper_bound(items.begin(), items.end(), *also), *also);
        std::string text;
        // The first number has nothing before it, the last has " and ", and those between have a
        // comma. A single item is tested as the first, so it stands alone.
        for (std::size_t i = 0; i < items.size(); ++i)
            text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + std::to_string(items[i]);
        return text;
    }

    // Each machine on a line, with the images that run on it.
    void MachinesText(const AuditResult& result) const {
        // True for an empty list of machines as well, so the heading never stands over nothing.
        // Once one machine has an image, those without are listed too, as "none".
        if (std::ranges::all_of(result.machines, [](const MachineImages& machine) { return machine.images.empty(); })) return;
        out_ << "\nBy machine:\n";
        for (const auto& machine : result.machines) {
            out_ << "  " << machine.machine << ':';
            if (machine.images.empty()) out_ << " none";
            for (const auto& image : machine.images)
                out_ << (&image == &machine.images.front() ? " " : ", ") << "item " << image.item << " ("
                     << ItemText(result.items[image.item]) << (image.repaired ? ", once repaired" : "")
                     << (image.realHardware ? "" : ", emulators only") << ')';
            out_ << '\n';
        }
    }

    const Catalogue& catalogue_;
    const Command& command_;
    TextOutput& out_;
    TextOutput& err_;
    // In the order of command_.dats; the audit's DAT indexes count on it.
    std::vector<AuditDat> dats_;
    std::vector<NameChoice> choices_;  // collecting for a front end: which image took each name it wanted, and why
    std::vector<std::size_t> unconfirmed_;  // and the items collected that no source says boot there
};

// Writes one DAT file, from the known dumps when no path is given and otherwise from the images
// found in the paths. Returns 1 if something was unreadable, even though the DAT was written, and
// also if no image was found, in which case the output file is not touched.
int WriteDat(const Catalogue& catalogue, const Command& command, TextOutput& out, TextOutput& err) {
    Dat dat;
    int status = 0;
    std::vector<std::u16string> inputs;
    if (command.paths.empty()) {
        dat = CatalogueDat(KnownDumps());
    } else {
        // An empty folder is told below, as no image found.
        AuditInputs given = AuditInputsOf(command.paths, command.recursive);
        // No DATs are passed: the images are matched against the catalogue alone.
        const AuditResult result = AuditCollection(catalogue, given.inputs, {});
        auto& unreadable = given.unreadable;
        unreadable.insert(unreadable.end(), result.unreadable.begin(), result.unreadable.end());
        for (const auto& [path, why] : unreadable) err << "quenlow-cli dat: " << ShownName(path) << ": " << ShownName(why) << '\n';
        // Remembered and not returned, so that the images which could be read still make it into
        // the DAT.
        if (!unreadable.empty()) status = 1;
        dat = CollectionDat(catalogue, result);
        if (dat.games.empty()) {
            err << "quenlow-cli dat: no TOS or EmuTOS image found: nothing was written\n";
            return 1;
        }
        // Stays empty for a DAT of the known dumps, since no file was read for it.
        inputs = FilesRead(given.inputs);
    }
    const std::u16string& path = *command.output;
    // The whole text is built before the file is written. It must live until WriteConfirmed
    // returns, for the call is given a view of its bytes and not a copy.
    const std::string text = DatText(dat, command.format);
    WriteConfirmed({{path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}}}, {.replace = command.force, .inputs = inputs});
    std::size_t roms = 0;
    for (const auto& game : dat.games) roms += game.roms.size();
    // The DAT is on disk by now. A failure to say so is caught here and not left to
    // RunAuditCommand, whose status 1 would not tell that the file was written.
    try {
        WriteLast(out, "Wrote " + ShownName(path) + ": " + Counted(dat.games.size(), "game", "games") + ", " +
                           Counted(roms, "rom", "roms") + "\n");
    } catch (const OutputFailure& failure) {
        err << "quenlow-cli dat: " << WrittenUnreported({path}, failure) << '\n';
        return kWrittenUnreported;
    }
    return status;
}

}  // namespace

// Returns nullopt when the first word is neither audit nor dat, with nothing parsed or printed, so
// that the caller can try other commands. Otherwise it returns the exit status. Exceptions other
// than the kinds caught below go on to the caller.
std::optional<int> RunAuditCommand(const Catalogue& catalogue, const std::vector<std::u16string>& arguments,
                                   TextOutput& out, TextOutput& err) {
    // The test for emptiness comes first, as arguments[0] may not be read without it.
    if (arguments.empty() || (arguments[0] != u"audit" && arguments[0] != u"dat")) return std::nullopt;
    const std::string name = Utf8(arguments[0]);
    const CommandId id = name == "audit" ? CommandId::Audit : CommandId::Dat;
    try {
        // The command's own name is dropped before parsing, so it does not count as an operand.
        // Both parsing steps are inside the try, so the UsageError that Parse throws is caught
        // below.
        const Command command = Parse(name, ParseCommandLine(id, std::span(arguments).subspan(1)));
        if (command.help) {
            WriteLast(out, HelpText(id));
            return 0;
        }
        if (name == "audit") return AuditRun(catalogue, command, out, err).Run();
        return WriteDat(catalogue, command, out, err);
    } catch (const UsageError& error) {
        return TellUsageError(id, error.what(), err);
    } catch (const WriteError& error) {
        // A file could not be written, as with the DAT in WriteDat; the message goes out with its
        // remedy.
        err << "quenlow-cli " << name << ": " << RemediedText(error) << '\n';
        return 1;
    } catch (const OutputFailure& error) {
        // Output failed with no written file left to tell of: those cases are answered in Run and
        // WriteDat with their own status.
        err << "quenlow-cli " << name << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace quenlow
