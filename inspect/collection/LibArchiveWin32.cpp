#include "inspect/collection/LibArchive.h"

namespace quenlow {

const LibArchive& Libarchive() {
#define QUENLOW_LIBARCHIVE_ADDRESS(name) &::name,
    static constexpr LibArchive kLinked{QUENLOW_LIBARCHIVE_FUNCTIONS(QUENLOW_LIBARCHIVE_ADDRESS)};
#undef QUENLOW_LIBARCHIVE_ADDRESS
    return kLinked;
}

}  // namespace quenlow
