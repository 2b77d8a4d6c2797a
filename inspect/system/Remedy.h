#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// What the user can do about a refusal, named by the deed: each face words it
// in its own terms (the console with its options and commands), so that the
// core's texts name no option of any face.
namespace quenlow {

enum class RemedyKind {
    None,
    ChooseChipCount,  // choose a set of 1, 2 or 4 chips for an image of no known kind
    SplitAsIs,        // repair the image first, or split its bytes as they are
    SplitUnswapped,   // split 8-bit chips without swapping their bytes
    JoinInAnyOrder,   // give the chips in the one order found, or have them joined in it
    JoinAsIs,         // join chips nothing confirms to be one image's as they are
    JoinChips,        // join the one chip a file holds with the other chips' files
    ReadAgain,        // read the chips again, or compare with a good dump; checksums are stored again only for a patch
    StoreChecksums,   // store a patched chip's checksum again, if the patch is meant
    JoinOneBank,      // join one image of bank files at a time
    JoinWithoutBank,  // join files that are no bank files as the chips they are
    ChooseAnotherName,  // an input is never written over, whatever is asked
    Replace,          // replace the existing file
    CollectRepaired,  // collect a repairable file repaired
    CollectElsewhere,  // an input lies under the name collected: collect into another folder
    RepairFirst,      // repair a faulty dump before anything else is done to it
    SetCountryToo,    // set a country with the video, which a multi-language image takes its video from
    StoreChecksumsFirst,  // store the checksums of an image patched on purpose before anything else is done to it
};

struct Remedy {
    RemedyKind kind = RemedyKind::None;
    std::size_t banks = 0;  // JoinOneBank: how many banks the files hold
    friend bool operator==(const Remedy&, const Remedy&) = default;
};

// The remedy in words no face owns, to follow the reason as they stand: each
// begins with its own separator (": choose a set of 1, 2 or 4 chips."), and
// None gives nothing.
std::string NeutralWords(const Remedy& remedy);

// `reason` followed by a remedy's `words`, each face's alike. Words that
// go on the reason's sentence (": join it ...", ", not even ...") become a
// sentence of their own after a reason that has ended its sentence, as a
// problem's text quoted in a refusal has: never ".:".
std::string WithRemedyWords(const std::string& reason, const std::string& words);

// A refusal or a failure: its reason, and the remedy a face words after it.
// what() gives both, the remedy in neutral words, for a face that shows
// any error as it stands.
class ErrorWithRemedy : public std::runtime_error {
public:
    explicit ErrorWithRemedy(const std::string& reason, Remedy remedy = {})
        : std::runtime_error(WithRemedyWords(reason, NeutralWords(remedy))), reason_(reason), remedy_(remedy) {}

    const std::string& reason() const noexcept { return reason_; }
    const Remedy& remedy() const noexcept { return remedy_; }

private:
    std::string reason_;
    Remedy remedy_;
};

}  // namespace quenlow
