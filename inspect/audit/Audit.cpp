#include "inspect/audit/Audit.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <map>
#include <numeric>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "inspect/audit/AuditReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/Join.h"
#include "inspect/workbench/Refusal.h"
#include "inspect/workbench/Repair.h"

namespace quenlow {
namespace {

// The catalogue of the run: the one given, then the DAT files' roms as its
// rows; and for each of those the DAT, game and rom it came from.
class DatRows {
public:
    DatRows(const Catalogue& catalogue, const std::vector<AuditDat>& dats) {
        std::vector<std::string> sources;
        for (const auto& dat : dats) sources.push_back(Utf8(dat.path));
        std::vector<KnownDump> rows;
        for (std::size_t d = 0; d < dats.size(); ++d)
            for (const auto& game : dats[d].dat.games)
                for (const auto& rom : game.roms) {
                    // A rom nobody has dumped names no bytes.
                    if (rom.status == RomStatus::NoDump) continue;
                    KnownDump row{};
                    row.size = rom.size;
                    row.part = game.roms.size() > 1 ? std::string_view(rom.name) : std::string_view("whole");
                    row.crc32 = rom.crc32;
                    row.md5 = rom.md5;
                    row.sha1 = rom.sha1;
                    row.source = sources[d];
                    row.note = game.name;
                    row.badDump = rom.status == RomStatus::BadDump;
                    rows.push_back(row);
                    origins_.push_back({d, &game, &rom});
                }
        catalogue_ = catalogue.With(rows);
    }

    // The catalogue every report of the run is made with.
    const Catalogue& Searched() const { return catalogue_; }

    ItemMatch MatchOf(const KnownDump* row) const {
        const auto rows = catalogue_.AddedRows().last(origins_.size());
        if (rows.empty() || row < rows.data() || row >= rows.data() + rows.size()) return {row, {}, {}, {}, {}};
        const Origin& origin = origins_[static_cast<std::size_t>(row - rows.data())];
        return {row, origin.dat, origin.game->name, origin.rom->name, {}};
    }

    // How many roms the game of `match` lists with bytes: all but those
    // never dumped.
    std::size_t DumpedRomsOf(const ItemMatch& match) const {
        const auto origin = std::ranges::find_if(origins_, [&](const Origin& o) {
            return o.dat == match.dat && o.game->name == match.game;
        });
        return origin == origins_.end() ? 0 : static_cast<std::size_t>(std::ranges::count_if(origin->game->roms, [](const DatRom& rom) {
            return rom.status != RomStatus::NoDump;
        }));
    }

private:
    struct Origin {
        std::size_t dat;
        const DatGame* game;
        const DatRom* rom;
    };
    Catalogue catalogue_;
    std::vector<Origin> origins_;  // of the last rows added to `catalogue_`, in their order
};

std::vector<ItemMatch> MatchesOf(const DatRows& rows, const std::vector<const KnownDump*>& known) {
    std::vector<ItemMatch> matches;
    for (const KnownDump* row : known) matches.push_back(rows.MatchOf(row));
    return matches;
}

bool Has(const DumpReport& report, Problem problem) {
    return std::ranges::any_of(report.problems, [&](const DumpProblem& p) { return p.code == problem; });
}

bool IsRepairable(const DumpReport& report) {
    return Has(report, Problem::ByteSwapped) || Has(report, Problem::OverDump) || Has(report, Problem::BlankFill);
}

// Where an entry stands in the collection's order: its input, and its place
// among the input's files.
using Place = std::pair<std::size_t, std::size_t>;

// One file or archive member, read and reported on.
struct Entry {
    ItemPart part;
    std::size_t group;
    DumpReport report;
    std::size_t size;
    std::vector<std::uint8_t> chipBytes;  // a chip's, kept to join it with the others of its set
    std::optional<ItemRepair> repaired;
    std::vector<std::uint8_t> image;  // the bytes to collect, when kept
    std::optional<std::string> notJoined;
    std::optional<std::string> imageKey;  // the ImageKeeper's key of the image it offered to collect
    Place place;
};

struct InputResult {
    std::vector<Entry> entries;
    std::vector<SkippedEntry> skipped;
    std::optional<std::string> unreadable;
};

// Keeps one copy of each image to collect: the first in the collection's
// order, whatever order the threads read in, so that every run collects
// from the same file. As it is, or once repaired, one copy of each, so that a
// good file is collected without --repair when a faulty copy came first.
class ImageKeeper {
public:
    explicit ImageKeeper(bool keeping) : keeping_(keeping) {}

    static std::string Key(const DumpHashes& hashes, bool repaired) { return hashes.sha1 + (repaired ? "+repaired" : ""); }

    // Keeps `bytes` as the image of `key` when no entry before `place`
    // offered it.
    void Offer(const std::string& key, Place place, std::span<const std::uint8_t> bytes) {
        if (!keeping_) return;
        std::lock_guard lock(mutex_);
        const auto [at, added] = kept_.try_emplace(key, Kept{place, {}});
        if (!added && at->second.place <= place) return;
        at->second = {place, {bytes.begin(), bytes.end()}};
    }

    // Once every input is read: the bytes of `key` when the entry at `place`
    // is the one that keeps them.
    std::vector<std::uint8_t> Take(const std::string& key, Place place) {
        const auto at = kept_.find(key);
        return at != kept_.end() && at->second.place == place ? std::move(at->second.bytes) : std::vector<std::uint8_t>{};
    }

    // Once every input is read: whether the image of `hashes`, made of
    // several files, is the first of its bytes to collect.
    bool Claim(const std::optional<DumpHashes>& hashes) {
        return keeping_ && hashes && kept_.try_emplace(Key(*hashes, false), Kept{kMadeLater, {}}).second;
    }

private:
    static constexpr Place kMadeLater{SIZE_MAX, SIZE_MAX};
    struct Kept {
        Place place;
        std::vector<std::uint8_t> bytes;
    };
    bool keeping_;
    std::mutex mutex_;
    std::map<std::string, Kept> kept_;
};

class Auditor {
public:
    Auditor(const Catalogue& catalogue, const std::vector<AuditInput>& inputs, const std::vector<AuditDat>& dats,
            bool keepImages)
        : inputs_(inputs), dats_(dats), rows_(catalogue, dats), keeper_(keepImages) {}

    AuditResult Run() {
        ReadAll();
        AuditResult result;
        result.catalogue = rows_.Searched();
        for (const auto& input : results_) {
            result.skipped.insert(result.skipped.end(), input.skipped.begin(), input.skipped.end());
        }
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            if (results_[i].unreadable) result.unreadable.emplace_back(inputs_[i].path, *results_[i].unreadable);
        MakeItems(result);
        Cover(result);
        FindDuplicates(result);
        ListByMachine(result);
        return result;
    }

private:
    // Two inputs at a time: while one thread waits for a read, the other
    // hashes.
    void ReadAll() {
        results_.resize(inputs_.size());
        std::atomic<std::size_t> next = 0;
        std::exception_ptr failure;
        std::mutex failureMutex;
        const auto work = [&] {
            try {
                DumpBuffer buffer;
                for (std::size_t i; (i = next++) < inputs_.size();) results_[i] = Read(i, buffer);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next = inputs_.size();
            }
        };
        const std::size_t threads = std::min<std::size_t>(2, inputs_.size());
        std::vector<std::thread> workers;
        for (std::size_t t = 1; t < threads; ++t) {
            // Where the system starts no thread (the web page has none),
            // this one reads every input.
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
        for (auto& worker : workers) worker.join();
        if (failure) std::rethrow_exception(failure);
    }

    InputResult Read(std::size_t index, DumpBuffer& buffer) {
        const AuditInput& input = inputs_[index];
        InputResult result;
        try {
            ReadInput(input.path, buffer,
                      [&](std::optional<std::string> member, std::span<const std::uint8_t> bytes, bool complete) {
                          result.entries.push_back(
                              Report(ItemPart{input.path, std::move(member), {}, {}, bytes.size(), {}}, input.group,
                                     bytes, complete, {index, result.entries.size()}));
                      },
                      [&](std::optional<std::string> member, std::string reason) {
                          result.skipped.push_back({input.path, std::move(member), std::move(reason)});
                      });
        } catch (const UnreadableInput& error) {
            result.unreadable = error.what();
        }
        return result;
    }

    Entry Report(ItemPart part, std::size_t group, std::span<const std::uint8_t> bytes, bool complete, Place place) {
        Entry entry{std::move(part), group, ReportDump(rows_.Searched(), bytes, complete), bytes.size(), {}, {}, {},
                    {}, {}, place};
        // A chip whose own checksum fails was read badly: joined, it would fail the set.
        if (Has(entry.report, Problem::SplitChip) && entry.report.romCrc != RomCrc::Bad)
            entry.chipBytes.assign(bytes.begin(), bytes.end());
        if (complete && IsRepairable(entry.report)) {
            try {
                RepairResult repair = RepairDump(rows_.Searched(), bytes);
                entry.repaired = ItemRepair{repair.steps.front().fault, {}, {}, repair.image.size(),
                                            ReportDump(rows_.Searched(), repair.image, true)};
                const DumpReport& repaired = entry.repaired->report;
                entry.repaired->known = MatchesOf(rows_, repaired.known);
                entry.repaired->hashes = repaired.hashes;
                if (!repaired.known.empty() && repaired.hashes) {
                    entry.imageKey = ImageKeeper::Key(*repaired.hashes, true);
                    keeper_.Offer(*entry.imageKey, place, repair.image);
                }
            } catch (const Refusal&) {
                // Not repairable after all: the report's problems say why.
            }
        }
        if (!entry.repaired && !entry.report.known.empty() && !Has(entry.report, Problem::SplitChip) &&
            entry.report.problems.empty() && entry.report.hashes) {
            entry.imageKey = ImageKeeper::Key(*entry.report.hashes, false);
            keeper_.Offer(*entry.imageKey, place, bytes);
        }
        return entry;
    }

    // A set of chips found together: the chip files, and their join.
    struct FoundSet {
        std::vector<std::size_t> chips;
        JoinResult joined;
    };

    // The sets among `candidates` (chip files of one size in one group, no
    // two alike) whose image the catalogue or a DAT confirms, and those it
    // does not. Atari's checksums are each chip's own, so HI of one TOS 2.06
    // and LO of another check out together: a set is confirmed only when the
    // catalogue knows the image it makes, or knows each chip as one image's.
    std::pair<std::vector<FoundSet>, std::vector<FoundSet>> FindSets(const std::vector<std::size_t>& candidates) {
        std::vector<FoundSet> confirmed, doubtful;
        for (const std::size_t count : {std::size_t{6}, std::size_t{4}, std::size_t{2}}) {
            std::vector<std::size_t> fitting;  // those that can be a chip of a set of `count`
            for (const std::size_t c : candidates)
                if (std::ranges::any_of(kChipLayouts, [&](const ChipLayout& layout) {
                        return ChipCount(layout) == count && ChipInRead(entries_[c].chipBytes, ChipSize(layout));
                    }))
                    fitting.push_back(c);
            if (fitting.size() < count) continue;
            std::vector<bool> chosen(fitting.size(), false);
            std::fill(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(count), true);
            std::size_t tried = 0;
            do {
                std::vector<std::size_t> picked;
                ChipSpans chips;
                for (std::size_t i = 0; i < fitting.size(); ++i)
                    if (chosen[i]) {
                        picked.push_back(fitting[i]);
                        chips.push_back(entries_[fitting[i]].chipBytes);
                    }
                try {
                    JoinResult joined = JoinChecked(rows_.Searched(), chips, {.anyOrder = true});
                    // A DAT's game that lists every chip makes them one set, though
                    // nothing tells the order of their blocks: the set is the game's,
                    // and its image, which nothing lists, is never collected.
                    const bool listedAsOne = std::ranges::none_of(
                        joined.chipRows, [](const std::vector<const KnownDump*>& rows) { return rows.empty(); });
                    // Chips of different images can make a header whose every byte alone looks right.
                    if ((joined.sureness != JoinOrder::Unconfirmed || listedAsOne) && HeaderAgrees(joined.image))
                        confirmed.push_back({std::move(picked), std::move(joined)});
                } catch (const UnconfirmedJoin& refusal) {
                    if (HeaderAgrees(refusal.Joined().image)) doubtful.push_back({std::move(picked), refusal.Joined()});
                } catch (const BadChipRead& refusal) {
                    // A chip read badly alone is a bad dump already; one whose
                    // checksum fails in the image it makes may be another
                    // image's chip that stores none, and stays a chip.
                    for (const std::size_t file : refusal.Files()) {
                        std::vector<std::string> others;
                        for (const std::size_t other : picked)
                            if (other != picked[file]) others.push_back(PartText(entries_[other].part));
                        entries_[picked[file]].notJoined = "Joined with " + Listed(others) + ", the checksum this chip "
                                                           "stores does not match its bytes: it was read badly (read "
                                                           "it again), or it is a chip of another image.";
                    }
                } catch (const Refusal&) {
                }
            } while (++tried < kMostCombinations && std::prev_permutation(chosen.begin(), chosen.end()));
        }
        return {std::move(confirmed), std::move(doubtful)};
    }

    // The sets to join among `candidates`, each chip file in one set at most:
    // alike files are copies of one chip, tried once; a set is taken when
    // no other confirmed set needs more copies of its chips than there are,
    // and again while copies of all its chips are left. Notes on each chip
    // left out why it was not joined.
    std::vector<FoundSet> ChooseSets(const std::vector<std::size_t>& candidates) {
        std::map<std::size_t, std::vector<std::size_t>> copies;  // by the first file of each chip's bytes
        std::vector<std::size_t> distinct;
        for (const std::size_t c : candidates) {
            const auto same =
                std::ranges::find_if(distinct, [&](std::size_t d) { return entries_[d].chipBytes == entries_[c].chipBytes; });
            const std::size_t chip = same == distinct.end() ? c : *same;
            if (chip == c) distinct.push_back(c);
            copies[chip].push_back(c);
        }
        // Named, not bound: lambdas below take them, which clang before 16
        // cannot capture from a structured binding.
        auto found = FindSets(distinct);
        std::vector<FoundSet>& confirmed = found.first;
        std::vector<FoundSet>& doubtful = found.second;

        std::map<std::size_t, std::size_t> used;  // copies taken, by chip
        const auto needing = [&](std::size_t chip) {
            return std::ranges::count_if(confirmed, [&](const FoundSet& set) { return std::ranges::count(set.chips, chip) > 0; });
        };
        const auto left = [&](std::size_t chip) { return copies[chip].size() - used[chip]; };
        std::vector<FoundSet> taken;
        // Of a chip's copies left, the one whose name the set's other chips'
        // names share most of ("tos306-lane0.bin" with "tos306-lane1.bin",
        // not "copy of lane0.bin") is joined; the others are the spares.
        const auto take = [&](const FoundSet& set) {
            FoundSet files{{}, set.joined};
            for (std::size_t k = 0; k < set.chips.size(); ++k) {
                auto& chipCopies = copies[set.chips[k]];
                std::size_t& takenCopies = used[set.chips[k]];
                // Against the copies this set joins already, and those left of its later chips.
                const auto affinity = [&](std::size_t file) {
                    std::size_t shared = 0;
                    for (const std::size_t joined : files.chips) shared = std::max(shared, SharedNameLength(file, joined));
                    for (std::size_t later = k + 1; later < set.chips.size(); ++later)
                        for (std::size_t i = used[set.chips[later]]; i < copies[set.chips[later]].size(); ++i)
                            shared = std::max(shared, SharedNameLength(file, copies[set.chips[later]][i]));
                    return shared;
                };
                const auto first = chipCopies.begin() + static_cast<std::ptrdiff_t>(takenCopies);
                std::iter_swap(first, std::ranges::max_element(first, chipCopies.end(), {}, affinity));
                files.chips.push_back(chipCopies[takenCopies++]);
            }
            taken.push_back(std::move(files));
        };
        std::vector<const FoundSet*> takenOnce;
        for (const auto& set : confirmed)
            if (std::ranges::all_of(set.chips, [&](std::size_t c) {
                    return static_cast<std::size_t>(needing(c)) <= copies[c].size() && left(c) > 0;
                })) {
                take(set);
                takenOnce.push_back(&set);
            }
        for (const FoundSet* set : takenOnce)
            while (std::ranges::all_of(set->chips, [&](std::size_t c) { return left(c) > 0; })) take(*set);

        // The spare copies of chips joined: the bytes of one that is.
        for (const auto& [chip, files] : copies) {
            if (used[chip] == 0) continue;
            for (std::size_t i = used[chip]; i < files.size(); ++i) {
                entries_[files[i]].notJoined = "A spare copy: its bytes are those of " + PartText(entries_[files[0]].part) +
                                               ", which is joined.";
                spareOf_.emplace_back(files[i], files[0]);
            }
        }
        // Chips that make an image nothing confirms with others left out too,
        // each said with the set tried whose names its name shares most of:
        // its own image's chips, where they are named alike.
        const auto shared = [&](std::size_t chip, const FoundSet& set) {
            std::size_t length = 0;
            for (const std::size_t other : set.chips)
                if (other != chip) length += SharedNameLength(chip, other);
            return length;
        };
        std::map<std::size_t, const FoundSet*> triedWith;
        for (const auto& set : doubtful) {
            if (std::ranges::any_of(set.chips, [&](std::size_t c) { return used[c] > 0; })) continue;
            for (const std::size_t chip : set.chips)
                if (const FoundSet*& best = triedWith[chip]; !best || shared(chip, set) > shared(chip, *best)) best = &set;
        }
        for (const auto& [chip, set] : triedWith) {
            std::vector<std::string> names;
            for (const std::size_t place : set->joined.order) names.push_back(PartText(entries_[set->chips[place]].part));
            const std::string doubt = DoubtText(set->joined, names);
            std::vector<std::string> others;
            for (const std::size_t other : set->chips)
                if (other != chip) others.push_back(PartText(entries_[other].part));
            for (const std::size_t file : copies[chip])
                if (!entries_[file].notJoined) entries_[file].notJoined = "Not joined with " + Listed(others) + ": " + doubt;
        }
        return taken;
    }

    // How much of their names two files share from the start: copies of a
    // set's chips are named alike.
    std::size_t SharedNameLength(std::size_t file, std::size_t other) const {
        const std::string name = PartText(entries_[file].part), otherName = PartText(entries_[other].part);
        return static_cast<std::size_t>(std::ranges::mismatch(name, otherName).in1 - name.begin());
    }

    // The largest chip a chip file may hold (ChipFileOf); its own size when
    // only the catalogue calls it a chip.
    static std::size_t HeldChipSize(const Entry& entry) {
        std::size_t held = 0;
        for (const ChipLayout& layout : kChipLayouts)
            if (!ChipFileOf(entry.chipBytes, layout).empty()) held = std::max(held, ChipSize(layout));
        return held == 0 ? entry.size : held;
    }

    static std::string Listed(const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        return text;
    }

    static std::string PartText(const ItemPart& part) {
        return ShownName(part.path) + (part.member ? " [" + ShownName(*part.member) + "]" : "");
    }

    void MakeItems(AuditResult& result) {
        for (auto& input : results_)
            for (auto& entry : input.entries) {
                if (entry.imageKey) entry.image = keeper_.Take(*entry.imageKey, entry.place);
                entries_.push_back(std::move(entry));
            }
        // Chip files by group and the chip they hold: one chip of a set may
        // be read as a larger EPROM than its partners.
        std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> chipFiles;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i].chipBytes.empty()) chipFiles[{entries_[i].group, HeldChipSize(entries_[i])}].push_back(i);
        std::map<std::size_t, AuditItem> setAt;  // a set's item, at its first chip's place
        std::vector<std::size_t> setOf(entries_.size(), SIZE_MAX);  // the first chip's place of the set a file is in
        for (const auto& [key, candidates] : chipFiles)
            for (auto& [picked, joined] : ChooseSets(candidates)) {
                const std::size_t first = *std::ranges::min_element(picked);
                for (const std::size_t i : picked) setOf[i] = first;
                setAt.emplace(first, SetItem(picked, std::move(joined)));
            }
        std::vector<std::size_t> itemOf(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (const auto set = setAt.find(i); set != setAt.end()) result.items.push_back(std::move(set->second));
            itemOf[i] = result.items.size() - 1;
            if (setOf[i] == SIZE_MAX) {
                result.items.push_back(FileItem(std::move(entries_[i])));
                itemOf[i] = result.items.size() - 1;
            }
        }
        for (const auto& [spare, chip] : spareOf_) sameImage_.emplace_back(itemOf[spare], itemOf[setOf[chip]]);
    }

    AuditItem SetItem(const std::vector<std::size_t>& picked, JoinResult joined) {
        AuditItem item;
        const ChipLayout layout = JoinedChipSet(picked.size(), joined.image.size() / picked.size());
        for (std::size_t chip = 0; chip < joined.order.size(); ++chip) {
            Entry& entry = entries_[picked[joined.order[chip]]];
            ItemPart part = entry.part;
            part.chip = PlaceOf(layout, chip);
            part.hashes = entry.report.hashes;
            part.bytes = std::move(entry.chipBytes);
            item.parts.push_back(std::move(part));
            partMatches_.push_back(MatchesOf(rows_, entry.report.known));
        }
        item.status = ItemStatus::ChipSet;
        item.report = ReportDump(rows_.Searched(), joined.image, true);
        item.known = MatchesOf(rows_, item.report.known);
        std::ranges::move(GamesOfChips(std::span(partMatches_).last(item.parts.size())), std::back_inserter(item.known));
        item.size = joined.image.size();
        const bool kept = !item.known.empty() && keeper_.Claim(item.report.hashes);
        if (kept) item.image = std::move(joined.image);
        // The chips' bytes go to collect only with the image they make.
        if (!kept || !std::ranges::any_of(item.known, [](const ItemMatch& match) { return match.part.has_value(); }))
            for (auto& part : item.parts) part.bytes = {};
        return item;
    }

    // The DAT games whose dumped roms are exactly the chips of one set, each
    // chip one of them: a match for each chip, `part` saying which.
    std::vector<ItemMatch> GamesOfChips(std::span<const std::vector<ItemMatch>> chips) const {
        std::map<std::pair<std::size_t, std::string>, std::vector<ItemMatch>> byGame;
        for (std::size_t part = 0; part < chips.size(); ++part)
            for (const ItemMatch& match : chips[part]) {
                if (!match.dat) continue;
                auto& roms = byGame[{*match.dat, match.game}];
                // A chip is one rom of the game, however many of its roms have those bytes.
                if (std::ranges::any_of(roms, [&](const ItemMatch& taken) { return taken.part == part || taken.rom == match.rom; }))
                    continue;
                roms.push_back(match);
                roms.back().part = part;
            }
        std::vector<ItemMatch> games;
        for (auto& [game, roms] : byGame)
            if (roms.size() == chips.size() && rows_.DumpedRomsOf(roms.front()) == roms.size())
                std::ranges::move(roms, std::back_inserter(games));
        return games;
    }

    AuditItem FileItem(Entry entry) {
        AuditItem item;
        item.parts.push_back(std::move(entry.part));
        item.known = MatchesOf(rows_, entry.report.known);
        item.repaired = std::move(entry.repaired);
        item.size = entry.size;
        item.image = std::move(entry.image);
        item.notJoined = std::move(entry.notJoined);
        const bool badDump = std::ranges::any_of(entry.report.known, [](const KnownDump* row) { return row->badDump; }) ||
                             Has(entry.report, Problem::BadRomCrc);
        if (badDump)
            item.status = ItemStatus::BadDump;
        else if (item.repaired)
            item.status = ItemStatus::Repairable;
        else if (Has(entry.report, Problem::SplitChip))
            item.status = ItemStatus::Chip;
        else if (!item.known.empty())
            item.status = ItemStatus::Known;
        else if (entry.report.kind != RomKind::Unknown)
            item.status = ItemStatus::Unknown;
        else
            item.status = ItemStatus::NotTos;
        item.report = std::move(entry.report);
        return item;
    }

    // How the items cover each DAT's games.
    void Cover(AuditResult& result) const {
        enum class Presence { Missing, Bad, Repairable, Good };
        for (std::size_t d = 0; d < dats_.size(); ++d) {
            // The best presence of each game's roms, by game and rom name.
            std::map<std::pair<std::string, std::string>, Presence> found;
            const auto note = [&](const std::vector<ItemMatch>& matches, Presence presence) {
                for (const auto& match : matches)
                    if (match.dat == d) {
                        auto& best = found[{match.game, match.rom}];
                        best = std::max(best, match.row->badDump ? Presence::Bad : presence);
                    }
            };
            for (const auto& item : result.items) {
                note(item.known, item.status == ItemStatus::BadDump ? Presence::Bad : Presence::Good);
                if (item.repaired) note(item.repaired->known, Presence::Repairable);
            }
            for (const auto& matches : partMatches_) note(matches, Presence::Good);

            DatCoverage coverage;
            for (const auto& game : dats_[d].dat.games) {
                ++coverage.games;
                std::vector<Presence> roms;
                for (const auto& rom : game.roms) {
                    if (rom.status == RomStatus::NoDump) continue;
                    const auto it = found.find({game.name, rom.name});
                    roms.push_back(it == found.end() ? Presence::Missing : it->second);
                }
                const auto count = [&](Presence p) { return std::ranges::count(roms, p); };
                if (roms.empty() || count(Presence::Missing) == static_cast<std::ptrdiff_t>(roms.size()))
                    coverage.missing.push_back(game.name);
                else if (count(Presence::Missing) > 0)
                    coverage.partial.push_back(game.name);
                else if (count(Presence::Bad) > 0)
                    coverage.badDumps.push_back(game.name);
                else if (count(Presence::Repairable) > 0)
                    coverage.repairable.push_back(game.name);
                else
                    coverage.complete.push_back(game.name);
            }
            result.dats.push_back(std::move(coverage));
        }
    }

    // Items that stand for one image: the same bytes, or bytes that become
    // the same image once repaired or joined; a spare copy of a chip with
    // the set that joins the chip.
    void FindDuplicates(AuditResult& result) const {
        std::vector<std::size_t> group(result.items.size());  // each item's first item of its image
        std::iota(group.begin(), group.end(), 0);
        const auto root = [&](std::size_t i) {
            while (group[i] != i) i = group[i];
            return i;
        };
        const auto unite = [&](std::size_t a, std::size_t b) {
            const std::size_t first = root(a), second = root(b);
            group[std::max(first, second)] = std::min(first, second);
        };
        std::map<std::string, std::size_t> byImage;
        for (std::size_t i = 0; i < result.items.size(); ++i) {
            const AuditItem& item = result.items[i];
            if (item.status == ItemStatus::NotTos) continue;
            const auto& hashes = item.repaired && item.repaired->hashes ? item.repaired->hashes : item.report.hashes;
            if (!hashes) continue;
            if (const auto [first, added] = byImage.emplace(hashes->sha1, i); !added) unite(i, first->second);
        }
        for (const auto& [spare, set] : sameImage_) unite(spare, set);
        std::map<std::size_t, std::vector<std::size_t>> groups;
        for (std::size_t i = 0; i < result.items.size(); ++i) groups[root(i)].push_back(i);
        for (auto& [first, items] : groups)
            if (items.size() > 1) result.duplicates.push_back(std::move(items));
        std::ranges::sort(result.duplicates);
    }

    // Each image once, by its naming item, under every machine it runs on.
    static void ListByMachine(AuditResult& result) {
        std::vector<std::size_t> images;  // the naming item of each image, in the items' order
        std::vector<bool> inGroup(result.items.size(), false);
        for (const auto& group : result.duplicates) {
            for (const std::size_t i : group) inGroup[i] = true;
            images.push_back(NamingItem(result, group));
        }
        for (std::size_t i = 0; i < result.items.size(); ++i)
            if (!inGroup[i]) images.push_back(i);
        std::ranges::sort(images);

        for (const std::string_view machine : kRunsOnMachines) result.machines.push_back({std::string(machine), {}});
        for (const std::size_t i : images) {
            const AuditItem& item = result.items[i];
            const bool repaired = item.status == ItemStatus::Repairable;
            const bool image = repaired || item.status == ItemStatus::Known || item.status == ItemStatus::ChipSet ||
                               item.status == ItemStatus::Unknown;
            const std::optional<RunsOn>& runsOn = (repaired ? item.repaired->report : item.report).runsOn;
            if (!image || !runsOn) continue;
            for (const auto& machine : runsOn->machines) {
                auto listed = std::ranges::find(result.machines, machine, &MachineImages::machine);
                if (listed == result.machines.end()) listed = result.machines.insert(listed, {machine, {}});
                listed->images.push_back({i, runsOn->realHardware, repaired});
            }
        }
    }

    // Combinations of chip files tried for one set size in one group: enough
    // for every set of a folder that holds a few boards' chips.
    static constexpr std::size_t kMostCombinations = 500;

    const std::vector<AuditInput>& inputs_;
    const std::vector<AuditDat>& dats_;
    const DatRows rows_;
    ImageKeeper keeper_;
    std::vector<InputResult> results_;
    std::vector<Entry> entries_;
    std::vector<std::vector<ItemMatch>> partMatches_;  // the chips of sets' own matches
    std::vector<std::pair<std::size_t, std::size_t>> spareOf_;     // a spare copy's file, and the file of its bytes joined
    std::vector<std::pair<std::size_t, std::size_t>> sameImage_;  // the items of a spare copy and of its set
};

}  // namespace

std::size_t NamingItem(const AuditResult& result, std::span<const std::size_t> items) {
    const auto rank = [&](std::size_t i) {
        switch (result.items[i].status) {
        case ItemStatus::Known: return 0;
        case ItemStatus::ChipSet: return 1;
        case ItemStatus::Unknown: return 2;
        case ItemStatus::Repairable: return 3;
        default: return 4;
        }
    };
    return *std::ranges::min_element(items, {}, rank);
}

AuditResult AuditCollection(const Catalogue& catalogue, const std::vector<AuditInput>& inputs,
                            const std::vector<AuditDat>& dats, bool keepImages) {
    return Auditor(catalogue, inputs, dats, keepImages).Run();
}

}  // namespace quenlow
