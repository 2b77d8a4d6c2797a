#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "inspect/dat/Dat.h"

// A rom's fields as both formats name them, checked as they are taken: a
// size that is no number, a hash of the wrong length or not hexadecimal, a
// status nobody writes are refused at their line.
namespace quenlow {

class RomFields {
public:
    RomFields(const std::u16string& fileName, std::size_t line);

    // Takes `value` when `key` names a field of a rom (name, size, crc or
    // crc32, md5, sha1, status or flags); returns false for any other key,
    // which the reader passes over.
    bool Take(std::string_view key, std::string_view value, std::size_t line);

    // The rom; refused without a name or a size.
    DatRom Finish() const;

private:
    const std::u16string& fileName_;  // borrowed: the reader's
    DatRom rom_;
    bool sized_ = false;
};

}  // namespace quenlow
