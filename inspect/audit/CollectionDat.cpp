#include "inspect/audit/CollectionDat.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "inspect/dat/CatalogueDat.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

std::string FileNameOf(const ItemPart& part) { return part.member ? *part.member : Utf8(FileNamePart(part.path)); }

// The name a collection's DAT gives an item: the catalogue's where it knows
// the image, else the file's or member's own name; without its folder and
// its ending either way.
std::string GameNameOf(const AuditItem& item, const CatalogueNames& names) {
    std::optional<std::string> known;
    if (!item.known.empty() && item.report.hashes) {
        const DumpHashes& hashes = *item.report.hashes;
        known = names.NameOf({item.size, hashes.crc32, hashes.md5, hashes.sha1});
    }
    std::string name = known ? *known : FileNameOf(item.parts.front());
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

Dat CollectionDat(const AuditResult& result) {
    const CatalogueNames names;
    Dat dat;
    dat.header.name = "Quenlow collection";
    dat.header.description = "The TOS ROM images of a collection, as quenlow-cli audit found them";
    std::set<std::string> images, games;
    for (const auto& item : result.items) {
        if (item.status == ItemStatus::NotTos || !item.report.hashes || !images.insert(item.report.hashes->sha1).second)
            continue;
        const std::string base = GameNameOf(item, names);
        std::string game = base;
        for (int n = 2; !games.insert(game).second; ++n) game = base + "-" + std::to_string(n);
        DatGame entry{game, game, {}, 0};
        const RomStatus status = item.status == ItemStatus::BadDump ? RomStatus::BadDump : RomStatus::Good;
        if (item.status == ItemStatus::ChipSet) {
            for (const auto& part : item.parts)
                entry.roms.push_back({FileNameOf(part), part.size, part.hashes->crc32, part.hashes->md5,
                                      part.hashes->sha1, status, 0});
        } else {
            const auto& hashes = *item.report.hashes;
            entry.roms.push_back({item.known.empty() ? FileNameOf(item.parts.front()) : game + ".img", item.size,
                                  hashes.crc32, hashes.md5, hashes.sha1, status, 0});
        }
        dat.games.push_back(std::move(entry));
    }
    return dat;
}

}  // namespace quenlow
