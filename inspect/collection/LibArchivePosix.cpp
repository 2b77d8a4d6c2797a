#include <dlfcn.h>

#include <string>

#include "inspect/collection/LibArchive.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "inspect/system/UniqueHandle.h"

// The soname of the ABI that archive.h describes: libarchive 3 has kept
// it since 2011.
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000);

namespace quenlow {
namespace {

constexpr char kSoname[] = "libarchive.so.13";

using Library = UniqueHandle<ReleasedBy<void*, &dlclose>>;

[[noreturn]] void Fail(const std::string& what) {
    const char* reason = dlerror();
    throw InspectError(u"Cannot read archives: " + Utf16(what) + u" (" +
                       Utf16(reason != nullptr ? reason : "no reason given") +
                       u"); install libarchive13 to read zip, gzip, 7z and tar files");
}

struct Loaded {
    Library library;
    LibArchive table{};

    Loaded() : library(dlopen(kSoname, RTLD_NOW | RTLD_LOCAL)) {
        if (!library) Fail(std::string("cannot load ") + kSoname);
#define QUENLOW_LIBARCHIVE_LOOKUP(name)                                                                            \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library.get(), #name));                              \
    if (table.name == nullptr) Fail(std::string(kSoname) + " has no " #name);
        QUENLOW_LIBARCHIVE_FUNCTIONS(QUENLOW_LIBARCHIVE_LOOKUP)
#undef QUENLOW_LIBARCHIVE_LOOKUP
    }
};

}  // namespace

const LibArchive& Libarchive() {
    // Loaded once, by whichever thread reads an archive first; after a
    // failure the next call tries again.
    static const Loaded loaded;
    return loaded.table;
}

}  // namespace quenlow
