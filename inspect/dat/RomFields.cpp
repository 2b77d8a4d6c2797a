/*
 * Builds one DatRom from key and value pairs handed over one at a time. The calling reader
 * constructs the object at the rom's line, calls Take for each pair in the order met, then Finish
 * once no more will come. Each refusal throws DatError, so a rom with a bad field never reaches
 * Finish. A key given twice keeps its later value.
 */
#include "inspect/dat/RomFields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

namespace quenlow {
namespace {

struct StatusWord {
    std::string_view word;
    RomStatus status;
};
// Logiqx's DTD lists these; "verified" is a good dump someone checked.
constexpr StatusWord kStatusWords[] = {
    {"good", RomStatus::Good}, {"verified", RomStatus::Good}, {"baddump", RomStatus::BadDump},
    {"nodump", RomStatus::NoDump}};

// ASCII only, whatever the locale: bytes above 0x7F come back unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

// A value as an error shows it: cut short, so that a DAT made to be refused
// cannot make the error as large as itself.
std::string Quoted(std::string_view value) {
    constexpr std::size_t kShown = 48;
    return "'" + std::string(value.substr(0, kShown)) + (value.size() > kShown ? "...'" : "'");
}

std::string StatusWords() {
    std::string words;
    for (const StatusWord& row : kStatusWords) words += (words.empty() ? "" : ", ") + std::string(row.word);
    return words;
}

}  // namespace

// `fileName` must outlive this object. `line` is where Finish reports what is missing; Take is
// given a line of its own.
RomFields::RomFields(const std::u16string& fileName, std::size_t line) : fileName_(fileName) { rom_.line = line; }

bool RomFields::Take(std::string_view key, std::string_view value, std::size_t line) {
    if (key == "name") {
        rom_.name = value;
    } else if (key == "size") {
        std::uint64_t size = 0;
        // Parsing stops at the first character that is no decimal digit, so "512k" gives 512 with
        // `end` at the k, and the test of `end` refuses it. A sign, a leading space or a number
        // past 64 bits is refused too.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
        if (value.empty() || error != std::errc() || end != value.data() + value.size())
            throw DatError(fileName_, line, "rom size " + Quoted(value) + " is not a number");
        rom_.size = size;
        // Tells a size given as 0 from no size at all.
        sized_ = true;
    } else if (key == "crc" || key == "crc32" || key == "md5" || key == "sha1") {
        // An empty hash is a hash the DAT does not give, as some tools write it.
        const std::size_t digits = key == "md5" ? 32 : key == "sha1" ? 40 : 8;
        // Leading zeros count and a prefix is not allowed: a crc of "1a2b3c" or "0x001a2b3c" is
        // refused.
        if (!value.empty() && (value.size() != digits || !std::all_of(value.begin(), value.end(), IsHexDigit)))
            throw DatError(fileName_, line,
                           std::string(key) + " " + Quoted(value) + " is not " + std::to_string(digits) +
                               " hexadecimal digits");
        std::string& hash = key == "md5" ? rom_.md5 : key == "sha1" ? rom_.sha1 : rom_.crc32;
        // The transform appends, so without this a repeated key would join two hashes. "1A2B3C4D"
        // is kept as "1a2b3c4d".
        hash.clear();
        std::transform(value.begin(), value.end(), std::back_inserter(hash), Lower);
    } else if (key == "status" || key == "flags") {
        // Matched exactly: "BadDump" or an empty status is refused.
        const auto known = std::find_if(std::begin(kStatusWords), std::end(kStatusWords),
                                        [&](const StatusWord& row) { return row.word == value; });
        if (known == std::end(kStatusWords))
            throw DatError(fileName_, line, "rom status " + Quoted(value) + " is none of " + StatusWords());
        rom_.status = known->status;
    } else {
        return false;
    }
    return true;
}

DatRom RomFields::Finish() const {
    if (rom_.name.empty()) throw DatError(fileName_, rom_.line, "rom without a name");
    if (!sized_) throw DatError(fileName_, rom_.line, "rom without a size");
    return rom_;
}

}  // namespace quenlow
