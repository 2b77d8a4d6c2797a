#include "inspect/audit/Collect.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "inspect/dump/DumpReport.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

// Longer names than this are cut: well within every file system's 255.
constexpr std::size_t kMostNameBytes = 120;

// Cuts `name` to `limit` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return std::string(name);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

// What an item gives to collect: its image as it is, or repaired.
struct Offer {
    std::size_t item;
    bool repaired;
    const std::vector<ItemMatch>* known;
    const DumpHashes* hashes;
    std::uint64_t size;
};

std::optional<Offer> OfferOf(const AuditResult& audit, std::size_t index) {
    const AuditItem& item = audit.items[index];
    switch (item.status) {
    case ItemStatus::Known:
    case ItemStatus::ChipSet:
        if (item.known.empty() || !item.report.hashes) return std::nullopt;
        return Offer{index, false, &item.known, &*item.report.hashes, item.size};
    case ItemStatus::Repairable:
        if (!item.repaired || item.repaired->known.empty() || !item.repaired->hashes) return std::nullopt;
        return Offer{index, true, &item.repaired->known, &*item.repaired->hashes, item.repaired->size};
    default: return std::nullopt;
    }
}

// Why a TOS item gives nothing to collect; nothing for a file that is no
// TOS image.
std::optional<std::string> WhyNotOffered(const AuditItem& item) {
    switch (item.status) {
    case ItemStatus::Repairable:
        if (!item.repaired) return std::nullopt;
        return "once repaired (" + std::string(NameOf(item.repaired->code)) +
               ") it is an image nothing lists: it has no name to take";
    case ItemStatus::Known:
    case ItemStatus::ChipSet:
    case ItemStatus::Unknown: return "an image nothing lists: it has no name to take";
    case ItemStatus::Chip: return "a chip alone: only whole images and sets of chips are collected";
    case ItemStatus::BadDump: return "a bad dump: only good images are collected";
    default: return std::nullopt;
    }
}

// The first DAT given that lists the offer, as an image or chip by chip.
std::optional<std::size_t> FirstDat(const Offer& offer) {
    std::optional<std::size_t> first;
    for (const auto& match : *offer.known)
        if (match.dat && (!first || *match.dat < *first)) first = match.dat;
    return first;
}

// The names an offer wants, with the chip each is of: the first DAT's rom
// for the image, or one rom for each chip where that DAT lists the chips
// (of its first such game); else the catalogue's name for the image.
std::vector<std::pair<std::string, std::optional<std::size_t>>> NamesFor(const Offer& offer, const CatalogueNames& names) {
    std::vector<std::pair<std::string, std::optional<std::size_t>>> wanted;
    if (const auto dat = FirstDat(offer)) {
        const ItemMatch* game = nullptr;
        for (const auto& match : *offer.known) {
            if (match.dat != dat) continue;
            if (!match.part) return {{match.rom, std::nullopt}};
            if (!game) game = &match;
            if (match.game == game->game) wanted.emplace_back(match.rom, match.part);
        }
        return wanted;
    }
    if (auto name = names.NameOf({offer.size, offer.hashes->crc32, offer.hashes->md5, offer.hashes->sha1}))
        wanted.emplace_back(std::move(*name), std::nullopt);
    return wanted;
}

}  // namespace

std::string FileNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::optional<std::string> SafeFileName(std::string_view name) {
    // The last part of a path, whichever separator it uses.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        safe += byte < 0x20 || byte == 0x7F || std::string_view("<>:\"|?*").find(c) != std::string_view::npos ? '_' : c;
    }
    const auto strip = [&] {
        while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
        while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
    };
    strip();
    if (safe.size() > kMostNameBytes) {
        const auto dot = safe.rfind('.');
        const std::string ending = dot != std::string::npos && safe.size() - dot <= 8 ? safe.substr(dot) : "";
        safe = CutUtf8(safe, kMostNameBytes - ending.size()) + ending;
        strip();
    }
    if (safe.empty()) return std::nullopt;
    if (IsWindowsDeviceName(safe)) safe = "_" + safe;
    return safe;
}

Collectable CollectableImages(const AuditResult& audit, bool repair) {
    Collectable collectable;
    // The first item of each image, as it is before any repaired copy.
    std::map<std::string, Offer> images;
    std::vector<std::string> order;
    for (std::size_t i = 0; i < audit.items.size(); ++i) {
        const auto offer = OfferOf(audit, i);
        if (!offer) {
            if (auto why = WhyNotOffered(audit.items[i])) collectable.refused.push_back({i, std::move(*why)});
            continue;
        }
        if (offer->repaired && !repair) {
            collectable.refused.push_back({i, "repairable (" + std::string(NameOf(audit.items[i].repaired->code)) + ")",
                                           {RemedyKind::CollectRepaired}});
            continue;
        }
        // The audit keeps each image's bytes with whichever copy its threads
        // read first: the copy that holds them stands for the image, as it is
        // before repaired.
        const auto holds = [&](const Offer& o) { return !audit.items[o.item].image.empty(); };
        const auto [at, added] = images.emplace(offer->hashes->sha1, *offer);
        if (added)
            order.push_back(offer->hashes->sha1);
        else if ((at->second.repaired && !offer->repaired) ||
                 (at->second.repaired == offer->repaired && !holds(at->second) && holds(*offer)))
            at->second = *offer;
    }
    // A repairable file refused above whose image is collected anyway needs
    // no word.
    std::erase_if(collectable.refused, [&](const NotCollected& refused) {
        const auto& repaired = audit.items[refused.item].repaired;
        return repaired && repaired->hashes && images.contains(repaired->hashes->sha1);
    });
    for (const auto& sha1 : order) collectable.images.push_back({images.at(sha1).item, images.at(sha1).repaired});
    return collectable;
}

std::optional<std::string> ImageName(const AuditResult& audit, const CollectableImage& image, const CatalogueNames& names) {
    const Offer offer = *OfferOf(audit, image.item);
    const auto wanted = NamesFor(offer, names);
    if (wanted.size() == 1 && !wanted.front().second) return wanted.front().first;
    return names.NameOf({offer.size, offer.hashes->crc32, offer.hashes->md5, offer.hashes->sha1});
}

CollectionPlan PlanCollection(const AuditResult& audit, bool repair, const CatalogueNames& names) {
    Collectable collectable = CollectableImages(audit, repair);
    CollectionPlan plan{{}, std::move(collectable.refused)};

    // Each image's files by FileNameKey; an image whose files would clash
    // with another's is refused whole, never written in part.
    std::map<std::string, std::vector<PlannedFile>> byName;
    for (const CollectableImage& image : collectable.images) {
        const Offer offer = *OfferOf(audit, image.item);
        const auto wanted = NamesFor(offer, names);
        if (wanted.empty()) {
            plan.refused.push_back({offer.item, "no rom of the catalogue's DAT has its hashes: it has no name to take"});
            continue;
        }
        std::vector<PlannedFile> files;
        for (const auto& [want, part] : wanted) {
            const auto name = SafeFileName(want);
            if (!name) {
                plan.refused.push_back({offer.item, "its name \"" + want + "\" gives no file name"});
                files.clear();
                break;
            }
            files.push_back({offer.item, *name, part});
        }
        for (auto& file : files) byName[FileNameKey(file.name)].push_back(std::move(file));
    }
    std::map<std::size_t, std::string> clashing;  // by item, a name it shares
    for (const auto& [key, files] : byName)
        if (files.size() > 1)
            for (const auto& file : files) clashing.try_emplace(file.item, file.name);
    for (const auto& [item, name] : clashing)
        plan.refused.push_back({item, "another image takes the name " + name + " too: neither is collected"});
    for (auto& [key, files] : byName)
        for (auto& file : files)
            if (!clashing.contains(file.item)) plan.files.push_back(std::move(file));
    std::ranges::sort(plan.files, {}, [](const PlannedFile& file) { return std::pair(file.item, file.part); });
    std::ranges::stable_sort(plan.refused, {}, &NotCollected::item);
    return plan;
}

std::span<const std::uint8_t> PlannedBytes(const AuditResult& audit, const PlannedFile& file) {
    const AuditItem& item = audit.items[file.item];
    return file.part ? std::span<const std::uint8_t>(item.parts[*file.part].bytes) : std::span<const std::uint8_t>(item.image);
}

Collected CollectInto(const AuditResult& audit, const CollectionPlan& plan, const std::u16string& folder,
                      const std::vector<std::u16string>& inputs, bool force) {
    Collected collected{folder, {}, {}, plan.refused, {}, {}, false};
    std::vector<OutputFile> files;
    std::vector<std::size_t> writing;
    std::vector<std::u16string> subfolders;  // the folders inside `folder` the files written go in, each after its own
    std::map<std::u16string, std::string> notFolders;  // what is in a subfolder's place, said
    for (const auto& file : plan.files) {
        std::u16string inside = folder;
        std::vector<std::u16string> chain;
        std::optional<std::string> blocked;
        for (const auto& name : file.folders) {
            inside = PathInFolder(inside, Utf16(name));
            chain.push_back(inside);
            const auto known = notFolders.find(inside);
            if (known != notFolders.end()) {
                blocked = known->second;
                break;
            }
            if (const Target target = TargetAt(inside); target != Target::Missing && target != Target::Folder) {
                blocked = notFolders[inside] = ShownName(inside) + " is " + WhatIs(target) + ", not a folder";
                break;
            }
        }
        if (blocked) {
            collected.refused.push_back({file.item, *blocked});
            continue;
        }
        const std::u16string path = PathInFolder(inside, Utf16(file.name));
        const std::span<const std::uint8_t> image = PlannedBytes(audit, file);
        if (const Target target = TargetAt(path); target != Target::Missing) {
            // A file that holds the image already needs no write, so that
            // it is an input too is no obstacle.
            if (FileHolds(path, image)) {
                collected.present.emplace_back(file.item, path);
                continue;
            }
            // The name is the DAT's or the catalogue's, not the user's to choose.
            if (auto why = WhyInputKept(path, inputs)) {
                collected.refused.push_back({file.item, std::move(*why), {RemedyKind::CollectElsewhere}});
                continue;
            }
            if (const auto why = WhyNotReplaced(path, target)) {
                collected.refused.push_back({file.item, *why});
                continue;
            }
            if (!force) {
                collected.refused.push_back({file.item, ShownName(path) + " exists with other bytes", {RemedyKind::Replace}});
                continue;
            }
        }
        files.push_back({path, image});
        writing.push_back(file.item);
        for (auto& made : chain)
            if (std::ranges::find(subfolders, made) == subfolders.end()) subfolders.push_back(std::move(made));
    }
    std::ranges::sort(collected.refused, {}, &NotCollected::item);
    const auto written = [&](const std::vector<std::u16string>& unconfirmed) {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (std::ranges::find(unconfirmed, files[i].path) == unconfirmed.end())
                collected.written.emplace_back(writing[i], files[i].path);
    };
    if (!files.empty()) {
        try {
            WriteConfirmed(files, {.replace = force, .folder = folder, .inputs = inputs, .subfolders = subfolders});
            written({});
        } catch (const UnconfirmedWrite& unconfirmed) {
            written(unconfirmed.paths());
            collected.failure = unconfirmed.what();
        } catch (const WriteError& error) {
            collected.failure = error.reason() + "; nothing was collected";
            collected.failureRemedy = error.remedy();
        }
    }
    collected.folderExists = IsFolder(folder);
    return collected;
}

}  // namespace quenlow
