#include "inspect/system/OutputFilesSeams.h"

#include <random>

namespace quenlow::detail {
namespace {

WriteSeams seams;

}  // namespace

void SetWriteSeams(const WriteSeams& chosen) { seams = chosen; }

void Reached(WriteStep step, std::size_t index) {
    if (seams.reached != nullptr) seams.reached(step, index);
}

std::string RandomNamePart() {
    std::uint64_t bits = 0;
    if (seams.randomBits != nullptr) {
        bits = seams.randomBits();
    } else {
        std::random_device random;
        bits = (std::uint64_t{random()} << 32) | random();
    }
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string part(8, '0');
    for (char& digit : part) {
        digit = kDigits[bits % 32];
        bits /= 32;
    }
    return part;
}

}  // namespace quenlow::detail
