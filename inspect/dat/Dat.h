#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A DAT file as ROM managers use it: a header, then games, each a set of
// files (roms) known by name, size and hashes. Texts are UTF-8, as both
// formats hold them.
namespace quenlow {

// The two formats ROM managers read and write: Logiqx's XML datafile and
// clrmamepro's text.
enum class DatFormat { Logiqx, Clrmamepro };

// What a DAT says of a rom's dump: bad, or never dumped at all.
enum class RomStatus { Good, BadDump, NoDump };

struct DatRom {
    std::string name;
    std::uint64_t size = 0;
    std::string crc32, md5, sha1;  // lowercase hexadecimal; empty when the DAT gives none
    RomStatus status = RomStatus::Good;
    std::size_t line = 0;  // where it stands in the file it was read from; 0 when made here
};

struct DatGame {
    std::string name, description;
    std::vector<DatRom> roms;
    std::size_t line = 0;
};

struct DatHeader {
    std::string name, description, version, author, comment;
};

struct Dat {
    DatHeader header;
    std::vector<DatGame> games;
};

// A DAT refused, with the file's name and the line where it goes wrong:
// "System.dat:12: rom without a size". Line 0 is the file as a whole.
class DatError : public std::runtime_error {
public:
    DatError(const std::u16string& fileName, std::size_t line, const std::string& reason);

    std::size_t line() const noexcept { return line_; }

private:
    std::size_t line_;
};

}  // namespace quenlow
