// Times quenlow-cli compare over two 512 KiB images against cmp -l on the
// same files in the same run: identical, three flipped bits, a stuck data
// line (a quarter of the bytes differ) and two unrelated images (every byte
// differs). Each is one process whose output goes to a regular file, as a
// user's redirection would: GNU cmp sees a standard output on /dev/null and
// then stops at the first difference, as cmp -s does, so /dev/null would time
// a different job.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace quenlow {
namespace {

using testing::Bytes;

// A command run as a child process, its output written over `output` each
// time; both tools exit 1 when the files differ.
class QuietProcess {
public:
    QuietProcess(std::vector<std::string> command, const std::string& output) : command_(std::move(command)) {
        for (auto& argument : command_) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    QuietProcess(const QuietProcess&) = delete;
    QuietProcess& operator=(const QuietProcess&) = delete;
    ~QuietProcess() { posix_spawn_file_actions_destroy(&actions_); }

    bool Run() {
        pid_t child = 0;
        int status = 0;
        return posix_spawnp(&child, argv_[0], &actions_, nullptr, argv_.data(), environ) == 0 &&
               waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    }

private:
    std::vector<std::string> command_;
    std::vector<char*> argv_;
    posix_spawn_file_actions_t actions_;
};

void OneProcess(benchmark::State& state, std::vector<std::string> command, std::string output) {
    QuietProcess process(std::move(command), output);
    for (auto _ : state)
        if (!process.Run()) {
            state.SkipWithError("the process failed");
            break;
        }
}

struct Pair {
    const char* name;
    std::string dump, reference;
};

const testing::TempFolder& Folder() {
    static const testing::TempFolder folder;
    return folder;
}

// The files, written once for the whole run.
const std::vector<Pair>& Pairs() {
    static const std::vector<Pair> pairs = [] {
        const testing::TempFolder& folder = Folder();
        const ChipLayout* tt = nullptr;
        for (const ChipLayout& layout : kChipLayouts)
            if (layout.images == "TOS 3.0x (TT)") tt = &layout;
        const Bytes good = testing::LayoutImage(*tt);
        Bytes flipped = good, stuck = good;
        flipped[0x1000] ^= 0x01;
        flipped[0x20002] ^= 0x40;
        flipped[0x70004] ^= 0x08;
        for (std::size_t at = 2; at < stuck.size(); at += 4) stuck[at] &= ~0x08;
        const std::string reference = folder.Write("good.img", good).string();
        return std::vector<Pair>{
            {"identical", folder.Write("copy.img", good).string(), reference},
            {"three flipped bits", folder.Write("flipped.img", flipped).string(), reference},
            {"a stuck data line", folder.Write("stuck.img", stuck).string(), reference},
            {"unrelated images", folder.Write("noise.img", testing::Noise(good.size(), 9)).string(), reference},
        };
    }();
    return pairs;
}

// The mean real time of each run, by name, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "mean") means[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> means;
};

}  // namespace
}  // namespace quenlow

int main(int argc, char** argv) {
    using namespace quenlow;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Pair& pair : Pairs()) {
        for (const bool ours : {false, true}) {
            const std::string name = std::string(ours ? "compare/" : "cmp -l/") + pair.name;
            const std::vector<std::string> command =
                ours ? std::vector<std::string>{QUENLOW_CLI_PATH, "compare", pair.dump, pair.reference}
                     : std::vector<std::string>{"cmp", "-l", pair.dump, pair.reference};
            benchmark::RegisterBenchmark(name.c_str(), OneProcess, command, (Folder() / "output.txt").string())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->Repetitions(7)
                ->ReportAggregatesOnly(true);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nquenlow-cli compare against cmp -l on two 512 KiB images (mean real time):\n");
    for (const Pair& pair : Pairs()) {
        const double cmp = reporter.means["cmp -l/" + std::string(pair.name)];
        const double ours = reporter.means["compare/" + std::string(pair.name)];
        if (cmp > 0) std::printf("  %-20s %7.2f ms against %7.2f ms: %.2f times\n", pair.name, ours, cmp, ours / cmp);
    }
    benchmark::Shutdown();
    return 0;
}
