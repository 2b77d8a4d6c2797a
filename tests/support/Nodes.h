#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <ostream>

// What a write must leave as it is, made in a test's own folder: the nodes of
// a POSIX file system that are not files.
namespace quenlow::testing {

enum class NodeKind { Device, Fifo, Socket, Folder };

// Makes a node of `kind` at `path`: a character device as /dev/null is (only
// root may), a FIFO, a Unix socket bound there, a folder. Returns whether it
// could; a test skips what the system will not make.
bool MakeNode(NodeKind kind, const std::filesystem::path& path);

// What tells one node from another: after a refused write the node at a path
// is the very one that was there, not one like it made again.
struct NodeIdentity {
    dev_t device;
    ino_t inode;
    mode_t mode;
    dev_t representedDevice;  // a device node's major and minor numbers
    bool operator==(const NodeIdentity&) const = default;
};

// The node at `path` itself, links not followed; nothing when there is none.
std::optional<NodeIdentity> IdentityOf(const std::filesystem::path& path);

std::ostream& operator<<(std::ostream& out, const NodeIdentity& node);

}  // namespace quenlow::testing
