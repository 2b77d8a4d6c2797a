#pragma once

#include <filesystem>
#include <string>

#include "inspect/system/Text.h"

namespace quenlow::testing {

// A path as the program's UTF-16 text, the way the system hands it over: on
// Windows its wide text, elsewhere its bytes through the program's own
// conversion, so that names that are not UTF-8 survive.
inline std::u16string U16(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.u16string();
#else
    return Utf16(path.string());
#endif
}

}  // namespace quenlow::testing
