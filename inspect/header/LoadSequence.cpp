#include "inspect/header/LoadSequence.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "inspect/system/InspectError.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

// Decodes `header` into the header's fields; the nation stays as it was
// when the ROM ID is unknown. Returns the date's texts.
DateTexts DecodeInto(DetailsFields& fields, std::span<const std::uint8_t, kHeaderSize> header) {
    HeaderTexts texts = DecodeHeader(header);
    fields.tVer = std::move(texts.tVer);
    fields.tDate = std::move(texts.tDate);
    fields.ROMID = std::move(texts.ROMID);
    if (texts.nation) fields.Edit2 = std::move(*texts.nation);
    return std::move(texts.dates);
}

// Reads the file's head into RomBuffer and decodes it. A file shorter than
// the header decodes from zeros past its end, never from an earlier file.
void ReadAndDecodeHeader(InspectionState& state, FileSharing sharing) {
    auto& buffer = state.RomBuffer;
    const std::size_t read = ReadHead(state.LastRomPath, buffer, sharing);
    if (read < state.romBytesWritten)
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(read),
                  buffer.begin() + static_cast<std::ptrdiff_t>(state.romBytesWritten), 0);
    state.romBytesWritten = read;

    state.dates = DecodeInto(state.fields, std::span<const std::uint8_t, kHeaderSize>(buffer.data(), kHeaderSize));
}

}  // namespace

InspectionState& ProgramInspection() {
    static InspectionState state;
    return state;
}

RomDate RomDateOf(const std::optional<LocalDateTime>& time) {
    if (!time) return {u"", InspectError(kDateEncodeError)};
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", time->day, time->month, time->year, time->hour,
                  time->minute);
    if (time->year < 1980 || time->year > 2107) return {Ascii(text), InspectError(kDateEncodeError)};
    return {Ascii(text), std::nullopt};
}

std::u16string RomDateText(const LocalDateTime& time) {
    RomDate date = RomDateOf(time);
    if (date.failure) throw *date.failure;
    return std::move(date.text);
}

DetailsFields FieldsOfBytes(const std::u16string& name, const std::optional<LocalDateTime>& time,
                            std::span<const std::uint8_t> bytes) {
    DetailsFields fields;
    fields.TName = name;
    fields.ROMDate = RomDateOf(time).text;
    fields.Edit4 = DecimalText(bytes.size());
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), header.size()), header.begin());
    DecodeInto(fields, header);
    return fields;
}

namespace {

// The load's steps; `anyTime` goes on past a time the date field cannot hold
// and returns its failure, where the window's load throws it.
std::optional<InspectError> Load(InspectionState& state, const std::u16string& path, FileSharing sharing,
                                 bool anyTime) {
    DetailsFields& fields = state.fields;
    state.LastRomPath = path;
    fields.TName = FileNamePart(path);
    RomDate date = RomDateOf(LastWriteTime(path));
    if (date.failure && !anyTime) throw *date.failure;
    fields.ROMDate = std::move(date.text);
    fields.Edit4 = DecimalText(FileSize(path, sharing));
    fields.ROMID.clear();
    fields.Edit2.clear();
    fields.tVer.clear();
    ReadAndDecodeHeader(state, sharing);
    state.LastRomDir = FolderPart(path);
    return std::move(date.failure);
}

}  // namespace

void LoadRomFile(InspectionState& state, const std::u16string& path, FileSharing sharing) {
    Load(state, path, sharing, false);
}

std::optional<InspectError> LoadRomFileAnyTime(InspectionState& state, const std::u16string& path,
                                               FileSharing sharing) {
    return Load(state, path, sharing, true);
}

}  // namespace quenlow
