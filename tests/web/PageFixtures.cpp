// Writes the files the web page's test runs the commands on, both in the
// page and in the native console program, into the folder it is given: a
// sealed TOS image of two chips, its chips, a byte-swapped copy, a bad read
// of it and bytes that are no image.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/DumpImages.h"

namespace {

using quenlow::testing::Bytes;
using quenlow::testing::kKiB;

bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) std::fprintf(stderr, "page-fixtures: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: page-fixtures FOLDER\n", stderr);
        return 2;
    }
    namespace t = quenlow::testing;
    const std::string folder = std::string(argv[1]) + "/";
    Bytes header = t::TosImage(256 * kKiB);
    // Built on 29 November 1991, as BCD MMDDYYYY at 0x18, as TOS 2.06 was.
    const std::uint8_t built[] = {0x11, 0x29, 0x19, 0x91};
    std::copy(std::begin(built), std::end(built), header.begin() + 0x18);
    const Bytes image = t::SealChips(std::move(header), 2);
    Bytes badRead = image;
    // Stuck data lines on one chip: every other byte of a stretch.
    for (std::size_t at = 0x1000; at < 0x1400; at += 2) badRead[at] |= 0x10;
    const bool written = Write(folder + "tos.img", image) && Write(folder + "hi.bin", t::Lane(image, 2, 0)) &&
                         Write(folder + "lo.bin", t::Lane(image, 2, 1)) &&
                         Write(folder + "swapped.img", t::ByteSwapped(image)) && Write(folder + "bad.img", badRead) &&
                         Write(folder + "noise.bin", t::Noise(3000));
    return written ? 0 : 1;
}
