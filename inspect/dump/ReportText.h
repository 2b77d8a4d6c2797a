#pragma once

#include <string>
#include <string_view>

#include "inspect/dump/DumpReport.h"
#include "inspect/header/DetailsFields.h"

// The text report of one file, as the console program prints it and the
// window program puts it on the clipboard: the seven details as the details
// window labels them, then the dump report, a line each.
namespace quenlow {

// The labels of the details window, in its order, with the field each shows
// and its key in the console program's JSON and CSV.
struct LabelledField {
    const char* label;
    const char* key;
    std::u16string DetailsFields::*field;
};

inline constexpr LabelledField kLabelledFields[] = {
    {"ROM Name:", "name", &DetailsFields::TName},
    {"ROM date:", "date", &DetailsFields::ROMDate},
    {"ROM size:", "size", &DetailsFields::Edit4},
    {"ROM ID:", "rom_id", &DetailsFields::ROMID},
    {"ROM nation:", "nation", &DetailsFields::Edit2},
    {"TOS Version:", "tos_version", &DetailsFields::tVer},
    {"TOS date:", "tos_date", &DetailsFields::tDate},
};

// What the dump is in a few lines: its kind and machine, video, country code
// and EmuTOS version where known, the ROM checksum, the known dumps it
// matches, and each problem with what to do. Every line ends in '\n'.
std::string VerdictText(const DumpReport& dump);

// The whole report: a "Path: " line when `path` is not empty, the details,
// the verdict with `frontEnds` after its "Runs on:" line, then the file's
// hashes where it was hashed. `frontEnds` is the front ends' block, lines
// that end in '\n', which the layer above gives (FrontEndsText).
std::string TextReport(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump,
                       std::string_view frontEnds);

// What the file is, in the words of the report's "Kind:" line: "TOS for
// STE/Mega STE, base E00000".
std::string KindText(const DumpReport& dump);

// A catalogue row in the report's words: "2.06 de ST/STE (MAME)".
std::string KnownText(const KnownDump& row);

// The ROM checksum's words in the report ("good", "bad (chip 1)", ...).
std::string RomCrcText(const DumpReport& dump);

}  // namespace quenlow
