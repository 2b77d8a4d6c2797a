#include "inspect/audit/CollectFor.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace quenlow {
namespace {

// An image that boots there, or may, with how it fits.
struct Candidate {
    std::size_t item;
    bool repaired;
    FrontEndFit fit;
    ChoiceReason reason;
};

const DumpReport& ReportOf(const AuditResult& audit, const CollectableImage& image) {
    const AuditItem& item = audit.items[image.item];
    return image.repaired ? item.repaired->report : item.report;
}

ChoiceReason ReasonOf(const FrontEndRow& row, const FrontEndFit& fit) {
    // Where the front end checks nothing, its check tells no image apart.
    if (fit.accepted && !row.listed.empty()) return ChoiceReason::Accepted;
    if (fit.boots == true && std::ranges::find(fit.machineSettings, row.defaultMachine) != fit.machineSettings.end())
        return ChoiceReason::RunsOnDefault;
    if (fit.bootsOnDefault == true) return ChoiceReason::BootsOnDefault;
    if (fit.boots == true) return ChoiceReason::Boots;
    return ChoiceReason::Unconfirmed;
}

// The folders of the front end's place for more images, each a safe file
// name; none when it has no such place or a part of it is not safe as it
// stands (no "..", no device name).
std::optional<std::vector<std::string>> MoreFolders(const FrontEndRow& row) {
    const auto place = MoreImagesFolder(row);
    if (!place) return std::nullopt;
    std::vector<std::string> folders;
    for (std::string_view rest = *place; !rest.empty();) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (SafeFileName(part) != part) return std::nullopt;
        folders.emplace_back(part);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return folders;
}

std::string PlaceText(const std::vector<std::string>& folders) {
    std::string text;
    for (const auto& folder : folders) text += (text.empty() ? "" : "/") + folder;
    return text;
}

}  // namespace

FrontEndPlan PlanCollectionFor(const AuditResult& audit, bool repair, const CatalogueNames& names, const FrontEndRow& row) {
    Collectable collectable = CollectableImages(audit, repair);
    FrontEndPlan result{.plan = {.files = {}, .refused = std::move(collectable.refused)}};
    CollectionPlan& plan = result.plan;
    // The front end's own name is a name to take: an image is refused only
    // for what nothing lists it as.
    for (auto& refused : plan.refused)
        if (audit.items[refused.item].status == ItemStatus::Unknown)
            refused.reason = "an image nothing lists: only known images are collected";

    // The images that boot there or may, by the name their fit gives, in the
    // order of the names' first images.
    std::vector<std::pair<std::string, std::vector<Candidate>>> byName;
    for (const CollectableImage& image : collectable.images) {
        const auto fit = FitFor(row, ReportOf(audit, image));
        if (!fit) {
            plan.refused.push_back({image.item, "no machine is known for it to run on, or the report finds a fault in it"});
            continue;
        }
        if (fit->boots == false) {
            std::string_view how = fit->text;
            if (how.ends_with('.')) how.remove_suffix(1);
            plan.refused.push_back({image.item, "it does not boot with " + std::string(row.name) + " (" + std::string(how) + ")"});
            continue;
        }
        const std::string key = FileNameKey(fit->file);
        auto wanting = std::ranges::find(byName, key, &std::pair<std::string, std::vector<Candidate>>::first);
        if (wanting == byName.end()) wanting = byName.insert(byName.end(), {key, {}});
        wanting->second.push_back({image.item, image.repaired, *fit, ReasonOf(row, *fit)});
    }

    const auto more = MoreFolders(row);
    std::vector<PlannedFile> extra;
    std::set<std::string> taken;  // the FileNameKey of each of the front end's own names taken
    for (auto& [key, candidates] : byName) {
        // The best reason first, the collection's order among equals: the
        // images came in that order, and the sort keeps it.
        std::ranges::stable_sort(candidates, {}, &Candidate::reason);
        const Candidate& chosen = candidates.front();
        const auto name = SafeFileName(chosen.fit.file);
        if (!name) {
            for (const Candidate& candidate : candidates)
                plan.refused.push_back({candidate.item, "its name \"" + chosen.fit.file + "\" gives no file name"});
            continue;
        }
        plan.files.push_back({chosen.item, *name, std::nullopt});
        taken.insert(key);
        if (candidates.size() == 1) continue;
        NameChoice choice{*name, chosen.item, chosen.reason, {}, {}};
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            const Candidate& other = candidates[i];
            choice.others.push_back(other.item);
            if (other.reason == chosen.reason) choice.equals.push_back(other.item);
            if (!more) {
                plan.refused.push_back({other.item, "item " + std::to_string(chosen.item) + " takes " + *name +
                                                        ", and the front end takes no other image"});
                continue;
            }
            const auto own = ImageName(audit, {other.item, other.repaired}, names);
            const auto safe = own ? SafeFileName(*own) : std::nullopt;
            if (!safe) {
                plan.refused.push_back({other.item, "item " + std::to_string(chosen.item) + " takes " + *name +
                                                        ", and nothing names this image for " +
                                                        (more->empty() ? "the front end's folder" : PlaceText(*more))});
                continue;
            }
            extra.push_back({other.item, *safe, std::nullopt, *more});
        }
        std::ranges::sort(choice.others);
        std::ranges::sort(choice.equals);
        result.choices.push_back(std::move(choice));
    }

    // Where the front end takes more: each name once; one the front end's
    // own file has in that folder stays its.
    std::map<std::string, std::vector<PlannedFile>> byPlace;
    for (auto& file : extra) {
        std::string key = FileNameKey(PlaceText(file.folders) + "/" + file.name);
        if (file.folders.empty() && taken.contains(FileNameKey(file.name))) {
            plan.refused.push_back({file.item, "its name " + file.name + " is the front end's own, taken by another image"});
            continue;
        }
        byPlace[std::move(key)].push_back(std::move(file));
    }
    for (auto& [key, files] : byPlace) {
        if (files.size() == 1) {
            plan.files.push_back(std::move(files.front()));
            continue;
        }
        for (const auto& file : files)
            plan.refused.push_back({file.item, "another image takes the name " + file.name + " too: neither is collected"});
    }
    for (const auto& [key, candidates] : byName)
        for (const Candidate& candidate : candidates)
            if (!candidate.fit.boots.has_value() &&
                std::ranges::any_of(plan.files, [&](const PlannedFile& file) { return file.item == candidate.item; }))
                result.unconfirmed.push_back(candidate.item);
    std::ranges::sort(result.unconfirmed);
    std::ranges::sort(plan.files, {}, &PlannedFile::item);
    std::ranges::stable_sort(plan.refused, {}, &NotCollected::item);
    std::ranges::sort(result.choices, {}, &NameChoice::chosen);
    return result;
}

}  // namespace quenlow
