#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quenlow::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Writes `bytes` to a new file `name` here and returns its full path.
    std::filesystem::path Write(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// The process's current folder moved for a test, and put back.
class CurrentFolderMoved {
public:
    explicit CurrentFolderMoved(const std::filesystem::path& to) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    CurrentFolderMoved(const CurrentFolderMoved&) = delete;
    CurrentFolderMoved& operator=(const CurrentFolderMoved&) = delete;
    ~CurrentFolderMoved() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

// The whole of the file at `path`.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

// The names of the entries of `folder`, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// A ROM image head: version bytes, build date bytes, ROM ID and tag.
std::vector<std::uint8_t> RomImage(std::uint8_t major, std::uint8_t minor, std::vector<std::uint8_t> date,
                                   std::uint8_t romId, bool emuTosTag, std::size_t size = 256);

}  // namespace quenlow::testing
