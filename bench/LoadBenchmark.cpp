// Times the load of one ROM image, and the console front end over many,
// against the floor: what any program must at least do to read the same
// bytes (open the file, read up to 524,289 bytes, close it), timed on the
// same files in the same run. The dump report's cost is shown against
// rhash computing the same three hashes over the same dumps (one, one TT
// image, a folder of 50 and 200), on this processor's SHA instructions where
// it has them and again without them, the console front end's start-up
// against rhash's, each of the report's hashes on its own, and the console
// front end's peak memory over a folder of 1,000 images.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/Digests.h"
#include "inspect/dump/DigestsShaInstructions.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/system/FileServices.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace quenlow {
namespace {

namespace fs = std::filesystem;

// The floor: open, one read of up to a head's worth of bytes, close.
void ReadWithPlainSystemCalls(const char* path, std::vector<std::uint8_t>& buffer) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) throw std::runtime_error(std::string("cannot open ") + path);
    benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
    ::close(fd);
    benchmark::ClobberMemory();
}

struct SizeCase {
    const char* label;
    std::uint64_t size;
};

constexpr std::uint64_t kKiB = 1024;
constexpr SizeCase kSizeCases[] = {
    {"0 B", 0},
    {"48 B", 48},
    {"192 KiB", 192 * kKiB},
    {"512 KiB", 512 * kKiB},
    {"524,289 B", kRomBufferSize},
    {"4 GiB sparse", 4 * kKiB * kKiB * kKiB},
};

// The images the benchmarks read, written once for the run and kept in the
// page cache by the warm-up reads.
class Images {
public:
    Images() {
        for (const auto& c : kSizeCases) {
            const auto file = folder_ / (std::to_string(c.size) + ".img");
            folder_.Write(file.filename(), testing::RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x07, false,
                                                             std::min<std::uint64_t>(c.size, 1024 * kKiB)));
            fs::resize_file(file, c.size);  // beyond what was written, a hole
            sized_.push_back({file.string()});
        }
        // A shelf of a thousand images as collections hold them: the sizes
        // of TOS 1.x, TOS 2.x and 4.x, EmuTOS 512k and 1024k.
        const std::uint64_t shelfSizes[] = {192 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB};
        const std::uint8_t romIds[] = {0x00, 0x03, 0x07, 0x0F, 0x11, 0xD8};
        for (int i = 0; i < 1000; ++i) {
            const bool emuTos = i % 3 == 0;
            auto image = testing::RomImage(1 + i % 4, i % 100, {0x03, 0x17, 0x20, 0x24}, romIds[i % 6], emuTos,
                                           shelfSizes[i % 4]);
            shelf_.push_back(folder_.Write("shelf-" + std::to_string(i) + ".img", image).string());
        }
        std::vector<std::uint8_t> buffer(kRomBufferSize);
        for (const auto& paths : sized_) ReadWithPlainSystemCalls(paths.front().c_str(), buffer);
        for (const auto& path : shelf_) ReadWithPlainSystemCalls(path.c_str(), buffer);
    }

    const std::string& Sized(std::size_t index) const { return sized_.at(index).front(); }
    const std::vector<std::string>& SizedAsList(std::size_t index) const { return sized_.at(index); }
    const std::vector<std::string>& Shelf() const { return shelf_; }

private:
    testing::TempFolder folder_;
    std::vector<std::vector<std::string>> sized_;  // one path each
    std::vector<std::string> shelf_;
};

const Images& TheImages() {
    static const Images images;
    return images;
}

void Floor(benchmark::State& state, const std::vector<std::string>* paths) {
    std::vector<std::uint8_t> buffer(kRomBufferSize);
    for (auto _ : state)
        for (const auto& path : *paths) ReadWithPlainSystemCalls(path.c_str(), buffer);
}

// One whole load sequence, all seven fields.
void Load(benchmark::State& state, const std::string* path) {
    const std::u16string path16 = Utf16(*path);
    InspectionState inspection;
    for (auto _ : state) {
        LoadRomFile(inspection, path16);
        benchmark::DoNotOptimize(inspection.fields);
    }
}

// The steps of a load one by one, and one bare system call, to show where
// the time above the floor goes.
void LastWriteTimeStep(benchmark::State& state, const std::string* path) {
    const std::u16string path16 = Utf16(*path);
    for (auto _ : state) benchmark::DoNotOptimize(LastWriteTime(path16));
}

void SizeQueryStep(benchmark::State& state, const std::string* path) {
    const std::u16string path16 = Utf16(*path);
    for (auto _ : state) benchmark::DoNotOptimize(FileSize(path16));
}

void ReadHeadStep(benchmark::State& state, const std::string* path) {
    const std::u16string path16 = Utf16(*path);
    std::vector<std::uint8_t> head(kRomBufferSize);
    for (auto _ : state) benchmark::DoNotOptimize(ReadHead(path16, head));
}

void DecodeStep(benchmark::State& state) {
    const auto header = testing::RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false, kHeaderSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeHeader(std::span<const std::uint8_t, kHeaderSize>(header.data(), kHeaderSize)));
}

void OneSystemCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(::getppid());
}

// One process over the whole shelf, its output thrown away: the console front
// end as a user runs it, or this program as the floor's process, so that both
// pay for starting a process alike.
constexpr char kFloorProcess[] = "--floor-process";

// A command run as a child process with its output thrown away, with this
// process's environment and the `settings` ("NAME=value") added to it.
class QuietProcess {
public:
    explicit QuietProcess(std::vector<std::string> command, std::vector<std::string> settings = {})
        : command_(std::move(command)), settings_(std::move(settings)) {
        for (auto& argument : command_) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        for (char** setting = environ; *setting != nullptr; ++setting) environment_.push_back(*setting);
        for (auto& setting : settings_) environment_.push_back(setting.data());
        environment_.push_back(nullptr);
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    QuietProcess(const QuietProcess&) = delete;
    QuietProcess& operator=(const QuietProcess&) = delete;
    ~QuietProcess() { posix_spawn_file_actions_destroy(&actions_); }

    // Runs it to its end; whether it succeeded. `usage` gets the system's
    // account of the child.
    bool Run(rusage* usage = nullptr) {
        pid_t child = 0;
        int status = 0;
        return posix_spawn(&child, argv_[0], &actions_, nullptr, argv_.data(), environment_.data()) == 0 &&
               wait4(child, &status, 0, usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::vector<std::string> command_, settings_;
    std::vector<char*> argv_, environment_;
    posix_spawn_file_actions_t actions_;
};

void OneProcess(benchmark::State& state, std::vector<std::string> command, std::vector<std::string> settings = {}) {
    QuietProcess process(std::move(command), std::move(settings));
    for (auto _ : state) {
        if (!process.Run()) {
            state.SkipWithError("the process failed");
            break;
        }
    }
}

void OneProcessOverTheShelf(benchmark::State& state, std::vector<std::string> command) {
    const auto& shelf = TheImages().Shelf();
    command.insert(command.end(), shelf.begin(), shelf.end());
    OneProcess(state, std::move(command));
}

// The STE's TOS 2.05 and 2.06: two chips, each with its checksum.
constexpr char kSteLayout[] = "TOS 2.05-2.07";

// The layout of `images` whose chips store Atari's checksums.
const ChipLayout& ChecksummedLayout(std::string_view images) {
    for (const ChipLayout& layout : kChipLayouts)
        if (layout.images == images && layout.checksummed) return layout;
    throw std::logic_error("no checksummed chip layout for " + std::string(images));
}

// A folder of fifty dumps as a collection holds them (twenty TOS 1.04 of
// 192 KiB, twenty-five TOS 2.06 of 256 KiB and five TOS 3.0x or 4.0x of
// 512 KiB, each with its chip checksums where Atari stored them), by name.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> FiftyDumps() {
    const ChipLayout& ste = ChecksummedLayout(kSteLayout);
    const ChipLayout* tosThreeAndFour[] = {&ChecksummedLayout("TOS 3.0x (TT)"), &ChecksummedLayout("TOS 4.0x (Falcon)")};
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> dumps;
    for (std::uint16_t i = 0; i < 50; ++i) {
        const testing::TosHeader tos104{.version = 0x0104, .base = 0xFC0000, .gemdosDate = i};
        dumps.emplace_back("dump-" + std::to_string(i) + ".img",
                           i < 20   ? testing::TosImage(192 * kKiB, tos104)
                           : i < 45 ? testing::LayoutImage(ste, i)
                                    : testing::LayoutImage(*tosThreeAndFour[i % 2], i));
    }
    return dumps;
}

// Dumps of the sizes real ones have, with contents that hash like real ones,
// for the dump report against rhash: one TOS 2.06 image of 256 KiB, where a
// run's fixed cost weighs most; one TT image of 512 KiB, the largest of
// Atari's TOS, where the hashes weigh most in a run that never loads
// libcrypto; the folder of fifty above; two hundred of 192 KiB to 1 MiB. And a folder of the shelf's 1,000
// images, linked, for the peak memory.
class DumpShelf {
public:
    DumpShelf() {
        const ChipLayout& ste = ChecksummedLayout(kSteLayout);
        one_ = folder_.Write("tos206.img", testing::LayoutImage(ste)).string();
        tt_ = folder_.Write("tos306.img", testing::LayoutImage(ChecksummedLayout("TOS 3.0x (TT)"))).string();
        for (const auto& [name, image] : FiftyDumps()) fifty_.Write(name, image);
        const std::size_t sizes[] = {192 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB};
        for (std::size_t i = 0; i < 200; ++i) {
            const auto image = testing::TosImage(sizes[i % 4], {.version = static_cast<std::uint16_t>(0x0104 + i)});
            images_.push_back(folder_.Write("dump-" + std::to_string(i) + ".img", image).string());
        }
        std::vector<std::uint8_t> buffer(kRomBufferSize);
        for (const auto& path : images_) ReadWithPlainSystemCalls(path.c_str(), buffer);
        for (const auto& entry : fs::directory_iterator(fifty_.path()))
            ReadWithPlainSystemCalls(entry.path().c_str(), buffer);
        for (const auto& path : TheImages().Shelf())
            fs::create_hard_link(path, thousand_.path() / fs::path(path).filename());
    }

    const std::string& One() const { return one_; }
    const std::string& Tt() const { return tt_; }
    std::string Fifty() const { return fifty_.path().string(); }
    const std::vector<std::string>& Images() const { return images_; }
    std::string Thousand() const { return thousand_.path().string(); }

private:
    testing::TempFolder folder_, fifty_, thousand_;
    std::string one_, tt_;
    std::vector<std::string> images_;
};

const DumpShelf& TheDumpShelf() {
    static const DumpShelf shelf;
    return shelf;
}

constexpr char kRhash[] = "/usr/bin/rhash";

// The most memory a process running `command` held at once, in KiB, from the
// system's own account of the child.
long PeakResidentKiB(std::vector<std::string> command) {
    rusage usage{};
    return QuietProcess(std::move(command)).Run(&usage) ? usage.ru_maxrss : -1;
}

// Prints the medians of the repetitions side by side once every case has run:
// each case against the floor of the same files.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    // `name` is "case/files"; its floor is "floor/files".
    void PrintRatio(const std::string& name) const {
        const auto found = medians_.find(name);
        const auto floor = medians_.find("floor/" + name.substr(name.find('/') + 1));
        if (found == medians_.end() || floor == medians_.end()) return;
        std::printf("%-34s %12.2f %12.2f %8.2f\n", name.c_str(), found->second, floor->second,
                    found->second / floor->second);
    }

    // `name` against `yardstick`, both run in this process's benchmarks.
    void PrintAgainst(const std::string& name, const std::string& yardstick) const {
        const auto found = medians_.find(name);
        const auto other = medians_.find(yardstick);
        if (found == medians_.end() || other == medians_.end()) return;
        std::printf("%-42s %12.2f %12.2f %8.2f\n", name.c_str(), found->second, other->second,
                    found->second / other->second);
    }

    void PrintThroughput(const std::string& name, std::uint64_t bytes) const {
        const auto found = medians_.find(name);
        if (found != medians_.end())
            std::printf("%-34s %12.2f %12.0f\n", name.c_str(), found->second, static_cast<double>(bytes) / found->second);
    }

    void PrintTime(const std::string& name) const {
        const auto found = medians_.find(name);
        if (found != medians_.end()) std::printf("%-34s %12.2f\n", name.c_str(), found->second);
    }

private:
    std::map<std::string, double> medians_;
};

// Two processes after each other, as a user runs split and then join.
void TwoProcesses(benchmark::State& state, std::vector<std::string> first, std::vector<std::string> second) {
    QuietProcess one(std::move(first)), two(std::move(second));
    for (auto _ : state) {
        if (!one.Run() || !two.Run()) {
            state.SkipWithError("a process failed");
            break;
        }
    }
}

// A 1 MiB image split into four chips and joined again, against copying the
// same bytes to the same number of files with cp: four quarter files, then
// the whole image.
class RoundTrip {
public:
    RoundTrip() {
        const auto bytes = testing::EmuTosImage(1024 * kKiB, 0x000F, "1.3");
        image_ = folder_.Write("etos1024k.img", bytes).string();
        for (std::size_t i = 0; i < 4; ++i)
            quarters_.push_back(
                folder_.Write("quarter" + std::to_string(i), {bytes.begin() + i * 256 * kKiB, bytes.begin() + (i + 1) * 256 * kKiB})
                    .string());
        fs::create_directory(folder_ / "chips");
        fs::create_directory(folder_ / "copies");
    }

    std::vector<std::string> Split() const {
        return {QUENLOW_CLI_PATH, "split", image_, "--chips", "4", "-o", Path("chips"), "--force"};
    }
    std::vector<std::string> Join() const {
        std::vector<std::string> command{QUENLOW_CLI_PATH, "join"};
        for (int lane = 0; lane < 4; ++lane) command.push_back(Path("chips/etos1024k-lane" + std::to_string(lane) + ".bin"));
        command.insert(command.end(), {"-o", Path("joined.img"), "--force"});
        return command;
    }
    std::vector<std::string> CopyQuarters() const {
        std::vector<std::string> command{"/bin/cp"};
        command.insert(command.end(), quarters_.begin(), quarters_.end());
        command.push_back(Path("copies"));
        return command;
    }
    std::vector<std::string> CopyImage() const { return {"/bin/cp", image_, Path("copy.img")}; }

private:
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    testing::TempFolder folder_;
    std::string image_;
    std::vector<std::string> quarters_;
};

const RoundTrip& TheRoundTrip() {
    static const RoundTrip roundTrip;
    return roundTrip;
}

constexpr char kShelf[] = "1000 images";
constexpr char kRoundTrip[] = "workbench: split+join/1 MiB";
constexpr char kRoundTripCopy[] = "workbench: cp to as many files/1 MiB";
// The hashes of one 256 KiB TOS 2.06 image, each on its own in this process,
// so that the chip checksums show against the others byte for byte.
constexpr const char* kHashes[] = {"hash: chip checksums/256 KiB", "hash: CRC-16/256 KiB", "hash: CRC-32/256 KiB",
                                   "hash: MD5 and SHA-1/256 KiB"};

template <typename Hash>
void RegisterHash(const char* name, Hash hash) {
    benchmark::RegisterBenchmark(name, [hash](benchmark::State& state) {
        static const auto image = testing::LayoutImage(ChecksummedLayout(kSteLayout));
        for (auto _ : state) benchmark::DoNotOptimize(hash(std::span<const std::uint8_t>(image)));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
    })->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.1)->Repetitions(15);
}

void RegisterHashes() {
    using Bytes = std::span<const std::uint8_t>;
    RegisterHash(kHashes[0], [](Bytes image) { return FailingChips(ChecksummedLayout(kSteLayout), image); });
    RegisterHash(kHashes[1], [](Bytes image) { return Crc16Xmodem(image); });
    RegisterHash(kHashes[2], [](Bytes image) { return Crc32(image); });
    RegisterHash(kHashes[3], [](Bytes image) { return ComputeDigests(image); });
}

// Each figure of the console front end, and rhash's over the same dumps.
struct DumpCase {
    const char* console;
    const char* rhash;
};
constexpr DumpCase kDumpCases[] = {
    {"dump: console --json/1 image", "dump: rhash/1 image"},
    {"dump: console --json/1 TT image", "dump: rhash/1 TT image"},
    {"dump: console --json/folder of 50", "dump: rhash/folder of 50"},
    {"dump: console --json/200 images", "dump: rhash/200 images"},
};
constexpr DumpCase kStartUp = {"start-up: console --help", "start-up: rhash --version"};

// The dump cases run again with the processor's SHA instructions taken away
// from both programs and the libcrypto either loads, where it has them: the
// figures of a processor without them.
constexpr char kWithoutSha[] = "OPENSSL_ia32cap=:~0x20000000";
constexpr char kWithoutShaPrefix[] = "no SHA: ";

struct DigestPath {
    std::string prefix;
    std::vector<std::string> settings;
};

std::vector<DigestPath> DigestPaths() {
    std::vector<DigestPath> paths = {{"", {}}};
    if (HaveShaInstructions()) paths.push_back({kWithoutShaPrefix, {kWithoutSha}});
    return paths;
}

// The processor's name, as the system gives it.
std::string ProcessorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.starts_with("model name")) return line.substr(line.find(':') + 2);
    return "unnamed";
}

void RegisterAll() {
    const Images& images = TheImages();
    const auto settings = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.1)->Repetitions(15);
    };
    for (std::size_t i = 0; i < std::size(kSizeCases); ++i) {
        const std::string label = kSizeCases[i].label;
        settings(benchmark::RegisterBenchmark(("floor/" + label).c_str(), Floor, &images.SizedAsList(i)));
        settings(benchmark::RegisterBenchmark(("load/" + label).c_str(), Load, &images.Sized(i)));
    }
    const std::string& small = images.Sized(1);
    settings(benchmark::RegisterBenchmark("step: date/48 B", LastWriteTimeStep, &small));
    settings(benchmark::RegisterBenchmark("step: size query/48 B", SizeQueryStep, &small));
    settings(benchmark::RegisterBenchmark("step: read head/48 B", ReadHeadStep, &small));
    settings(benchmark::RegisterBenchmark("step: decode/48 B", DecodeStep));
    settings(benchmark::RegisterBenchmark("one system call", OneSystemCall));
    RegisterHashes();
    const auto shelfSettings = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(7);
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> processes = {
        {"floor/", {"/proc/self/exe", kFloorProcess}},
        {"console/", {QUENLOW_CLI_PATH}},
        {"console --json/", {QUENLOW_CLI_PATH, "--json"}},
    };
    for (const auto& [name, command] : processes)
        shelfSettings(benchmark::RegisterBenchmark((name + kShelf).c_str(), OneProcessOverTheShelf, command));

    // The console front end given a folder lists it itself; rhash, told to
    // look in folders, does too.
    const DumpShelf& shelf = TheDumpShelf();
    const std::vector<std::string> dumpInputs[] = {{shelf.One()}, {shelf.Tt()}, {shelf.Fifty()}, shelf.Images()};
    const bool haveRhash = ::access(kRhash, X_OK) == 0;
    for (const DigestPath& path : DigestPaths()) {
        for (std::size_t i = 0; i < std::size(kDumpCases); ++i) {
            std::vector<std::string> console{QUENLOW_CLI_PATH, "--json"},
                rhash{kRhash, "--crc32", "--md5", "--sha1", "-r"};
            console.insert(console.end(), dumpInputs[i].begin(), dumpInputs[i].end());
            rhash.insert(rhash.end(), dumpInputs[i].begin(), dumpInputs[i].end());
            shelfSettings(benchmark::RegisterBenchmark((path.prefix + kDumpCases[i].console).c_str(), OneProcess,
                                                       console, path.settings));
            if (haveRhash)
                shelfSettings(benchmark::RegisterBenchmark((path.prefix + kDumpCases[i].rhash).c_str(), OneProcess,
                                                           rhash, path.settings));
        }
    }
    using Command = std::vector<std::string>;
    shelfSettings(benchmark::RegisterBenchmark(kStartUp.console, OneProcess, Command{QUENLOW_CLI_PATH, "--help"}, Command{}));
    if (haveRhash)
        shelfSettings(benchmark::RegisterBenchmark(kStartUp.rhash, OneProcess, Command{kRhash, "--version"}, Command{}));
    const RoundTrip& roundTrip = TheRoundTrip();
    shelfSettings(benchmark::RegisterBenchmark(kRoundTrip, TwoProcesses, roundTrip.Split(), roundTrip.Join()));
    shelfSettings(
        benchmark::RegisterBenchmark(kRoundTripCopy, TwoProcesses, roundTrip.CopyQuarters(), roundTrip.CopyImage()));
}

void PrintSummary(const RatioReporter& reporter) {
    std::cout.flush();
    std::printf("\nMedians. Each case against the floor: open, read up to 524,289 bytes, close.\n");
    std::printf("%-34s %12s %12s %8s\n", "load of one file", "time (us)", "floor (us)", "ratio");
    for (const auto& c : kSizeCases) reporter.PrintRatio(std::string("load/") + c.label);
    std::printf("%-34s %12s\n", "where a small load's time goes", "time (us)");
    for (const char* step : {"step: date/48 B", "step: size query/48 B", "step: read head/48 B", "step: decode/48 B",
                             "one system call"})
        reporter.PrintTime(step);
    // 256 KiB in microseconds: 262,144 bytes over the time is bytes per microsecond, MB/s.
    std::printf("%-34s %12s %12s\n", "hashes of 256 KiB, each alone", "time (us)", "MB/s");
    for (const char* hash : kHashes) reporter.PrintThroughput(hash, 256 * kKiB);
    // A process over the shelf's 1,000 files in milliseconds is the time per file in microseconds.
    std::printf("%-34s %12s %12s %8s\n", "console front end, per file", "time (us)", "floor (us)", "ratio");
    reporter.PrintRatio(std::string("console/") + kShelf);
    reporter.PrintRatio(std::string("console --json/") + kShelf);
    if (::access(kRhash, X_OK) == 0) {
        std::printf("%-42s %12s %12s %8s\n", "start-up, nothing read", "time (ms)", "rhash (ms)", "ratio");
        reporter.PrintAgainst(kStartUp.console, kStartUp.rhash);
        std::printf("dumps of 192 KiB to 1 MiB on %s, which %s SHA instructions\n", ProcessorName().c_str(),
                    HaveShaInstructions() ? "has" : "has no");
        std::printf("%-42s %12s %12s %8s\n", "", "time (ms)", "rhash (ms)", "ratio");
        for (const DigestPath& path : DigestPaths())
            for (const auto& c : kDumpCases) reporter.PrintAgainst(path.prefix + c.console, path.prefix + c.rhash);
        if (HaveShaInstructions())
            std::printf("(no SHA: both programs run with %s, which takes them away)\n", kWithoutSha);
    } else {
        std::printf("rhash: not installed (scripts/install-deps.sh installs it)\n");
    }
    std::printf("%-42s %12s %12s %8s\n", "split, then join, of 1 MiB", "time (ms)", "cp (ms)", "ratio");
    reporter.PrintAgainst(kRoundTrip, kRoundTripCopy);
    const long peak = PeakResidentKiB({QUENLOW_CLI_PATH, "--json", TheDumpShelf().Thousand()});
    std::printf("%-34s %12ld KiB\n", "peak resident, --json, folder of 1,000", peak);
    std::fflush(stdout);
}

}  // namespace
}  // namespace quenlow

// Repetitions of all cases run shuffled, so that a slow spell of the machine
// spreads over the floor and the loads alike.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == quenlow::kFloorProcess) {
        std::vector<std::uint8_t> buffer(quenlow::kRomBufferSize);
        for (int i = 2; i < argc; ++i) quenlow::ReadWithPlainSystemCalls(argv[i], buffer);
        return 0;
    }
    // The folder of fifty for the page's benchmark, which runs the same
    // report in the browser.
    if (argc == 3 && std::string(argv[1]) == "--write-fifty") {
        for (const auto& [name, image] : quenlow::FiftyDumps()) {
            std::ofstream file(std::filesystem::path(argv[2]) / name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            if (!file.flush()) {
                std::cerr << "cannot write " << name << " in " << argv[2] << "\n";
                return 1;
            }
        }
        return 0;
    }
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    quenlow::RegisterAll();
    quenlow::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    quenlow::PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
