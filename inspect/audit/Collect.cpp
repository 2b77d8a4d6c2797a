#include "inspect/audit/Collect.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "inspect/dump/DumpReport.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

// Longer names than this are cut: well within every file system's 255.
constexpr std::size_t kMostNameBytes = 120;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
    std::string folded(text);
    std::ranges::transform(folded, folded.begin(), Lower);
    return folded;
}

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
        // The repaired image is as large as the rows it matches.
        return Offer{index, true, &item.repaired->known, &*item.repaired->hashes, item.repaired->known.front().row->size};
    default: return std::nullopt;
    }
}

// Whether the file at `path` holds exactly `bytes`.
bool Holds(const std::u16string& path, std::span<const std::uint8_t> bytes, DumpBuffer& buffer) {
    if (!IsRegularFile(path)) return false;
    try {
        const std::size_t read = ReadHead(path, buffer.Bytes(), FileSharing::Readers);
        return read == bytes.size() && std::equal(bytes.begin(), bytes.end(), buffer.Bytes().begin());
    } catch (const InspectError&) {
        return false;
    }
}

std::optional<std::string> NameFor(const Offer& offer, const CatalogueNames& names) {
    const ItemMatch* dat = nullptr;
    for (const auto& match : *offer.known)
        if (match.dat && (!dat || *match.dat < *dat->dat)) dat = &match;
    if (dat) return dat->rom;
    return names.NameOf({offer.size, offer.hashes->crc32, offer.hashes->md5, offer.hashes->sha1});
}

}  // namespace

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

CollectionPlan PlanCollection(const AuditResult& audit, bool repair, const CatalogueNames& names) {
    CollectionPlan plan;
    // The first item of each image, as it is before any repaired copy.
    std::map<std::string, Offer> images;
    std::vector<std::string> order;
    for (std::size_t i = 0; i < audit.items.size(); ++i) {
        const auto offer = OfferOf(audit, i);
        if (!offer) continue;
        if (offer->repaired && !repair) {
            plan.refused.push_back({i, "repairable (" + std::string(NameOf(audit.items[i].repaired->code)) +
                                           "): add --repair to collect it repaired"});
            continue;
        }
        const auto [at, added] = images.emplace(offer->hashes->sha1, *offer);
        if (added)
            order.push_back(offer->hashes->sha1);
        else if (at->second.repaired && !offer->repaired)
            at->second = *offer;
    }
    // A repairable file refused above whose image is collected anyway needs
    // no word.
    std::erase_if(plan.refused, [&](const NotCollected& refused) {
        return images.contains(audit.items[refused.item].repaired->hashes->sha1);
    });

    std::map<std::string, std::vector<PlannedFile>> byName;  // case aside
    for (const auto& sha1 : order) {
        const Offer& offer = images.at(sha1);
        const auto wanted = NameFor(offer, names);
        if (!wanted) {
            plan.refused.push_back({offer.item, "no rom of the catalogue's DAT has its hashes: it has no name to take"});
            continue;
        }
        const auto name = SafeFileName(*wanted);
        if (!name) {
            plan.refused.push_back({offer.item, "its name \"" + *wanted + "\" gives no file name"});
            continue;
        }
        byName[Folded(*name)].push_back({offer.item, *name});
    }
    for (auto& [folded, files] : byName) {
        if (files.size() == 1) {
            plan.files.push_back(files.front());
            continue;
        }
        for (const auto& file : files)
            plan.refused.push_back({file.item, "another image takes the name " + file.name + " too: neither is collected"});
    }
    std::ranges::sort(plan.files, {}, &PlannedFile::item);
    std::ranges::sort(plan.refused, {}, &NotCollected::item);
    return plan;
}

Collected CollectInto(const AuditResult& audit, const CollectionPlan& plan, const std::u16string& folder,
                      const std::vector<AuditInput>& inputs, bool force) {
    Collected collected{folder, {}, {}, plan.refused, {}, false};
    DumpBuffer buffer;
    std::vector<OutputFile> files;
    std::vector<std::size_t> writing;
    for (const auto& file : plan.files) {
        const std::u16string path = PathInFolder(folder, Utf16(file.name));
        const std::vector<std::uint8_t>& image = audit.items[file.item].image;
        if (const Target target = TargetAt(path); target != Target::Missing) {
            // A file that holds the image already needs no write, so that
            // it is an input too is no obstacle.
            if (Holds(path, image, buffer)) {
                collected.present.emplace_back(file.item, path);
                continue;
            }
            if (std::ranges::any_of(inputs, [&](const AuditInput& input) { return SameFile(path, input.path); })) {
                collected.refused.push_back({file.item, ShownName(path) + " is an input: an input is never written over"});
                continue;
            }
            if (const auto why = WhyNotReplaced(path, target)) {
                collected.refused.push_back({file.item, *why});
                continue;
            }
            if (!force) {
                collected.refused.push_back({file.item, ShownName(path) + " exists with other bytes: add --force to replace it"});
                continue;
            }
        }
        files.push_back({path, image});
        writing.push_back(file.item);
    }
    std::ranges::sort(collected.refused, {}, &NotCollected::item);
    if (!files.empty()) {
        try {
            WriteAllOrNothing(files, force, folder);
            // What is on disk now is checked, not what was meant to be.
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (Holds(files[i].path, files[i].bytes, buffer))
                    collected.written.emplace_back(writing[i], files[i].path);
                else
                    collected.failure = ShownName(files[i].path) + " does not read back as written: check the disk";
            }
        } catch (const WriteError& error) {
            collected.failure = std::string(error.what()) + "; nothing was collected";
        }
    }
    collected.folderExists = IsFolder(folder);
    return collected;
}

}  // namespace quenlow
