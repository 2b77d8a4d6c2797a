#include "inspect/dump/WholeInput.h"

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/ReadFailure.h"
#include "inspect/system/Text.h"

namespace quenlow {

std::span<const std::uint8_t> ReadWholeInput(const std::u16string& path, std::span<std::uint8_t> room) {
    if (IsFolder(path)) throw UnreadableInput(ShownName(path) + " is a folder, not a file.");
    if (!IsRegularFile(path) && TroubleWith(path) == PathTrouble::Missing)
        throw UnreadableInput(ShownName(path) + ": " + kNoSuchFile);
    // As the load does: a pipe or a device is read without waiting, and
    // would come cut short.
    if (IsNoFile(path))
        throw UnreadableInput(ShownName(path) + " is no regular file (a pipe or a device): save the image to a file first.");
    // One byte more than the limit tells a file of the limit from a larger one.
    room = room.first(kDumpReadLimit + 1);
    std::size_t size = 0;
    try {
        size = ReadHead(path, room, FileSharing::Readers);
    } catch (const InspectError& error) {
        throw UnreadableInput(ShownName(path) + ": " + ReadFailureText(path, error));
    }
    if (size > kDumpReadLimit)
        throw UnreadableInput(ShownName(path) + " is larger than " + SizeText(kDumpReadLimit) +
                              ", more than any TOS ROM image.");
    return room.first(size);
}

std::vector<std::uint8_t> ReadWholeInput(const std::u16string& path) {
    std::vector<std::uint8_t> bytes(kDumpReadLimit + 1);
    bytes.resize(ReadWholeInput(path, bytes).size());
    return bytes;
}

}  // namespace quenlow
