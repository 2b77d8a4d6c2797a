#include "inspect/audit/CollectionDat.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "inspect/audit/Collect.h"
#include "inspect/dat/CatalogueDat.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"

namespace quenlow {
namespace {

std::string FileNameOf(const ItemPart& part) { return part.member ? *part.member : Utf8(FileNamePart(part.path)); }

// A name without its folder, split before its ending: "a/x.IMG" gives "x"
// and ".IMG".
std::pair<std::string, std::string> StemAndEnding(std::string name) {
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// What an item's game lists: the image a ROM manager should look for. A
// repairable dump's game lists the image once repaired, so that the DAT
// asks for the good image and the faulty file is known as one to repair.
struct Listed {
    const AuditItem* item;  // borrowed
    std::uint64_t size;
    const DumpHashes* hashes;  // borrowed
    RomStatus status;
};

std::optional<Listed> ListedOf(const AuditItem& item) {
    if (item.status == ItemStatus::NotTos || !item.report.hashes) return std::nullopt;
    if (item.status == ItemStatus::Repairable && item.repaired && item.repaired->hashes)
        return Listed{&item, item.repaired->size, &*item.repaired->hashes, RomStatus::Good};
    return Listed{&item, item.size, &*item.report.hashes,
                  item.status == ItemStatus::BadDump ? RomStatus::BadDump : RomStatus::Good};
}

// Game and rom names no other game's or rom's names are once made safe and
// compared by FileNameKey, as collect names files, so that every rom of the
// DAT can be collected into one folder.
class UniqueNames {
public:
    // `base` as it stands, else with -2, -3, ...: the first whose game
    // name and rom names are all free, and the roms; `roms(game, files)`
    // gives a game's roms, by the files' own names first where `files`.
    template <typename Roms>
    std::pair<std::string, std::vector<std::string>> Take(const std::string& base, Roms roms) {
        // Tried as it is by the files' names, as it is otherwise, then
        // numbered from 2.
        for (int attempt = 0;; ++attempt) {
            const int n = attempt < 2 ? 1 : attempt;
            const std::string game = n == 1 ? base : base + "-" + std::to_string(n);
            std::vector<std::string> names = roms(game, attempt == 0);
            std::set<std::string> keys;
            for (const auto& name : names) keys.insert(Key(name));
            if (games_.contains(Key(game)) || keys.size() < names.size() ||
                std::ranges::any_of(keys, [&](const std::string& key) { return roms_.contains(key); }))
                continue;
            games_.insert(Key(game));
            roms_.insert(keys.begin(), keys.end());
            return {game, std::move(names)};
        }
    }

private:
    static std::string Key(const std::string& name) { return FileNameKey(SafeFileName(name).value_or(name)); }

    std::set<std::string> games_, roms_;
};

DatGame GameOf(const Listed& listed, const std::optional<std::string>& catalogueName, UniqueNames& names) {
    const AuditItem& item = *listed.item;
    const bool chips = item.status == ItemStatus::ChipSet;
    // Named as the catalogue's DAT names the image, else after the file.
    // Named, not bound: a lambda below takes the ending, which clang before
    // 16 cannot capture from a structured binding.
    std::pair<std::string, std::string> named =
        StemAndEnding(catalogueName ? *catalogueName : FileNameOf(item.parts.front()));
    std::string& base = named.first;
    const std::string& ending = named.second;
    std::optional<ChipLayout> layout;
    if (chips) {
        layout = JoinedChipSet(item.parts.size(), item.size / item.parts.size());
        // A chip file named as split names it ("x-HI.bin") names its set "x".
        const std::string tag = "-" + ChipTag(*layout, 0);
        if (!catalogueName && base.size() > tag.size() && FileNameKey(base).ends_with(FileNameKey(tag)))
            base.erase(base.size() - tag.size());
    }
    // A chip keeps its file's name, as a ROM manager knows a MAME set's
    // chips, where that is free; else it takes its game's name and its chip
    // as split names it.
    const auto romNames = [&](const std::string& game, bool files) {
        std::vector<std::string> roms;
        if (!chips) return std::vector<std::string>{game + ending};
        for (std::size_t chip = 0; chip < item.parts.size(); ++chip) {
            const auto [stem, chipEnding] = StemAndEnding(FileNameOf(item.parts[chip]));
            roms.push_back(files ? stem + chipEnding
                                        : game + "-" + ChipTag(*layout, chip) + (chipEnding.empty() ? ".bin" : chipEnding));
        }
        return roms;
    };
    const auto [game, roms] = names.Take(base, romNames);
    DatGame entry{game, game, {}, 0};
    if (listed.hashes != &*item.report.hashes)
        entry.description += ": " + FileNameOf(item.parts.front()) + " once repaired (" +
                             std::string(NameOf(item.repaired->code)) + ")";
    if (chips) {
        for (std::size_t chip = 0; chip < item.parts.size(); ++chip) {
            const ItemPart& part = item.parts[chip];
            entry.roms.push_back({roms[chip], part.size, part.hashes->crc32, part.hashes->md5, part.hashes->sha1,
                                  listed.status, 0});
        }
    } else {
        const DumpHashes& hashes = *listed.hashes;
        entry.roms.push_back({roms.front(), listed.size, hashes.crc32, hashes.md5, hashes.sha1, listed.status, 0});
    }
    return entry;
}

}  // namespace

Dat CollectionDat(const Catalogue& catalogue, const AuditResult& result) {
    const CatalogueNames catalogueNames(catalogue);
    Dat dat;
    dat.header.name = "Quenlow collection";
    dat.header.description = "The TOS ROM images of a collection, as Quenlow's audit found them";
    // Each image once, by what its game lists.
    std::vector<std::pair<Listed, std::optional<std::string>>> images;
    std::set<std::string> seen;
    for (const auto& item : result.items) {
        const auto listed = ListedOf(item);
        if (!listed || !seen.insert(listed->hashes->sha1).second) continue;
        images.emplace_back(*listed, catalogueNames.NameOf({listed->size, listed->hashes->crc32,
                                                            listed->hashes->md5, listed->hashes->sha1}));
    }
    // The images the catalogue names take their names first, so that a file
    // named like one never moves the catalogue's name aside.
    UniqueNames names;
    std::vector<std::optional<DatGame>> games(images.size());
    for (const bool known : {true, false})
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i].second.has_value() == known) games[i] = GameOf(images[i].first, images[i].second, names);
    for (auto& game : games) dat.games.push_back(std::move(*game));
    return dat;
}

}  // namespace quenlow
