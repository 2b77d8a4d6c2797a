#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inspect/header/DetailsFields.h"
#include "inspect/system/FileServices.h"
#include "inspect/header/HeaderDecoding.h"

namespace quenlow {

// The head of a file that a load reads: one byte more than 512 KiB.
inline constexpr std::size_t kRomBufferSize = 0x80001;

// What the program keeps from one load to the next.
struct InspectionState {
    std::u16string LastRomPath;  // the file being loaded
    std::u16string LastRomDir;   // where the file dialog opens next
    DetailsFields fields;
    DateTexts dates;  // of the last header decoded
    std::vector<std::uint8_t> RomBuffer = std::vector<std::uint8_t>(kRomBufferSize);
    // How far the reads so far have written RomBuffer; beyond it, all zero.
    std::size_t romBytesWritten = 0;
};

// The program's one state, for the whole run.
InspectionState& ProgramInspection();

// Fills the details fields from the file at `path`, step by step. The first
// step that fails throws its InspectError: what the earlier steps wrote
// stays, the rest keeps its previous value, and LastRomDir is only moved to
// the file's folder once every step has succeeded.
void LoadRomFile(InspectionState& state, const std::u16string& path);

// The file-name part of a path, and the folder part with its final separator.
std::u16string FileNamePart(const std::u16string& path);
std::u16string FolderPart(const std::u16string& path);

// A last-write time as DD/MM/YYYY HH:NN, the way the file system's two-second
// date form can hold it: a time outside the years 1980 to 2107 throws
// kDateEncodeError.
std::u16string RomDateText(const LocalDateTime& time);

}  // namespace quenlow
