#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/DumpReport.h"

// Where a TOS image goes for each emulator front end, under which name,
// whether the front end's own check accepts it and whether it boots there:
// from the table of front ends built from data/frontends.tsv, and the rules
// of the emulator each runs for which TOS runs on which machine.
namespace quenlow {

// Whose rules decide the machine an image ends up on.
enum class FrontEndEmulator {
    Hatari,          // Hatari's src/tos.c, as Hatari itself and hatariB carry it
    LibretroHatari,  // the older copy of Hatari in libretro's hatari core
    Mister,          // MiSTer's Atari ST core: the machine chosen, an image of 192 KiB or of 256 KiB and more
    Unknown,         // no source says
};

// A file a front end's check lists, with the MD5 it wants of it.
struct ListedFile {
    std::string_view file;  // "tos.img", "tos104uk.img"
    std::string_view md5;   // lowercase hexadecimal
};

// One row of the table: one front end, each fact with its source.
struct FrontEndRow {
    std::string_view id;      // "retroarch", as --for names it
    std::string_view name;    // "RetroArch (libretro Hatari core)"
    std::string_view folder;  // as its users know it: "RetroArch's system folder", "/userdata/bios"
    std::string_view file;    // the name it looks for first: "tos.img"
    std::string_view more;    // where it takes more images, and which: "hatari/tos/*.img"; empty where nowhere
    std::span<const ListedFile> listed;  // what its own check lists; empty where it checks nothing
    std::string_view mismatch;           // what its check says of a listed name with another MD5 ("INVALID"); empty where not known
    std::optional<bool> bootsUnlisted;   // whether it boots an image its check does not list; none where not confirmed
    FrontEndEmulator emulator;
    std::string_view defaultMachine;  // the machine it starts, Hatari's name ("st"); empty where not confirmed
    std::string_view machines;        // the machine settings it offers, Hatari's names: "st/ste/tt/falcon"
    std::string_view source;          // per fact: repository, file, commit, lines
    std::string_view note;
};

// Every row of the built-in table, in its order.
std::span<const FrontEndRow> FrontEndRows();

// The row of the front end `id` names; null for none.
const FrontEndRow* FrontEndById(std::string_view id);

// Where the front end of `row` takes images besides its file, as its `more`
// begins: the folder inside its own that `more` names first, up to its last
// separator ("hatari/tos" of "hatari/tos/*.img", and of RetroBat's
// "hatari\tos\ (...)"), '/' between its parts; "" for its own folder where
// `more` names no folder first ("tosNNNcc.img ..."); none where `more` is
// empty and it takes no other image.
std::optional<std::string> MoreImagesFolder(const FrontEndRow& row);

// How one image fits one front end.
struct FrontEndFit {
    std::string_view id, name;  // the row's
    std::string folder;         // where the file goes
    std::string file;           // the name it goes under
    bool accepted = false;      // the front end's check accepts it (every file, where it checks none)
    std::optional<bool> boots;           // on any of its machine settings; none where no source confirms it
    std::optional<bool> bootsOnDefault;  // on the machine it starts by default; none where no source confirms it
    std::vector<std::string> machineSettings;  // its settings the image boots on as chosen, Hatari's names
    std::string text;                          // one sentence for people
};

// How `image` fits the front end of `row`. None for an image that fits no
// front end: a bad dump, a chip, a file that is no TOS or EmuTOS image, as
// the report gives no runs-on for those.
std::optional<FrontEndFit> FitFor(const FrontEndRow& row, const DumpReport& image);

// How `image` fits every front end, in the table's order; none for an image
// FitFor gives no fit.
std::vector<FrontEndFit> FrontEndsFor(const DumpReport& image);

// The text report's block: "Front ends:" and a line per fit, each ending in
// '\n'; empty for no fits.
std::string FrontEndsText(std::span<const FrontEndFit> fits);

}  // namespace quenlow
