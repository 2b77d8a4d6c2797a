#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "inspect/dump/DumpTables.h"
#include "inspect/frontends/FrontEnds.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/SetImage.h"

namespace quenlow {
namespace {

// What is wrong with a value an option was given, or nothing.
using ValueCheck = std::optional<std::string> (*)(const std::string& value);

struct OptionRow {
    OptionId id;
    const char* names;  // as CLI11 takes them: "-r,--recursive"
    const char* value;  // the value's usual name, or nullptr for a flag
    bool many;          // may be given again, each time with a value of its own
    ValueCheck check;
    std::string (*choices)() = nullptr;  // the values it takes, from the core's table, for its help
};

// "retroarch, hatarib, ... or hatari": the front ends of the core's table.
std::string FrontEndIds() {
    std::string ids;
    const auto rows = FrontEndRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        ids += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + std::string(rows[i].id);
    return ids;
}

// "; did you mean retroarch?" for a word one or two letters from one of
// `words` (the nearest, the first of equals), else nothing.
std::string WordMeant(std::u16string_view given, const std::vector<std::string_view>& words) {
    std::string_view nearest;
    std::size_t nearestApart = 3;
    for (const std::string_view word : words)
        if (const std::size_t apart = LettersApart(given, Ascii(word)); apart < nearestApart) {
            nearest = word;
            nearestApart = apart;
        }
    return nearest.empty() ? "" : "; did you mean " + std::string(nearest) + "?";
}

std::optional<std::string> CheckFrontEnd(const std::string& frontEnd) {
    if (FrontEndById(frontEnd)) return std::nullopt;
    std::vector<std::string_view> ids;
    for (const FrontEndRow& row : FrontEndRows()) ids.push_back(row.id);
    return "--for takes " + FrontEndIds() + ", not " + ShownName(frontEnd) + WordMeant(Utf16(frontEnd), ids);
}

std::optional<std::string> CheckChips(const std::string& chips) {
    if (chips == "1" || chips == "2" || chips == "4" || chips == "6") return std::nullopt;
    return "--chips takes 1, 2, 4 or 6, not " + ShownName(chips);
}

std::optional<std::string> CheckBank(const std::string& bank) {
    if (bank.size() <= 3 && std::ranges::all_of(bank, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return "--bank takes a bank's number, counted from 0, not " + ShownName(bank);
}

std::optional<std::string> CheckEprom(const std::string& eprom) {
    if (EpromNamed(eprom)) return std::nullopt;
    return "--eprom: no EPROM type or size " + ShownName(eprom) + ": give " + EpromsNamed();
}

std::optional<std::string> CheckFormat(const std::string& format) {
    if (format == "logiqx" || format == "clrmamepro") return std::nullopt;
    return "--format takes logiqx or clrmamepro, not " + ShownName(format);
}

std::optional<std::string> CheckVideo(const std::string& video) {
    if (video == "pal" || video == "ntsc") return std::nullopt;
    return "--video takes pal or ntsc, not " + ShownName(video);
}

std::optional<std::string> CheckCountry(const std::string& country) {
    if (CountryNamed(country)) return std::nullopt;
    std::string codes;
    for (const CountryRow& row : kCountries) {
        std::string name(row.country);
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        codes += (codes.empty() ? "" : ", ") + name + " " + std::to_string(row.code);
    }
    return "--country: no country " + ShownName(country) + ": give one of " + codes;
}

std::optional<std::string> CheckBootDelay(const std::string& seconds) {
    if (!seconds.empty() && seconds.size() <= 3 && std::ranges::all_of(seconds, [](char c) { return c >= '0' && c <= '9'; }) &&
        std::stoi(seconds) <= kLongestBootDelay)
        return std::nullopt;
    return "--boot-delay takes seconds from 0 (none) to 255, not " + ShownName(seconds);
}

// Every option, in the order of OptionId.
constexpr OptionRow kOptions[] = {
    {OptionId::Json, "--json", nullptr, false, nullptr},
    {OptionId::Csv, "--csv", nullptr, false, nullptr},
    {OptionId::Recursive, "-r,--recursive", nullptr, false, nullptr},
    {OptionId::Version, "--version", nullptr, false, nullptr},
    {OptionId::Chips, "--chips", "N", false, CheckChips},
    {OptionId::Eprom, "--eprom", "SIZE", false, CheckEprom},
    {OptionId::Swap, "--swap", nullptr, false, nullptr},
    {OptionId::AsIs, "--as-is", nullptr, false, nullptr},
    {OptionId::Output, "-o", "FILE", false, nullptr},
    {OptionId::Force, "--force", nullptr, false, nullptr},
    {OptionId::Bank, "--bank", "N", false, CheckBank},
    {OptionId::AnyOrder, "--any-order", nullptr, false, nullptr},
    {OptionId::Dat, "--dat", "FILE", true, nullptr},
    {OptionId::Collect, "--collect", "FOLDER", false, nullptr},
    {OptionId::Repair, "--repair", nullptr, false, nullptr},
    {OptionId::Format, "--format", "FORMAT", false, CheckFormat},
    {OptionId::Video, "--video", "MODE", false, CheckVideo},
    {OptionId::Country, "--country", "CODE", false, CheckCountry},
    {OptionId::BootDelay, "--boot-delay", "SECONDS", false, CheckBootDelay},
    {OptionId::For, "--for", "FRONTEND", false, CheckFrontEnd, FrontEndIds},
};
static_assert(std::size(kOptions) == kOptionCount);

// Whether each row of a table sits at the index its id names, so that a
// row is found by its id.
template <typename Row, std::size_t N>
constexpr bool InIdOrder(const Row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].id) != i) return false;
    return true;
}
static_assert(InIdOrder(kOptions));

const OptionRow& RowOf(OptionId option) { return kOptions[static_cast<std::size_t>(option)]; }

constexpr OptionUse kReportOptions[] = {
    {OptionId::Json, "print one JSON array with an object per file",
     R"(Print one JSON array with an object per file: its path, the seven fields and
the dump report under
.BR dump ;
for a file that did not load,
.B error
and
.BR cause ,
which a file whose time the window refuses has before its
.BR dump .
A path or name that is no valid UTF\-8 gets
.B path_bytes
or
.BR name_bytes :
its exact bytes in hexadecimal.)"},
    {OptionId::Csv, "print a header row, then one row per file",
     R"(Print a header row, then one row per file; its last two columns are
.B error
and
.BR cause .
Lists are joined with semicolons; a field holding a comma or a quote is
quoted.)"},
    {OptionId::Recursive, "look in the folders below a folder too, never following\nlinks to folders",
     R"(Look in the folders below a folder too, each at its name's place, never
following a link to a folder and never entering a folder twice.)"},
    {OptionId::Version, "print the program's version", "Print the program's version and exit."},
};
constexpr OptionRule kReportRules[] = {{OptionRule::Excludes, OptionId::Json, OptionId::Csv}};

constexpr char kJsonWritten[] = "print one JSON object: the command, its inputs, the files written and the report\nof the result";
constexpr char kForceOutput[] =
    "replace an existing output (never an input, a read-only file, another user's\nfile or what is not a file: a "
    "folder, a device, a FIFO)";

constexpr OptionUse kSplitOptions[] = {
    {OptionId::Chips,
     "another set: 6 for a 192 KiB TOS 1.0x or EmuTOS (the first STs' six chips); 4\nfor a 512 KiB EmuTOS (the TT's "
     "lanes); 1, 2 or 4 for an image they divide",
     R"(Another set of chips: 6 for a 192 KiB TOS 1.0x or EmuTOS (six 32 KiB
chips, three blocks of HI and LO, as in the first STs); 4 for a 512 KiB
EmuTOS (the TT's lanes); 1, 2 or 4 for any image whose size they divide into
16\-bit words.)"},
    {OptionId::Eprom,
     "pad each file with FF to an EPROM's size: a type of the chips' width (27C010,\n27C020 for 8-bit chips; 27C4096 "
     "for 16-bit ones) or its size (128K, 1M); an image\nwhose chips do not fit is refused, and so is a file over 2 MiB "
     "(27C160)",
     R"(Pad each file with FF to the size of an EPROM as wide as the chips: a type
(27C010, 27C020 or 27C040 for 8\-bit chips; 27C1024, 27C2048 or 27C4096 for
16\-bit ones) or the size of one of them with its unit, such as 128K or 1M.
Chips that do not fit are refused, and so is a file larger than 2 MiB (the
largest EPROM, 27C160, and the most the other commands read).)"},
    {OptionId::Swap, "exchange the bytes of each 16-bit word of 16-bit chips, for programmers that read\n16-bit EPROMs little-endian",
     R"(Exchange the bytes of each 16\-bit word, for programmers that read 16\-bit
EPROMs little\-endian.
Only for 16\-bit chips.)"},
    {OptionId::AsIs, "split exactly these bytes though the image has a problem, on purpose",
     R"(Split exactly these bytes though the dump report finds a problem with the
image, on purpose; the problem is named in what is printed and under
.B as_is
in JSON.)"},
    {OptionId::Output, "the folder to write the chips' files into, made when missing",
     R"(Write the chip files into
.IR FOLDER ,
made when it is missing (its parent must be there) and removed again when the
write fails; without it, into the image's folder.)",
     "FOLDER"},
    {OptionId::Force, kForceOutput, "Replace chip files that exist already (never an input)."},
    {OptionId::Json, kJsonWritten,
     R"(Print one JSON object: the command, its inputs and
.BR written ,
each file's path, size, CRC\-32, chip, block and lane.)"},
};

constexpr OptionUse kJoinOptions[] = {
    {OptionId::Output, "the file to write the joined image to", "The image file to write.", "IMAGE"},
    {OptionId::Bank,
     "join image N (from 0) of bank files, which split writes for a switch board:\neach holds its chip of every image "
     "in turn, the first image lowest",
     R"(Join image
.I N
(counted from 0) of bank files, which
.B split
writes for boards that switch between several TOS: each file holds its chip
of every image in turn, the first image lowest.
Bank files are joined one image at a time: without
.B \-\-bank
they are refused, naming the banks they hold.)"},
    {OptionId::AnyOrder, "write the one order confirmed though the chips were given in another",
     R"(Write the image in the one order that gives it, when that is not the order
given.)"},
    {OptionId::AsIs,
     "write an image the catalogue does not know, your own patched TOS say; the\noutput says it is unconfirmed, and "
     "the exit status is 3",
     R"(Write an image the catalogue does not know (your own patched TOS, say): the
output says it is unconfirmed and why, and the exit status is 3.)"},
    {OptionId::Force, kForceOutput, R"(Replace
.I IMAGE
if it exists (never an input).)"},
    {OptionId::Json, kJsonWritten,
     R"(Print one JSON object: the command, its inputs, the order the chips were
joined in and what confirms it
.RB ( order_check :
.BR confirmed ,
.BR checksums ,
.B header
or
.BR unconfirmed ),
what confirms the image
.RB ( image_check :
.BR known ,
.B unknown
or
.BR mixed ),
the file written and the report of the image.)"},
};

constexpr OptionUse kRepairOptions[] = {
    {OptionId::Output, "the file to write the repaired image to", "The repaired image file to write.", "IMAGE"},
    {OptionId::Force, kForceOutput, R"(Replace
.I IMAGE
if it exists (never the dump).)"},
    {OptionId::Json, kJsonWritten, R"(Print one JSON object: the command, its input, the repairs done, the file
written and the report of the image.)"},
};

constexpr OptionUse kFixCrcOptions[] = {
    {OptionId::Output, "the file to write the image with its checksums to", "The image file to write; never the input.",
     "IMAGE"},
    {OptionId::Force, kForceOutput, "Replace the output if it exists (never the input)."},
    {OptionId::Json, kJsonWritten,
     R"(Print one JSON object: the command, its input, whether the checksums changed,
the file written and the report of the image.)"},
};

constexpr OptionUse kSetOptions[] = {
    {OptionId::Output, "the file to write the image set to", "The image file to write; never the input.", "IMAGE"},
    {OptionId::Video, "pal (50 Hz) or ntsc (60 Hz): the PAL bit of the header's configuration word",
     R"(Set the video a colour monitor starts in:
.B pal
(50 Hz) or
.B ntsc
(60 Hz), bit 0 of the configuration word at byte 0x1C, in an Atari TOS or an
EmuTOS image.
A multi\-language EmuTOS takes its video from the country it starts in: there
it is set only with
.BR \-\-country ,
and wins over the country's.)",
     "pal|ntsc"},
    {OptionId::Country, "the country an EmuTOS multi-language image starts in, by name or number:\nus 0, de 1, fr 2, "
                        "uk 3, es 4, it 5, se 6, ch-fr 7, ch-de 8, tr 9, fi 10, no 11,\ndk 12, sa 13, nl 14, cz 15, "
                        "hu 16, pl 17, ru 19, ro 24, gr 31, ca 54 (Catalan),\nall 127 (as built); us sets NTSC, every other PAL",
     R"(Set the country an EmuTOS multi\-language image (header country code 127,
as it is built) starts in without NVRAM, as EmuTOS's tos\-lang\-change does:
the word at byte 0x1C becomes the code shifted left once, with the PAL bit set
for every country but the US.
.I CODE
is a name or a number: us 0, de 1, fr 2, uk 3, es 4, it 5, se 6, ch\-fr 7,
ch\-de 8, tr 9, fi 10, no 11, dk 12, sa 13, nl 14, cz 15, hu 16, pl 17, ru 19,
ro 24, gr 31, ca 54 (Catalan, as EmuTOS names it), and all 127, which makes
the image multi\-language again.
Atari's TOS and EmuTOS's single\-language images have their language built in,
and are refused; so is an image whose country was set already, which looks
the same: start from the image as built.)"},
    {OptionId::BootDelay, "the seconds EmuTOS waits at a cold boot, 0 (none) to 255; only in an\nEmuTOS image whose "
                          "extended header holds it",
     R"(Set the seconds EmuTOS waits at a cold boot for slow disks, 0 (none) to 255,
as EmuTOS's boot\-delay does: byte 0x4C, in an EmuTOS image whose extended
header (OSXH at 0x34) is long enough to hold it.)"},
    {OptionId::Force, kForceOutput, "Replace the output if it exists (never the input)."},
    {OptionId::Json, kJsonWritten,
     R"(Print one JSON object: the command, its input, the fields set
.RB ( set :
each
.BR video ,
.B country
or
.B boot_delay
with its
.B before
and
.BR after ),
whether the ROM checksums were stored again
.RB ( checksums_stored ),
each byte changed
.RB ( changed :
.BR offset ,
.BR before ,
.BR after ),
the file written and the report of the image.)"},
};

constexpr OptionUse kCompareOptions[] = {
    {OptionId::Json,
     "print one JSON object: identical, dump, reference, ranges and chips; repair, sizes or\ndump_chip where they apply",
     R"(Print one JSON object: identical, dump and reference (each path, size, kind
and known dumps), ranges (each offset, length, chip, block, lane, chip_offset
and lines), chips (each chip, block, lane, bytes, bits and diagnosis: code,
text, and line and value where they apply), for a chip's file dump_chip
(chip, block, lane, exact, and read: how a larger file was read, or null), for a dump
repair makes into the reference repair (steps, each code, text and done, and
refusal: null, or why repair writes nothing), and for a dump of another size
sizes (code, text).)"},
};

constexpr OptionUse kAuditOptions[] = {
    {OptionId::Dat, "also match against the roms of a Logiqx XML or clrmamepro DAT file",
     R"(Match against the roms of a DAT file as well: Logiqx XML or clrmamepro text,
told by its content. A rom matches as a catalogue row does (its size, and at
least one hash that agrees and none that disagrees); a
.B nodump
rom never matches, a
.B baddump
rom marks a bad dump. May be given any number of times, each file once.)"},
    {OptionId::Recursive, "audit the folders below a folder too",
     R"(Audit the folders below a folder too, never following links to folders and
never entering a folder twice.)"},
    {OptionId::Json, "print one JSON object: items, skipped, unreadable, dats, duplicates, machines,\ncollected",
     R"(Print one JSON object:
.BR items ,
.BR skipped ,
.BR unreadable ,
.BR dats ,
.BR duplicates ,
.B machines
(each
.B machine
with its
.BR images :
.BR item ,
.BR real_hardware " and " repaired )
and
.B collected
(with its
.BR for ,
the front end of
.B \-\-for
or null, and
.BR chosen :
each name several images wanted, with the
.B item
that took it, its
.BR reason ,
.BR text ,
the
.B others
that wanted it and the
.B equals
among them that had as much; and
.BR unconfirmed ,
the items collected that no source says boot there).)"},
    {OptionId::Csv, "print a header row, then a row for each file of each item",
     R"(Print a header row, then a row for each file of each item; its last column,
.BR not_joined ,
says why a chip was not joined.)"},
    {OptionId::Collect,
     "write each known image once into FOLDER (made if missing), under the rom\nname of the first DAT that lists it, or "
     "else the catalogue's file name",
     R"(Write each known image once into
.IR FOLDER ,
made if missing: under the rom name of the first DAT given that lists it, or
else the catalogue's file name (the names
.B quenlow\-cli dat
writes). Chip sets are joined; unknown images, lone chips and bad dumps are
never collected. Names are made safe: no folder, no leading dot, no Windows
device name, at most 120 bytes. Two images that would take one name are both
refused. A file already in
.I FOLDER
with the same bytes is left as it is. All files are written or none.)"},
    {OptionId::For,
     "collect into FOLDER, a front end's own folder, as it takes the images: the\nfile it looks for, taken by the image its "
     "check accepts, else one that boots\non the machine it starts; the others where it takes more; none that will\nnot "
     "boot there. FRONTEND is one of",
     R"(Collect into
.IR FOLDER ,
the front end's own folder (RetroArch's system folder, Batocera's
.BR /userdata/bios ,
MiSTer's
.BR games/AtariST ),
as the front end takes the images: the file it looks for
.RB ( tos.img ,
.BR TOS.IMG ,
or the name its check lists for the image) is taken by the image its
check accepts, else by the one that boots on the machine it starts as it
is, then by one the emulator switches to a machine it runs on, the first
in the collection's order of equals; which was chosen and why is said. The
other images go where the front end takes more (RetroArch's
.BR hatari/tos ,
made inside
.IR FOLDER )
under their names as
.B \-\-collect
names them, or are listed as not collected. An image that does not boot
there is not collected, saying why; one that no source says boots there or
not is collected, and said to be unconfirmed.
.I FRONTEND
is one of)"},
    {OptionId::Repair, "collect repairable files too, repaired",
     R"(Collect repairable files too, repaired (without it they are listed as not
collected).)"},
    {OptionId::Force, "replace files in FOLDER that hold other bytes (never an input)", R"(Replace a file in
.I FOLDER
that holds other bytes; never an input.)"},
};
constexpr OptionRule kAuditRules[] = {
    {OptionRule::Excludes, OptionId::Json, OptionId::Csv},
    {OptionRule::Needs, OptionId::Repair, OptionId::Collect},
    {OptionRule::Needs, OptionId::Force, OptionId::Collect},
    {OptionRule::Needs, OptionId::For, OptionId::Collect},
};

constexpr OptionUse kDatOptions[] = {
    {OptionId::Output, "the DAT file to write", "The DAT file to write; never an input."},
    {OptionId::Format, "logiqx (XML, the default) or clrmamepro (text)", R"(.B logiqx
(XML valid against the Logiqx datafile DTD 1.5, the default) or
.B clrmamepro
(text).)"},
    {OptionId::Recursive, "look in the folders below a folder too", "Look in the folders below a folder too."},
    {OptionId::Force, "replace an existing FILE", R"(Replace an existing
.IR FILE .)"},
};

// The workbench's closing lines on writing files and its exit statuses,
// join's 3 in join's help alone.
constexpr char kWorkbenchClosing[] =
    "Every file is written to a temporary file beside it and renamed into place, all or nothing.\n"
    "Exit status: 0 when all was written, 1 when the command refused or a write failed (nothing is\n"
    "written then), 2 for a wrong command line, ";
constexpr char kWorkbenchStatuses[] =
    "4 when the files were written and kept but the\n"
    "output refused their report (standard error names them).\n";
constexpr char kJoinStatuses[] =
    "3 when join wrote an image nothing confirms (the\n"
    "order of its blocks, or an image the catalogue does not know, joined as it is), 4 when the files\n"
    "were written and kept but the output refused their report (standard error names them).\n";

// Every command, in the order of CommandId.
constexpr CommandRow kCommands[] = {
    {CommandId::Report, "", "[--json | --csv] [--recursive] FILE|FOLDER...",
     "Shows the details of Atari TOS and EmuTOS ROM images and what each is as a dump:\n"
     "its kind and machine; the machines it runs on (a Runs on line, JSON runs_on:\n"
     "whether for real hardware at all, and the machine type to choose in Hatari);\n"
     "where it goes for each emulator front end and whether it boots there\n"
     "(a Front ends block, JSON frontends); video and country code, the EmuTOS\n"
     "version, Atari's ROM checksums, the known dumps it matches, what is wrong with\n"
     "it and how to mend it, and its CRC-32, MD5 and SHA-1. A file larger than 2 MiB\n"
     "is not hashed.\n",
     kReportOptions, kReportRules,
     "A folder stands for the files in it named *.img, *.rom or *.bin, and the\n"
     "archives *.zip, *.7z, *.gz, *.tgz or *.tar (any case), in the order of their\n"
     "names, case aside. An archive (told by its first bytes) stands for each of\n"
     "its members, named by the member and dated by the archive; an archive inside\n"
     "it is not opened. On Windows a name with * or ? stands for the files it\n"
     "matches, in the same order. The text gives each such file's path on a Path:\n"
     "line. Known dumps come from the catalogue built into the program from\n"
     "data/known-dumps.tsv, whose rows name their sources (MAME, Batocera, EmuTOS\n"
     "collections and others); the front ends (retroarch, hatarib, batocera,\n"
     "retrobat, emuelec, mister, provenance, hatari) from data/frontends.tsv.\n"
     "Exit status: 0 when every file loaded, 1 when a load failed, a folder held no\n"
     "image or the output could not be written, 2 for a wrong command line.\n"},
    {CommandId::Split, "split", "IMAGE... [--chips N] [--eprom SIZE] [--swap] [--as-is] [-o FOLDER] [--force] [--json]",
     "Splits a ROM image into one file per chip of the set its board holds (two for TOS 1.0x, 1.06, 1.62,\n"
     "2.0x and EmuTOS 192 and 256 KiB, four for a TT, one 16-bit chip for a Falcon or EmuTOS 512 KiB),\n"
     "named after the image and the chip (IMAGE-HI.bin, IMAGE-lane0.bin, IMAGE-block1-LO.bin), in FOLDER\n"
     "or the image's folder. An image the dump report finds a problem with is refused.\n",
     kSplitOptions, {},
     "Several images of one size stack as banks of one EPROM set, the first image lowest.\n"},
    {CommandId::Join, "join", "CHIP... -o IMAGE [--bank N] [--any-order] [--as-is] [--force] [--json]",
     "Joins the files read from a board's chips into one image. Give them in board order: HI then LO;\n"
     "lanes 0 to 3; six chips block by block, HI then LO. Chips read from larger EPROMs (the rest blank,\n"
     "or copies), each to its chip whatever EPROM it was read as, and blank fill after the image its\n"
     "header names are trimmed. Too few chips, or a chip whose stored checksum fails, are refused\n"
     "first. Every order is judged:\n"
     "when the catalogue or the checksums confirm another order than the one given, or the order given\n"
     "makes no image and exactly one other does, nothing is written and that order is named;\n"
     "--any-order writes it. When nothing confirms the order of the blocks, the order given is written\n"
     "if no other is better, and the exit status is 3. Each chip's checksum is its own, so chips of two\n"
     "images check out together: an image the catalogue does not know (nor each chip as one image's) is\n"
     "refused, naming what the catalogue knows of each chip.\n",
     kJoinOptions, {}, ""},
    {CommandId::Repair, "repair", "DUMP -o IMAGE [--force] [--json]",
     "Undoes what the dump report finds and can be undone: a byte-swapped dump is swapped back, an\n"
     "over-dump of identical copies keeps the first, an image followed by blank fill is trimmed; each\n"
     "in turn where a file has several. Missing bytes, one chip of a set, copies that differ, other data\n"
     "after the image and bad checksums are refused, with why, and so is a repair whose result still\n"
     "has a problem.\n",
     kRepairOptions, {}, ""},
    {CommandId::FixCrc, "fix-crc", "IMAGE -o IMAGE [--force] [--json]",
     "Stores Atari's ROM checksums again in an image patched on purpose (TOS 2.05-2.07, the ST Book's,\n"
     "3.0x and 4.0x at their whole size), so that each chip checks good. A good image is written\n"
     "unchanged. Never use it to hide a bad read.\n",
     kFixCrcOptions, {}, ""},
    {CommandId::Set, "set", "IMAGE -o IMAGE [--video pal|ntsc] [--country CODE] [--boot-delay SECONDS]\n"
                            "                       [--force] [--json]",
     "Sets an image to fit a machine: its video (PAL or NTSC, in Atari's TOS and EmuTOS), the country an\n"
     "EmuTOS multi-language image starts in, and EmuTOS's boot delay. Atari's ROM checksums are stored\n"
     "again where the image has them, and the result is read back before it is written: the fields set\n"
     "as asked, the checksums good, no other byte changed. An image the dump report finds a problem with\n"
     "is refused, and so is a field the image does not have.\n",
     kSetOptions, {}, ""},
    {CommandId::Compare, "compare", "DUMP REFERENCE [--json]",
     "Compares a dump with a good image of the same ROM and says what went wrong with a bad read. DUMP is\n"
     "an image, or one chip's file as the dump report tells one (read at the chip's size, or as a larger\n"
     "EPROM with the rest blank or the chip again and again): it is then compared with the chip of\n"
     "REFERENCE it equals, or else the one it differs least from, and the outcome says how a larger file\n"
     "was read. A DUMP that becomes REFERENCE once the faults the dump report names are undone, as repair\n"
     "undoes them (byte-swapped, over-dump, blank-fill), is said to be so, fault by fault, with what\n"
     "repair does with it. Otherwise it prints whether they are identical, what each file is (its kind and\n"
     "the known dumps it matches), the ranges that differ on each of REFERENCE's chips (bytes closer than\n"
     "16 apart make one range), with the image offset of each range's first byte, its length in chip\n"
     "bytes, the chip, its offset in the chip and the data lines (D0-D31) whose bits differ; then for each\n"
     "chip the bytes and bits that differ and a diagnosis, the most specific that fits: stuck-data-line,\n"
     "address-line, swapped-chips, other-chip, blank, bit-flips, patched (saying whether the chip's\n"
     "checksum was stored again), or different. When DUMP is itself another known image, it is said first\n"
     "and every chip is different. A DUMP of another size that is no chip's file is said to be REFERENCE\n"
     "cut short (truncated), followed by FF or 00 (padded), over and over (repeated) or followed by other\n"
     "data (extended); a REFERENCE that is one chip's file of DUMP's board is said to be the files the\n"
     "other way round (reversed), naming the chip it is; else they are unrelated.\n",
     kCompareOptions, {},
     "Exit status: 0 when identical, 1 when they differ, 2 for a wrong command line, a file that cannot\n"
     "be read or an output that cannot be written.\n"},
    {CommandId::Audit, "audit",
     "PATH... [--dat FILE]... [--recursive] [--json | --csv]\n"
     "                         [--collect FOLDER [--for FRONTEND] [--repair] [--force]]",
     "Says what each file of a collection is: every file of a folder, and every member of an archive (zip,\n"
     "gzip, 7z, tar; an archive inside an archive is not opened). Chip files of one set in one folder or\n"
     "archive are joined, in the order the catalogue or Atari's checksums confirm. Each item is one of:\n"
     "known, repairable (with what it is once repaired), chip-set, chip (of a set whose other chips are\n"
     "not there), bad-dump, unknown (a TOS or EmuTOS image nothing lists) or not-tos. Then, for each DAT\n"
     "file given, its games that are complete, missing, partial or present only as a file to repair or a\n"
     "bad dump; the images found more than once; and each machine with the images that run on it.\n",
     kAuditOptions, kAuditRules,
     "Members larger than 2 MiB, archives of more than 10,000 members and members that inflate beyond\n"
     "any ROM image's ratio are passed over, said so. Member names are shown, never used as paths.\n"
     "A folder with no file in it is said to hold none, and is no failure.\n"
     "Exit status: 0 when every path was read and every file collected was written, 1 when a path could\n"
     "not be read or a write failed (nothing is written then), 2 for a wrong command line or a DAT file\n"
     "that cannot be read, 4 when files were collected but the output refused the report (standard error\n"
     "names them).\n"},
    {CommandId::Dat, "dat", "[PATH...] -o FILE [--format logiqx | clrmamepro] [--recursive] [--force]",
     "Writes a DAT file for ROM managers: without PATH, of the catalogue built into the program (one game\n"
     "per image, its roms with their sizes and hashes, bad dumps flagged); with PATHs, of the images a\n"
     "collection holds, each named by what it is where known and by its file name otherwise.\n",
     kDatOptions, {},
     "Exit status: 0 when the DAT was written, 1 when a path could not be read or the write failed, 2 for\n"
     "a wrong command line, 4 when the DAT was written but the output refused the line that tells of it\n"
     "(standard error names it).\n"},
};

static_assert(InIdOrder(kCommands));

// The workbench's commands share the closing lines on writing files.
bool IsWorkbench(CommandId command) {
    return command == CommandId::Split || command == CommandId::Join || command == CommandId::Repair ||
           command == CommandId::FixCrc || command == CommandId::Set;
}

// "quenlow-cli" or "quenlow-cli split": who says what is wrong.
std::string Speaker(const CommandRow& row) {
    return *row.name ? std::string("quenlow-cli ") + row.name : std::string("quenlow-cli");
}

// The arguments as CLI11 reads them, UTF-8, each with the text it came from:
// a Windows name with an unpaired surrogate has no UTF-8, and is given back
// as it was from the bytes that stand for it.
class ArgumentTexts {
public:
    explicit ArgumentTexts(std::span<const std::u16string> arguments) {
        bool optionsEnded = false;
        for (const auto& argument : arguments) {
            std::string text = IsExactInUtf8(argument) ? Utf8(argument) : NameBytes(argument);
            given_.push_back(text);
            if (!IsExactInUtf8(argument)) {
                inexact_.emplace(text, argument);
                if (const auto equals = argument.find(u'='); equals != std::u16string::npos)
                    inexact_.emplace(text.substr(text.find('=') + 1), argument.substr(equals + 1));
            }
            // "-o=FILE" means what "--option=value" does; CLI11 would take
            // "=FILE" for the file.
            if (!optionsEnded && text.size() > 2 && text[0] == '-' && text[1] != '-' && text[2] == '=') {
                texts_.push_back(text.substr(0, 2));
                text.erase(0, 3);
            }
            // "--eprom=" gives no value; CLI11 would take the next word for it.
            if (!optionsEnded && text.size() > 3 && text.starts_with("--") && text.back() == '=' &&
                text.find('=') == text.size() - 1) {
                texts_.push_back(text.substr(0, text.size() - 1));
                text.clear();
            }
            optionsEnded = optionsEnded || text == "--";
            texts_.push_back(std::move(text));
        }
    }

    const std::vector<std::string>& texts() const { return texts_; }
    // As they were given, before "-o=FILE" and "--eprom=" were taken apart.
    const std::vector<std::string>& given() const { return given_; }

    std::u16string Original(const std::string& text) const {
        const auto found = inexact_.find(text);
        return found != inexact_.end() ? found->second : Utf16(text);
    }

private:
    std::vector<std::string> texts_, given_;
    std::map<std::string, std::u16string> inexact_;
};

// Refuses a flag given a value, "--json=yes" or "-r=1", before CLI11 reads
// it: CLI11 would take --json=0 for no --json at all, and -r=1 for -r and a
// file named 1. A word of three dashes CLI11 would take for a file.
void RefuseFlagValues(const CommandRow& row, const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        if (text == "--") return;
        if (text.starts_with("---")) throw UsageError("unknown option " + ShownName(text));
        const auto equals = text.find('=');
        if (!text.starts_with('-') || equals == std::string::npos) continue;
        const std::string_view given = std::string_view(text).substr(0, equals);
        for (const OptionUse& use : row.options) {
            const std::string_view names = RowOf(use.option).names;
            const auto comma = names.find(',');
            const bool named = given == OptionName(use.option) ||
                               (comma != std::string_view::npos && given == names.substr(0, comma));
            if (!RowOf(use.option).value && named) throw UsageError(std::string(given) + " takes no value");
        }
    }
}

// An empty word names no file: the shell passed "" for a name, an unset
// variable say, and no file would be found under it.
void RefuseEmptyOperands(const std::vector<std::u16string>& operands) {
    if (std::ranges::any_of(operands, &std::u16string::empty)) throw UsageError("\"\" names no file: give a file's name");
}

}  // namespace

std::string_view OptionName(OptionId option) {
    const std::string_view names = RowOf(option).names;
    return names.substr(names.find(',') == std::string_view::npos ? 0 : names.find(',') + 1);
}

std::span<const CommandRow> Commands() { return kCommands; }

const CommandRow& CommandOf(CommandId command) { return kCommands[static_cast<std::size_t>(command)]; }

std::optional<CommandId> CommandNamed(std::u16string_view word) {
    for (const CommandRow& row : kCommands)
        if (*row.name && Ascii(row.name) == word) return row.id;
    return std::nullopt;
}

const char* ValueName(const OptionUse& use) { return use.value ? use.value : RowOf(use.option).value; }

std::string ValueChoices(const OptionUse& use) {
    const auto choices = RowOf(use.option).choices;
    return choices ? choices() : std::string();
}

std::string OptionSpelling(const OptionUse& use) {
    std::string spelling = RowOf(use.option).names;
    if (const auto comma = spelling.find(','); comma != std::string::npos) spelling.insert(comma + 1, " ");
    if (const char* value = ValueName(use)) spelling += std::string(" ") + value;
    return spelling;
}

std::optional<std::u16string> ParsedLine::Value(OptionId option) const {
    const auto& values = values_[Index(option)];
    if (values.empty()) return std::nullopt;
    return values.front();
}

// How many letters must be changed, added, removed or exchanged with the
// next to make one word the other: "spilt" is 1 from "split".
std::size_t LettersApart(std::u16string_view a, std::u16string_view b) {
    // The rows of the optimal string alignment distance: the one before the
    // last, the last and the one being filled.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(last);
        last.swap(row);
    }
    return last[b.size()];
}

namespace {

// "; did you mean --chips?" for an option one or two letters from one the
// command takes (its value aside), else nothing.
std::string OptionMeant(const CommandRow& row, std::string_view given) {
    given = given.substr(0, given.find('='));
    std::vector<std::string_view> names;
    for (const OptionUse& use : row.options) names.push_back(OptionName(use.option));
    return WordMeant(Utf16(std::string(given)), names);
}

}  // namespace

ParsedLine ParseCommandLine(CommandId command, std::span<const std::u16string> arguments) {
    const CommandRow& row = CommandOf(command);
    // A line of files alone, the commonest, is its operands: the report of
    // one image is not made to wait for a parser's tables.
    if (std::ranges::none_of(arguments, [](const std::u16string& argument) { return argument.starts_with(u'-'); })) {
        ParsedLine parsed;
        parsed.operands.assign(arguments.begin(), arguments.end());
        RefuseEmptyOperands(parsed.operands);
        return parsed;
    }
    // Nor is a lone request for the help, the first thing a new user types.
    if (arguments.size() == 1 && (arguments[0] == u"-h" || arguments[0] == u"--help")) {
        ParsedLine parsed;
        parsed.help = true;
        return parsed;
    }
    const ArgumentTexts texts(arguments);
    RefuseFlagValues(row, texts.given());

    // Only this command's options are built: a run pays for one command's
    // table, not for all of them.
    CLI::App app;
    app.set_help_flag("-h,--help");
    // An option the command does not take is told in the program's words.
    app.allow_extras();
    std::vector<std::string> operands;
    app.add_option("operands", operands);
    std::array<CLI::Option*, kOptionCount> added{};
    for (const OptionUse& use : row.options) {
        const OptionRow& option = RowOf(use.option);
        CLI::Option* adding = option.value ? app.add_option(option.names)
                                                 ->expected(1)
                                                 ->allow_extra_args(false)
                                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                                           : app.add_flag(option.names);
        added[static_cast<std::size_t>(use.option)] = adding;
    }

    ParsedLine parsed;
    std::vector<std::string> reversed(texts.texts().rbegin(), texts.texts().rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        parsed.help = true;
        return parsed;
    } catch (const CLI::ArgumentMismatch& error) {
        // The one mismatch left: a value option last, its value missing.
        const std::string what = error.what();
        throw UsageError(what.substr(0, what.find(':')) + " needs a value");
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    for (const auto& extra : app.remaining())
        if (extra != "--")
            throw UsageError((*row.name ? std::string(row.name) + " takes no option " : std::string("unknown option ")) +
                             ShownName(texts.Original(extra)) + OptionMeant(row, extra));

    for (const OptionUse& use : row.options) {
        const OptionRow& option = RowOf(use.option);
        const CLI::Option* given = added[static_cast<std::size_t>(use.option)];
        const std::string name(OptionName(use.option));
        if (!option.value) {
            parsed.flags_[static_cast<std::size_t>(use.option)] = given->count() > 0;
            continue;
        }
        // A second value would silently win over the first: which was meant, nothing tells.
        if (!option.many && given->count() > 1) throw UsageError(name + " is given twice: give it once");
        for (const auto& value : given->results()) {
            // An empty path names no file: the shell passed "" for a name.
            if (value.empty()) throw UsageError(name + " needs a value, and \"\" is none");
            if (option.check)
                if (auto refusal = option.check(value)) throw UsageError(*refusal);
            parsed.values_[static_cast<std::size_t>(use.option)].push_back(texts.Original(value));
        }
    }
    for (const OptionRule& rule : row.rules) {
        if (!parsed.Has(rule.option)) continue;
        const std::string option(OptionName(rule.option)), other(OptionName(rule.other));
        if (rule.kind == OptionRule::Excludes && parsed.Has(rule.other))
            throw UsageError(option + " and " + other + " cannot be given together");
        if (rule.kind == OptionRule::Needs && !parsed.Has(rule.other))
            throw UsageError(option + " is for " + other + ": add " + other + " " + RowOf(rule.other).value);
    }
    for (const auto& operand : operands) parsed.operands.push_back(texts.Original(operand));
    RefuseEmptyOperands(parsed.operands);
    return parsed;
}

std::string HelpText(CommandId command) {
    const CommandRow& row = CommandOf(command);
    std::string text = "usage: " + Speaker(row) + " " + row.synopsis + "\n";
    if (command == CommandId::Report) {
        text += "       quenlow-cli ";
        for (const CommandRow& other : kCommands)
            if (*other.name) text += std::string(other.name) + (&other == &kCommands[std::size(kCommands) - 1] ? "" : "|");
        text += " ... (each with --help)\n";
    }
    text += row.about;
    std::size_t column = sizeof kHelpSpelling - 1;
    for (const OptionUse& use : row.options) column = std::max(column, OptionSpelling(use).size());
    column += 4;
    const auto line = [&](const std::string& spelling, std::string_view help) {
        text += "  " + spelling + std::string(column - 2 - spelling.size(), ' ');
        for (std::size_t start = 0; start < help.size();) {
            const std::size_t end = std::min(help.find('\n', start), help.size());
            if (start > 0) text += std::string(column, ' ');
            text += std::string(help.substr(start, end - start)) + "\n";
            start = end + 1;
        }
    };
    for (const OptionUse& use : row.options) {
        const std::string choices = ValueChoices(use);
        line(OptionSpelling(use), choices.empty() ? std::string(use.help) : std::string(use.help) + "\n" + choices);
    }
    line(kHelpSpelling, kHelpHelp);
    text += row.closing;
    if (IsWorkbench(command))
        text += std::string(kWorkbenchClosing) + (command == CommandId::Join ? kJoinStatuses : kWorkbenchStatuses);
    return text;
}

int TellUsageError(CommandId command, const std::string& what, TextOutput& err) {
    const std::string speaker = Speaker(CommandOf(command));
    err << speaker << ": " << what << "\n" << "See " << speaker << " --help.\n";
    return 2;
}

}  // namespace quenlow
