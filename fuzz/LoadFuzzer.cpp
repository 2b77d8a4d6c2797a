// Any bytes as a file, loaded through the whole load sequence into one state
// that lives across the inputs, as the program's does across loads. The file
// gets a last-write time from the input too, some inside the years the date
// form holds and some outside. Checks that the load either fills every field
// as the file says or fails with the date error leaving the rest as it was,
// that a short file decodes from zeros rather than from the file before, that
// the dump report read from the file is the one its bytes give, and that the
// file itself is never changed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "inspect/dump/DumpReport.h"
#include "inspect/system/InspectError.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/Text.h"

namespace {

using namespace quenlow;

void Require(bool holds) {
    if (!holds) std::abort();
}

std::string g_folder, g_path;

void RemoveTheFile() {
    ::unlink(g_path.c_str());
    ::rmdir(g_folder.c_str());
}

// 1 January 1980 and 1 January 2108, 00:00 UTC.
constexpr std::time_t kFirstHeld = 315532800;
constexpr std::time_t kFirstAfter = 4354819200;

// A time from a few years before the date form's first to a few after its
// last, chosen by the input's bytes.
std::time_t WriteTimeFor(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ULL;
    constexpr std::time_t kMargin = 3LL * 365 * 24 * 3600;
    const auto span = static_cast<std::uint64_t>(kFirstAfter - kFirstHeld + 2 * kMargin);
    return kFirstHeld - kMargin + static_cast<std::time_t>(hash % span);
}

std::vector<std::uint8_t> ReadBack() {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(g_path.c_str(), O_RDONLY);
    Require(fd >= 0);
    std::uint8_t chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    ::close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC0", 1);
    tzset();
    char folder[] = "/tmp/quenlow-load-fuzzer-XXXXXX";
    Require(mkdtemp(folder) != nullptr);
    g_folder = folder;
    g_path = g_folder + "/image.img";
    std::atexit(RemoveTheFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new file each time: truncating one in place makes the file system
    // flush it to disk on close.
    ::unlink(g_path.c_str());
    const int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    Require(fd >= 0);
    Require(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);
    const std::time_t written = WriteTimeFor(data, size);
    const timespec times[2] = {{written, 0}, {written, 0}};
    Require(::utimensat(AT_FDCWD, g_path.c_str(), times, 0) == 0);

    static InspectionState state;
    const DetailsFields before = state.fields;
    const std::u16string beforeDir = state.LastRomDir;
    const std::u16string path = Utf16(g_path);
    bool loaded = true;
    try {
        LoadRomFile(state, path);
    } catch (const InspectError& error) {
        loaded = false;
        // The only step that can fail here is the date: the file is there and readable.
        Require(error.text() == kDateEncodeError);
        Require(written < kFirstHeld || written >= kFirstAfter);
        DetailsFields expected = before;
        expected.TName = u"image.img";
        Require(state.fields == expected && state.LastRomDir == beforeDir);
    }
    if (loaded) {
        Require(written >= kFirstHeld && written < kFirstAfter);
        std::uint8_t header[kHeaderSize] = {};
        std::memcpy(header, data, std::min(size, kHeaderSize));
        const HeaderTexts texts = DecodeHeader(header);
        Require(state.fields.TName == u"image.img");
        std::tm utc{};
        Require(gmtime_r(&written, &utc) != nullptr);
        Require(state.fields.ROMDate == RomDateText({utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                                      utc.tm_min}));
        Require(state.fields.Edit4 == DecimalText(size));
        Require(state.fields.tVer == texts.tVer && state.fields.tDate == texts.tDate);
        Require(state.fields.ROMID == texts.ROMID && state.fields.Edit2 == texts.nation.value_or(u""));
        Require(state.LastRomDir == Utf16(g_folder + "/"));
        // The dump report reads the same file whole, as the console front end does after a load.
        static DumpBuffer dumpBuffer;
        const DumpReport dump = ReportDumpOfFile(BuiltInCatalogue(), path, dumpBuffer);
        const DumpReport fromBytes = ReportDump(BuiltInCatalogue(), std::span<const std::uint8_t>(data, size), true);
        Require(dump.hashes && fromBytes.hashes && dump.hashes->sha1 == fromBytes.hashes->sha1);
        Require(dump.kind == fromBytes.kind && dump.problems.size() == fromBytes.problems.size());
        const std::size_t held = std::min(size, kRomBufferSize);
        Require(std::equal(data, data + held, state.RomBuffer.begin()));
        static const std::vector<std::uint8_t> zeros(kRomBufferSize);
        Require(std::memcmp(state.RomBuffer.data() + held, zeros.data(), kRomBufferSize - held) == 0);
    }

    struct stat after {};
    Require(::stat(g_path.c_str(), &after) == 0 && after.st_mtim.tv_sec == written && after.st_mtim.tv_nsec == 0);
    Require(ReadBack() == std::vector<std::uint8_t>(data, data + size));
    return 0;
}
