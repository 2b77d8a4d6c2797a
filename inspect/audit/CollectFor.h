#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/audit/Collect.h"
#include "inspect/frontends/FrontEnds.h"
#include "inspect/system/EnumNames.h"

// A clean set for one emulator front end: the file it looks for under its
// name, taken by the image that fits it best, and the other images where it
// takes more, each as the front-end table says it fits.
namespace quenlow {

// What the image that takes a front end's file name has, the best first:
// the first of these the others lack tells it apart.
enum class ChoiceReason {
    Accepted,        // the front end's check lists its MD5 under that name
    RunsOnDefault,   // it runs as it is on the machine the front end starts
    BootsOnDefault,  // it boots on that machine once the emulator switches machine
    Boots,           // it boots on another of the front end's machine settings
    Unconfirmed,     // no source says whether it boots there
};
inline constexpr EnumNames<ChoiceReason, ChoiceReason::Unconfirmed> kChoiceReasonNames{
    "accepted", "runs-on-default", "boots-on-default", "boots", "unconfirmed"};
inline std::string_view NameOf(ChoiceReason reason) { return kChoiceReasonNames[reason]; }

// Which of several images takes one file name, and why.
struct NameChoice {
    std::string name;                 // the front end's file name
    std::size_t chosen;               // the item that takes it
    ChoiceReason reason;              // the best it has
    std::vector<std::size_t> others;  // the items that could take it too, in their order
    std::vector<std::size_t> equals;  // those of them that have as much: the chosen comes before them in the collection's order
};

struct FrontEndPlan {
    CollectionPlan plan = {};
    std::vector<NameChoice> choices = {};
    std::vector<std::size_t> unconfirmed = {};  // the items planned that no source says boot there, in their order
};

// The files to write from `audit` (run with kept images) into the folder of
// the front end of `row`: each image CollectableImages gives (repaired when
// `repair`) under the file name the front end's fit gives it, where it
// boots there or no source says it does not. Of several images that want
// one name, the one with the best ChoiceReason takes it, the first in the
// collection's order of equals; the others go where the front end takes
// more images, under their ImageName, or are refused, saying why. So is an
// image that does not boot there.
FrontEndPlan PlanCollectionFor(const AuditResult& audit, bool repair, const CatalogueNames& names, const FrontEndRow& row);

}  // namespace quenlow
