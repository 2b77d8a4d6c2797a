// Bad inputs through the console front end, run as a program: each gives its
// expected exit status and output, none hangs, and no load, whatever its end,
// changes the file it inspected.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::RomImage;
using testing::TempFolder;

struct CliRun {
    int status = -1;  // the exit status; -1 when the program did not end by itself
    std::string out, err;
};

// Runs the console front end with `arguments`, without root's rights when
// asked (root reads every file), and stops it when it takes longer than a
// load of a few files ever may.
CliRun RunQuenlowCli(const std::vector<std::string>& arguments, bool unprivileged = false) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (unprivileged && !testing::BecomeUnprivileged()) _exit(125);
        setenv("TZ", "UTC0", 1);
        std::vector<char*> argv{const_cast<char*>(QUENLOW_CLI_PATH)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(outPipe[1]);
    close(errPipe[1]);

    CliRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd ends[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int openPipes = 2;
    bool timedOut = false;
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (poll(ends, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t got = read(ends[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(ends[i].fd);
                ends[i].fd = -1;
                --openPipes;
            }
        }
    }
    if (timedOut) kill(child, SIGKILL);
    for (auto& end : ends)
        if (end.fd >= 0) close(end.fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (!timedOut && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// What a load must leave as it was: the content (of a huge file, its head),
// the size, the blocks it takes, and the times of the last write and of the
// last change of its metadata.
struct FileState {
    std::string head;
    off_t size;
    blkcnt_t blocks;
    timespec written, changed;
    mode_t mode;

    bool operator==(const FileState& other) const {
        const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return head == other.head && size == other.size && blocks == other.blocks && mode == other.mode &&
               same(written, other.written) && same(changed, other.changed);
    }
};

std::optional<FileState> StateOf(const fs::path& file) {
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string head(1024 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return FileState{head, status.st_size, status.st_blocks, status.st_mtim, status.st_ctim, status.st_mode};
}

// 14:05:30 UTC on 3 February 2001.
constexpr std::time_t kWriteTime = 981209130;

void SetWriteTime(const fs::path& file, std::time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

constexpr char kWriteTimeText[] = "03/02/2001 14:05";

std::string Details(const std::string& name, const std::string& size, const std::string& romId,
                    const std::string& nation, const std::string& version, const std::string& date,
                    const std::string& written = kWriteTimeText) {
    return "ROM Name: " + name + "\nROM date: " + written + "\nROM size: " + size + "\nROM ID: " + romId +
           "\nROM nation: " + nation + "\nTOS Version: " + version + "\nTOS date: " + date + "\n";
}

constexpr char kDateError[] = "Invalid argument to date encode.";
// A folder stands for the images in it; an empty one is told on stderr.
constexpr char kNoImageError[] = "no ROM image (*.img, *.rom, *.bin) or archive in this folder";

struct BadInput {
    const char* name;
    // Returns the path to give, or "" where the system lets no such thing be made.
    std::function<std::string(const TempFolder&)> make;
    int status;
    std::string out;    // the details printed, for a file that is reported
    std::string error{};  // the error text printed after the path, for a load that fails or is gone on past
    std::string cause{};  // the plain words printed before that text, when the system tells them
    bool unprivileged = false;
};

std::string Image(const TempFolder& folder, const std::string& name, std::vector<std::uint8_t> bytes,
                  std::uint64_t size = 0) {
    const auto file = folder.Write(name, bytes);
    if (size > bytes.size()) fs::resize_file(file, size);  // a hole after the bytes written
    SetWriteTime(file, kWriteTime);
    return file.string();
}

const std::vector<std::uint8_t> kTos206 = RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x03, false, 1024);
const std::vector<std::uint8_t> kEmuTos13 = RomImage(1, 0, {0x03, 0x17, 0x20, 0x24}, 0x07, true, 48);

std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

std::vector<std::uint8_t> Sized(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size, 0xA5);
    return bytes;
}

const BadInput kBadInputs[] = {
    {"0 bytes", [](const TempFolder& f) { return Image(f, "empty.img", {}); },
     0, Details("empty.img", "0", "00", "USA", "0.00", "00/00/0000")},
    {"1 byte", [](const TempFolder& f) { return Image(f, "one.img", {0x60}); },
     0, Details("one.img", "1", "00", "USA", "0.00", "00/00/0000")},
    {"47 bytes: the tag lacks its last letter",
     [](const TempFolder& f) { return Image(f, "cut.img", Head(kEmuTos13, 47)); },
     0, Details("cut.img", "47", "07", "United Kingdom", "1.00", "17/03/2024")},
    {"48 bytes: a whole header", [](const TempFolder& f) { return Image(f, "header.img", kEmuTos13); },
     0, Details("header.img", "48", "07", "United Kingdom", "1.3 (EmuTOS)", "17/03/2024")},
    {"exactly 524,288 bytes", [](const TempFolder& f) { return Image(f, "512k.img", Sized(kTos206, 524288)); },
     0, Details("512k.img", "524288", "03", "Germany", "2.06", "14/11/1991")},
    {"exactly 524,289 bytes", [](const TempFolder& f) { return Image(f, "buffer.img", Sized(kTos206, 524289)); },
     0, Details("buffer.img", "524289", "03", "Germany", "2.06", "14/11/1991")},
    {"4 GiB, sparse",
     [](const TempFolder& f) { return Image(f, "huge.img", kTos206, 4ULL * 1024 * 1024 * 1024); },
     0, Details("huge.img", "4294967296", "03", "Germany", "2.06", "14/11/1991")},
    {"a folder",
     [](const TempFolder& f) {
         fs::create_directory(f / "folder.img");
         return (f / "folder.img").string();
     },
     1, "", kNoImageError},
    {"a missing file", [](const TempFolder& f) { return (f / "missing.img").string(); }, 1, "", kDateError,
     "no such file or folder"},
    {"a FIFO with no writer",
     [](const TempFolder& f) {
         mkfifo((f / "pipe.img").c_str(), 0644);
         return (f / "pipe.img").string();
     },
     1, "", kDateError, "is a named pipe (FIFO), not a file"},
    {"/dev/zero", [](const TempFolder&) { return std::string("/dev/zero"); }, 1, "", kDateError,
     "is a device, not a file"},
    {"a device node made here, named as an image",
     [](const TempFolder& f) {
         const fs::path node = f / "zero.img";
         return mknod(node.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0 ? node.string() : std::string();
     },
     1, "", kDateError, "is a device, not a file"},
    {"a socket",
     [](const TempFolder& f) {
         const fs::path file = f / "socket.img";
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (file.string().size() >= sizeof address.sun_path) return std::string();
         file.string().copy(address.sun_path, sizeof address.sun_path - 1);
         const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const bool bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         close(socket);  // the socket's file stays
         return bound ? file.string() : std::string();
     },
     1, "", kDateError, "is a socket, not a file"},
    {"a link to a file",
     [](const TempFolder& f) {
         Image(f, "target.img", kTos206);
         fs::create_symlink(f / "target.img", f / "link.img");
         return (f / "link.img").string();
     },
     0, Details("link.img", "1024", "03", "Germany", "2.06", "14/11/1991")},
    {"a dangling link",
     [](const TempFolder& f) {
         fs::create_symlink(f / "gone.img", f / "dangling.img");
         return (f / "dangling.img").string();
     },
     1, "", kDateError, "no such file or folder"},
    {"a link loop",
     [](const TempFolder& f) {
         fs::create_symlink(f / "loop-b.img", f / "loop-a.img");
         fs::create_symlink(f / "loop-a.img", f / "loop-b.img");
         return (f / "loop-a.img").string();
     },
     1, "", kDateError, "its links lead round in a loop"},
    // The window's date field cannot hold these times; the console reports
    // the file all the same, says so, and fails nothing.
    {"written before 1980",
     [](const TempFolder& f) {
         const std::string file = Image(f, "old.img", kTos206);
         SetWriteTime(file, 315532799);  // 23:59:59 on 31 December 1979
         return file;
     },
     0, Details("old.img", "1024", "03", "Germany", "2.06", "14/11/1991", "31/12/1979 23:59"), kDateError,
     "its time is outside 1980-2107"},
    {"written at the start of 1970, as an archive with no times unpacks",
     [](const TempFolder& f) {
         const std::string file = Image(f, "epoch.img", kTos206);
         SetWriteTime(file, 0);
         return file;
     },
     0, Details("epoch.img", "1024", "03", "Germany", "2.06", "14/11/1991", "01/01/1970 00:00"), kDateError,
     "its time is outside 1980-2107"},
    {"written after 2107",
     [](const TempFolder& f) {
         const std::string file = Image(f, "future.img", kTos206);
         SetWriteTime(file, 4370544000);  // 1 July 2108
         return file;
     },
     0, Details("future.img", "1024", "03", "Germany", "2.06", "14/11/1991", "01/07/2108 00:00"), kDateError,
     "its time is outside 1980-2107"},
    {"a file the user may not read",
     [](const TempFolder& f) {
         const std::string file = Image(f, "secret.img", kTos206);
         fs::permissions(file, fs::perms::none);
         return file;
     },
     1, "", "File access denied.", "permission denied", true},
    {"a name with non-ASCII characters",
     [](const TempFolder& f) { return Image(f, "\xd0\x9f\xd0\x97\xd0\xa3 \xc3\xa9t\xc3\xa9 \xe2\x82\xac.rom", kTos206); },
     0, Details("\xd0\x9f\xd0\x97\xd0\xa3 \xc3\xa9t\xc3\xa9 \xe2\x82\xac.rom", "1024", "03", "Germany", "2.06",
                "14/11/1991")},
    {"a path longer than 4,096 bytes",
     [](const TempFolder& f) {
         Image(f, "deep.img", kTos206);
         std::string path = f.path().string();
         while (path.size() <= 4096) path += "/.";
         return path + "/deep.img";
     },
     1, "", kDateError, "its path is longer than the system takes"},
    {"a name longer than 255 bytes",
     [](const TempFolder& f) { return (f / (std::string(256, 'n') + ".img")).string(); },
     1, "", kDateError, "its path is longer than the system takes"},
};

TEST(BadInput, EachGivesItsResultAndLeavesTheFileAsItWas) {
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    for (const auto& input : kBadInputs) {
        SCOPED_TRACE(input.name);
        if (input.unprivileged && !testing::CanRunUnprivileged()) {
            std::printf("[  SKIPPED ] %s: running as root, and there is no user nobody to become\n", input.name);
            continue;
        }
        const std::string path = input.make(folder);
        if (path.empty()) {
            std::printf("[  SKIPPED ] %s: the system lets no such thing be made here\n", input.name);
            continue;
        }
        std::error_code ignored;
        const auto before = StateOf(fs::canonical(path, ignored));

        const CliRun run = RunQuenlowCli({path}, input.unprivileged);

        EXPECT_EQ(run.status, input.status);
        // The seven details come first, the dump report after them.
        EXPECT_EQ(run.out.substr(0, input.out.size()), input.out);
        if (input.status == 0) {
            EXPECT_NE(run.out.find("\nKind: ", input.out.size() - 1), std::string::npos);
        }
        const std::string cause = input.cause.empty() ? "" : input.cause + ": ";
        EXPECT_EQ(run.err, input.error.empty() ? "" : "quenlow-cli: " + path + ": " + cause + input.error + "\n");
        if (before) {
            EXPECT_TRUE(StateOf(fs::canonical(path)) == *before) << "the file changed";
        }
    }
}

// All the bad inputs in one run, as JSON: one entry each, in order, and the
// run goes on past every failure.
TEST(BadInput, OneJsonRunReportsEveryInput) {
    TempFolder folder;
    std::vector<std::string> arguments{"--json"};
    // An empty folder gives no entry of its own.
    const auto givesAnEntry = [](const BadInput& input) { return !input.unprivileged && input.error != kNoImageError; };
    std::vector<const BadInput*> given;
    for (const auto& input : kBadInputs) {
        if (!givesAnEntry(input)) continue;
        const std::string path = input.make(folder);
        if (path.empty()) continue;
        arguments.push_back(path);
        given.push_back(&input);
    }

    const CliRun run = RunQuenlowCli(arguments);

    EXPECT_EQ(run.status, 1);
    const auto results = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(results.is_array()) << run.out;
    ASSERT_EQ(results.size(), given.size());
    for (std::size_t index = 0; index < given.size(); ++index) {
        const BadInput& input = *given[index];
        SCOPED_TRACE(input.name);
        const auto& result = results[index];
        EXPECT_EQ(result["path"], arguments[index + 1]);
        // A file reported has its details and its dump report, and where its
        // load was gone on past, that load's error too.
        if (!input.out.empty()) {
            const auto field = [&](const char* key) { return result.value(key, std::string("(none)")); };
            EXPECT_EQ(Details(field("name"), field("size"), field("rom_id"), field("nation"), field("tos_version"),
                              field("tos_date"), field("date")),
                      input.out);
        }
        EXPECT_EQ(result.contains("dump"), !input.out.empty());
        EXPECT_EQ(result.value("error", ""), input.error);
        EXPECT_EQ(result.value("cause", ""), input.cause);
    }
}

}  // namespace
}  // namespace quenlow
