#include "inspect/system/FileServices.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::U16;

// A UNIX socket's file at `path`; false where it cannot be bound.
bool MakeSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return false;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return bound;
}

// What keeps a path from loading, and whether it names something that is no
// file, which a read would cut short.
TEST(FileServicesPosix, TroubleWithAPathNamesWhatKeepsItFromLoading) {
    TempFolder folder;
    folder.Write("tos.img", {0x60, 0x2E});
    fs::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "pipe.img").c_str(), 0600), 0);
    ASSERT_TRUE(MakeSocket(folder / "socket.img"));
    fs::create_symlink(folder / "loop-b", folder / "loop-a");
    fs::create_symlink(folder / "loop-a", folder / "loop-b");
    fs::create_symlink(folder / "tos.img", folder / "link.img");
    std::string deep = folder.path().string();
    while (deep.size() <= 4096) deep += "/.";

    const struct {
        const char* name;
        std::string path;
        PathTrouble trouble;
        bool noFile;
    } cases[] = {
        {"a file", (folder / "tos.img").string(), PathTrouble::None, false},
        {"a link to a file", (folder / "link.img").string(), PathTrouble::None, false},
        {"nothing", (folder / "missing.img").string(), PathTrouble::Missing, false},
        {"a file taken for a folder", (folder / "tos.img" / "x.img").string(), PathTrouble::Missing, false},
        {"a folder", (folder / "folder").string(), PathTrouble::Folder, false},
        {"a device", "/dev/zero", PathTrouble::Device, true},
        {"a named pipe", (folder / "pipe.img").string(), PathTrouble::Pipe, true},
        {"a socket", (folder / "socket.img").string(), PathTrouble::Socket, true},
        {"a link loop", (folder / "loop-a").string(), PathTrouble::LinkLoop, false},
        {"a path longer than 4,096 bytes", deep + "/tos.img", PathTrouble::TooLong, false},
        {"a name longer than 255 bytes", (folder / std::string(256, 'n')).string(), PathTrouble::TooLong, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TroubleWith(U16(c.path)), c.trouble);
        EXPECT_EQ(IsNoFile(U16(c.path)), c.noFile);
    }
}

}  // namespace
}  // namespace quenlow
