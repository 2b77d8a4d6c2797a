#include "inspect/header/LoadSequence.h"

#include <algorithm>
#include <cstdio>

#include "inspect/system/InspectError.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

// Reads the file's head into RomBuffer and decodes it. A file shorter than
// the header decodes from zeros past its end, never from an earlier file.
void ReadAndDecodeHeader(InspectionState& state) {
    auto& buffer = state.RomBuffer;
    const std::size_t read = ReadHead(state.LastRomPath, buffer);
    if (read < state.romBytesWritten)
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(read),
                  buffer.begin() + static_cast<std::ptrdiff_t>(state.romBytesWritten), 0);
    state.romBytesWritten = read;

    HeaderTexts header = DecodeHeader(std::span<const std::uint8_t, kHeaderSize>(buffer.data(), kHeaderSize));
    state.dates = std::move(header.dates);
    state.fields.tVer = std::move(header.tVer);
    state.fields.tDate = std::move(header.tDate);
    state.fields.ROMID = std::move(header.ROMID);
    if (header.nation) state.fields.Edit2 = std::move(*header.nation);
}

}  // namespace

InspectionState& ProgramInspection() {
    static InspectionState state;
    return state;
}

std::u16string RomDateText(const LocalDateTime& time) {
    if (time.year < 1980 || time.year > 2107) throw InspectError(kDateEncodeError);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", time.day, time.month, time.year,
                  time.hour, time.minute);
    return Ascii(text);
}

void LoadRomFile(InspectionState& state, const std::u16string& path) {
    DetailsFields& fields = state.fields;
    state.LastRomPath = path;
    fields.TName = FileNamePart(path);
    fields.ROMDate = RomDateText(LastWriteTime(path));
    fields.Edit4 = DecimalText(FileSize(path));
    fields.ROMID.clear();
    fields.Edit2.clear();
    fields.tVer.clear();
    ReadAndDecodeHeader(state);
    state.LastRomDir = FolderPart(path);
}

}  // namespace quenlow
