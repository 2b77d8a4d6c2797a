#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-16, and so are the wide texts of the Windows
// API, where wchar_t has 16 bits. For the program's Windows code only.
namespace quenlow {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

inline std::u16string FromWide(std::wstring_view text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

}  // namespace quenlow
