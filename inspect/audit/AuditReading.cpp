#include "inspect/audit/AuditReading.h"

#include "inspect/collection/ArchiveKind.h"
#include "inspect/collection/ArchiveReading.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/ReadFailure.h"
#include "inspect/system/Text.h"

namespace quenlow {

void ReadInput(const std::u16string& path, DumpBuffer& buffer, const EntryFound& found, const EntrySkipped& skipped) {
    if (!IsRegularFile(path)) {
        const PathTrouble trouble = TroubleWith(path);
        throw UnreadableInput(trouble == PathTrouble::Missing  ? kNoSuchFile
                              : trouble == PathTrouble::Denied ? "permission denied"
                                                               : "no regular file (a pipe or a device)");
    }
    std::size_t read = 0;
    try {
        read = ReadHead(path, buffer.Bytes(), FileSharing::Readers);
    } catch (const InspectError& error) {
        throw UnreadableInput(ReadFailureText(path, error));
    }
    const std::span<const std::uint8_t> bytes = buffer.Bytes().first(std::min(read, kDumpReadLimit));
    if (ArchiveKindOf(bytes) == ArchiveKind::None) {
        found(std::nullopt, bytes, read <= kDumpReadLimit);
        return;
    }
    try {
        ArchiveReader archive(path);
        while (const ArchiveMember* member = archive.Next()) {
            switch (member->content) {
            case MemberContent::Bytes: found(member->name, member->bytes, true); break;
            case MemberContent::Archive:
                skipped(member->name, "a " + Utf8(ArchiveKindName(member->archiveKind)) +
                                          " archive inside an archive: not opened");
                break;
            case MemberContent::Skipped: skipped(member->name, Utf8(member->skipReason)); break;
            }
        }
        if (!archive.stopReason().empty()) skipped(std::nullopt, Utf8(archive.stopReason()));
    } catch (const InspectError& error) {
        throw UnreadableInput(Utf8(WithFullStop(error.text())));
    }
}

}  // namespace quenlow
