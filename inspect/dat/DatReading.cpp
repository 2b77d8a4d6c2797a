#include "inspect/dat/DatReading.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "inspect/dat/FormatReaders.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/ReadFailure.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// "name:line: reason", appended piece by piece: MinGW's g++ 12 takes a
// text added in front of a string for an overlapping copy. The name is
// shown escaped, as every name on standard error is.
std::string Located(const std::u16string& fileName, std::size_t line, const std::string& reason) {
    std::string text = ShownName(fileName);
    if (line) (text += ':') += std::to_string(line);
    return (text += ": ") += reason;
}

}  // namespace

DatError::DatError(const std::u16string& fileName, std::size_t line, const std::string& reason)
    : std::runtime_error(Located(fileName, line, reason)), line_(line) {}

Dat ReadDatFile(const std::u16string& path) {
    // Named in errors by the path as given: two DATs of one name in two
    // folders are told apart.
    const PathTrouble trouble = TroubleWith(path);
    if (trouble == PathTrouble::Missing) throw DatError(path, 0, kNoSuchFile);
    if (trouble == PathTrouble::Folder) throw DatError(path, 0, "a folder, not a DAT file");
    // A pipe or a device would be read without waiting, and come cut short.
    if (IsNoFile(path))
        throw DatError(path, 0, "no regular file (a pipe or a device): save the DAT to a file first");

    // The size only measures the buffer; the read itself shows a file that
    // is larger, or grew meanwhile. A file the size query cannot open, the
    // read cannot either, and its error says why.
    std::uint64_t size = 0;
    try {
        size = FileSize(path, FileSharing::Readers);
    } catch (const InspectError&) {
    }
    const std::size_t room = static_cast<std::size_t>(std::min(size, kLargestDat)) + 1;
    std::vector<std::uint8_t> bytes(room);
    try {
        bytes.resize(ReadHead(path, bytes, FileSharing::Readers));
    } catch (const InspectError& error) {
        throw DatError(path, 0, ReadFailureText(path, error));
    }
    if (bytes.size() > kLargestDat)
        throw DatError(path, 0, "larger than " + std::to_string(kLargestDat / (1024 * 1024)) + " MiB, more than any DAT file");
    if (bytes.size() == room) throw DatError(path, 0, "the file grew while it was read");
    return ReadDatText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

Dat ReadDatText(std::string_view text, const std::u16string& fileName) {
    const std::string_view body = text.substr(text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0);
    const auto first = std::find_if_not(body.begin(), body.end(), IsSpace);
    if (first == body.end()) throw DatError(fileName, 0, "empty, not a DAT file");
    // XML starts with its declaration, a comment or the root element; a
    // clrmamepro DAT with a word and its parenthesis. Text in UTF-16 starts
    // with a byte-order mark: the XML reader knows it, and refuses it.
    if (*first == '<' || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return ReadLogiqx(text, fileName);
    return ReadClrmamepro(body, fileName);
}

}  // namespace quenlow
