#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "inspect/header/DetailsFields.h"
#include "inspect/header/HeaderDecoding.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"

namespace quenlow {

// The head of a file that a load reads: one byte more than 512 KiB.
inline constexpr std::size_t kRomBufferSize = 0x80001;

// Bytes that start as zeros, from calloc: it takes the system's fresh pages,
// zero already, as they are, so that a read maps in only the pages it fills.
// A vector would write every zero itself, half a megabyte before the first
// load of a run. They start on a cache line, as the page cache's pages do: a
// read into bytes 16 past one (where calloc puts a large block) took Linux's
// copy on an AMD processor over twice as long, 4 ms more over 50 images.
class ZeroedBytes {
public:
    explicit ZeroedBytes(std::size_t size)
        : room_(static_cast<std::uint8_t*>(std::calloc(size + kCacheLine - 1, 1))), size_(size) {
        if (!room_) throw std::bad_alloc();
        const auto at = reinterpret_cast<std::uintptr_t>(room_.get());
        bytes_ = room_.get() + ((kCacheLine - at % kCacheLine) % kCacheLine);
    }

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + size_; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::uint8_t operator[](std::size_t at) const { return bytes_[at]; }

private:
    static constexpr std::size_t kCacheLine = 64;
    struct Free {
        void operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], Free> room_;  // owned: the block calloc gave
    std::uint8_t* bytes_;                         // borrowed: the first cache line in room_
    std::size_t size_;
};

// What the program keeps from one load to the next.
struct InspectionState {
    std::u16string LastRomPath;  // the file being loaded
    std::u16string LastRomDir;   // where the file dialog opens next
    DetailsFields fields;
    DateTexts dates;  // of the last header decoded
    ZeroedBytes RomBuffer{kRomBufferSize};
    // How far the reads so far have written RomBuffer; beyond it, all zero.
    std::size_t romBytesWritten = 0;
};

// The program's one state, for the whole run.
InspectionState& ProgramInspection();

// Fills the details fields from the file at `path`, step by step. The first
// step that fails throws its InspectError: what the earlier steps wrote
// stays, the rest keeps its previous value, and LastRomDir is only moved to
// the file's folder once every step has succeeded. The window program's load
// shares as it always has; the console program's shares as a reader does.
void LoadRomFile(InspectionState& state, const std::u16string& path, FileSharing sharing = FileSharing::Nobody);

// As LoadRomFile, for a face that reports a file whatever its time: a time
// the date field cannot hold is shown as RomDateOf shows it and the load
// goes on. Returns the failure LoadRomFile throws for that time, none when
// the field holds it; every other failure is thrown as LoadRomFile throws it.
std::optional<InspectError> LoadRomFileAnyTime(InspectionState& state, const std::u16string& path,
                                               FileSharing sharing);

// The date field of a file of last-write time `time`, whatever it is:
// DD/MM/YYYY HH:NN, or empty for no time. `failure` is the load's failure
// when the field, which the file system's two-second date form bounds,
// cannot hold the time: one outside the years 1980 to 2107, or none.
struct RomDate {
    std::u16string text;
    std::optional<InspectError> failure;
};
RomDate RomDateOf(const std::optional<LocalDateTime>& time);

// RomDateOf's text; throws its failure.
std::u16string RomDateText(const LocalDateTime& time);

// The details a load of a file named `name`, of time `time`, holding
// `bytes` would show: for an image that is no file of its own, such as an
// archive's member. The date field is RomDateOf's text, whatever the time.
DetailsFields FieldsOfBytes(const std::u16string& name, const std::optional<LocalDateTime>& time,
                            std::span<const std::uint8_t> bytes);

}  // namespace quenlow
