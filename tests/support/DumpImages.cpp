#include "tests/support/DumpImages.h"

#include <stdexcept>
#include <boost/crc.hpp>

#include <algorithm>
#include <array>

#include "inspect/header/HeaderLayout.h"

namespace quenlow::testing {
namespace {

// High byte first: 0x0206 is stored as 02 06. at() throws when the image is too short for the
// field.
void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

void PutLong(Bytes& bytes, std::size_t at, std::uint32_t value) {
    PutWord(bytes, at, static_cast<std::uint16_t>(value >> 16));
    PutWord(bytes, at + 2, static_cast<std::uint16_t>(value));
}

// std::copy checks no bounds, so the caller has to know that the whole text fits.
void PutText(Bytes& bytes, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

Bytes Noise(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        // The low bits of such a generator repeat after short periods, so each byte is taken from
        // the top eight.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes TosImage(std::size_t size, const TosHeader& header) {
    Bytes image = Noise(size, static_cast<std::uint32_t>(size) ^ header.version);
    PutWord(image, header::kBranch, header::kBranchWord);
    PutWord(image, header::kVersionMajor, header.version);
    PutLong(image, 4, header.base + 0x30);  // the reset code, where the branch goes
    PutLong(image, header::kOsBase, header.base);
    PutWord(image, header::kOsConf, header.osConf);
    PutWord(image, header::kGemdosDate, header.gemdosDate);
    PutText(image, header::kEmuTosTag, "\0\0\0\0");
    return image;
}

Bytes EmuTosImage(std::size_t size, std::uint16_t machines, const std::string& version, std::uint32_t versionOffset,
                  std::uint16_t osConf) {
    Bytes image = TosImage(size, {.version = 0x0206, .base = 0xE00000, .osConf = osConf});
    PutText(image, header::kEmuTosTag, header::kEmuTosTagText);
    PutText(image, header::kOsxhTag, header::kOsxhTagText);
    PutLong(image, header::kOsxhVersionOffset, versionOffset);
    PutWord(image, header::kOsxhMachines, machines);
    // Compared without a sum: in a 32-bit build an offset near 4 GiB plus the
    // text's length wraps round to a small number.
    if (versionOffset < size && version.size() < size - versionOffset) {
        // The strict comparison leaves room for the NUL: with 6 bytes left, a 5-character text is
        // written and a 6-character one is not. A text that does not fit is left out, while the
        // header still holds its offset.
        PutText(image, versionOffset, version);
        image[versionOffset + version.size()] = 0;
    }
    return image;
}

const ChipLayout& LayoutNamed(std::string_view images, std::string_view set) {
    for (const auto& layout : kChipLayouts)
        if (layout.images == images && layout.set == set) return layout;
    throw std::runtime_error("no such chip layout");
}

Bytes LayoutImage(const ChipLayout& layout, std::uint16_t seed) {
    if (layout.family == RomFamily::EmuTos) {
        Bytes image = EmuTosImage(layout.imageSize, 0x0002, "1.3." + std::to_string(seed));
        // EmuTosImage wrote both address fields for base 0xE00000, so they are set again for this
        // layout's base.
        PutLong(image, 4, layout.base + 0x30);
        PutLong(image, header::kOsBase, layout.base);
        return image;
    }
    const std::uint16_t gemdosDate =
        layout.family == RomFamily::StBook ? header::kStBookGemdosDate : static_cast<std::uint16_t>(0x1786 + seed);
    Bytes image = TosImage(layout.imageSize, {.version = layout.lastVersion, .base = layout.base, .gemdosDate = gemdosDate});
    return layout.checksummed ? SealChips(std::move(image), layout.lanes) : image;
}

// Lanes are interleaved. With 16 bytes and 2 chips, lane 0 sums bytes 0, 2, ... 10 and stores the
// high byte at 12 and the low byte at 14. The image must hold at least 2 * chips bytes, because
// the subtraction is unsigned.
Bytes SealChips(Bytes image, std::size_t chips) {
    const std::size_t size = image.size();
    for (std::size_t lane = 0; lane < chips; ++lane) {
        boost::crc_optimal<16, 0x1021, 0, 0, false, false> crc;
        for (std::size_t at = lane; at < size - 2 * chips; at += chips) crc.process_byte(image[at]);
        image[size - 2 * chips + lane] = static_cast<std::uint8_t>(crc.checksum() >> 8);
        image[size - chips + lane] = static_cast<std::uint8_t>(crc.checksum());
    }
    return image;
}

Bytes UnlikeInEveryChip(Bytes image, const ChipLayout& layout) {
    for (std::size_t at = 0x1000; at < 0x1000 + layout.lanes; ++at) image.at(at) ^= 0x5A;
    return layout.checksummed ? SealChips(std::move(image), layout.lanes) : image;
}

Bytes ByteSwapped(Bytes image) {
    for (std::size_t at = 0; at + 1 < image.size(); at += 2) std::swap(image[at], image[at + 1]);
    return image;
}

Bytes Lane(const Bytes& image, std::size_t chips, std::size_t lane) {
    Bytes bytes;
    for (std::size_t at = lane; at < image.size(); at += chips) bytes.push_back(image[at]);
    return bytes;
}

// `image` must not be empty, since the index is a remainder by its size.
Bytes Repeated(const Bytes& image, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; ++at) bytes[at] = image[at % image.size()];
    return bytes;
}

// CRC-32 is linear, so four chosen bytes reach any value: run the register
// back from the wanted value through four steps of the table, then take the
// difference from the register the bytes before them leave.
void ForceCrc32(Bytes& bytes, std::size_t at, std::uint32_t wanted) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit) entry = (entry >> 1) ^ ((entry & 1) ? 0xEDB88320u : 0);
        table[i] = entry;
    }
    boost::crc_32_type before;
    before.process_bytes(bytes.data(), at);
    // checksum() returns the register inverted, so this inverts it back to the raw register.
    const std::uint32_t start = ~before.checksum();

    std::uint32_t target = ~wanted;
    // Run the bytes after the forced four backwards too.
    for (std::size_t i = bytes.size(); i > at + 4; --i) {
        // The top bytes of the 256 entries all differ, so the register's top byte tells which
        // entry the last step used: 0x77 belongs to entry 1, 0x77073096.
        const auto index = static_cast<std::size_t>(
            std::find_if(table.begin(), table.end(), [&](std::uint32_t e) { return e >> 24 == target >> 24; }) -
            table.begin());
        target = ((target ^ table[index]) << 8) | (index ^ bytes[i - 1]);
    }
    for (int i = 0; i < 4; ++i) {
        const auto index = static_cast<std::size_t>(
            std::find_if(table.begin(), table.end(), [&](std::uint32_t e) { return e >> 24 == target >> 24; }) -
            table.begin());
        // As above, but with the data byte taken as zero: the loop ends at the register from which
        // four zero bytes lead to the target.
        target = ((target ^ table[index]) << 8) | index;
    }
    // Feeding four bytes equals XORing them into the register, low byte first, and then feeding
    // four zeros. The XOR of the two registers is therefore the bytes themselves.
    const std::uint32_t difference = target ^ start;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(difference >> (8 * i));
}

Catalogue CatalogueWith(const std::vector<Listing>& listings) {
    std::vector<DumpHashes> hashes;  // the rows' texts, until the catalogue copies them
    for (const Listing& listing : listings)
        hashes.push_back(*ReportDump(BuiltInCatalogue(), listing.bytes, true).hashes);
    std::vector<KnownDump> rows;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        const Listing& listing = listings[i];
        rows.push_back({listing.version, listing.country, "ST", listing.bytes.size(), listing.part, hashes[i].crc32,
                        hashes[i].sha1, hashes[i].md5, "a test", "", false});
    }
    return BuiltInCatalogue().With(rows);
}

}  // namespace quenlow::testing
