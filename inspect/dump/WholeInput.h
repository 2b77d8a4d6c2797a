#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A file a command takes whole as its input (an image, a chip's file, a
// dump to repair or compare): read at once, or refused before anything is
// done with it.
namespace quenlow {

// An input that cannot be taken, or read at all, and why: ReadWholeInput's
// sentence starts with the path, the audit's reading says the reason alone
// and names the path beside it.
class UnreadableInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of the file at `path`, read into `room`, which holds
// kDumpReadLimit bytes and one more. Throws UnreadableInput for a folder, a
// path that names nothing, what is no regular file (a pipe or a device,
// which a read without waiting would cut short), a file the system will not
// read, and a file larger than any ROM image, which is never read whole.
std::span<const std::uint8_t> ReadWholeInput(const std::u16string& path, std::span<std::uint8_t> room);

// The same, into bytes of its own.
std::vector<std::uint8_t> ReadWholeInput(const std::u16string& path);

}  // namespace quenlow
