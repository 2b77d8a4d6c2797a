/*
 * Gives tests a private folder to write files into, ways to read results back, and a builder for
 * small ROM images. A folder is created by the constructor and deleted by the destructor, so paths
 * from Write hold only while the TempFolder lives.
 */
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "inspect/header/HeaderLayout.h"

namespace quenlow::testing {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = std::filesystem::temp_directory_path() /
                ("quenlow-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another attempt. The shared counter gives each attempt in this process a new name.
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken rights away from the folder, and removal needs them back. Errors go to
    // ignored because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(const std::filesystem::path& name,
                                        const std::vector<std::uint8_t>& bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this check also covers a missing parent
    // folder.
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::vector<std::uint8_t> RomImage(std::uint8_t major, std::uint8_t minor, std::vector<std::uint8_t> date,
                                   std::uint8_t romId, bool emuTosTag, std::size_t size) {
    // Built at no less than the header's length, so that the fields have room even when size is
    // smaller; the resize at the end then cuts it to size.
    std::vector<std::uint8_t> image(std::max(size, header::kDetailsHeaderSize), 0x5A);
    image[header::kVersionMajor] = major;
    image[header::kVersionMinor] = minor;
    std::copy(date.begin(), date.end(), image.begin() + header::kBuildDate);
    image[header::kRomId] = romId;
    const std::uint8_t tag[header::kEmuTosTagSize] = {'E', 'T', 'O', 'S'};
    if (emuTosTag) std::copy(std::begin(tag), std::end(tag), image.begin() + header::kEmuTosTag);
    image.resize(size);
    return image;
}

}  // namespace quenlow::testing
