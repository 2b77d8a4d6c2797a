#include "tests/support/Nodes.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace quenlow::testing {
namespace {

bool MakeSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0) return false;
    // The socket's node stays in the folder once the socket is closed.
    const bool bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return bound;
}

}  // namespace

bool MakeNode(NodeKind kind, const std::filesystem::path& path) {
    switch (kind) {
    case NodeKind::Device: return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case NodeKind::Fifo: return mkfifo(path.c_str(), 0666) == 0;
    case NodeKind::Socket: return MakeSocket(path);
    case NodeKind::Folder: return mkdir(path.c_str(), 0777) == 0;
    }
    return false;
}

std::ostream& operator<<(std::ostream& out, const NodeIdentity& node) {
    return out << "inode " << node.inode << ", mode 0" << std::oct << node.mode << std::dec << ", device "
               << major(node.representedDevice) << "," << minor(node.representedDevice);
}

std::optional<NodeIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return std::nullopt;
    return NodeIdentity{status.st_dev, status.st_ino, status.st_mode, status.st_rdev};
}

}  // namespace quenlow::testing
