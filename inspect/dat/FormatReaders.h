#pragma once

#include <string>
#include <string_view>

#include "inspect/dat/Dat.h"

// The readers of the two formats, behind ReadDatText, which tells them apart.
namespace quenlow {

Dat ReadLogiqx(std::string_view text, const std::u16string& fileName);
Dat ReadClrmamepro(std::string_view text, const std::u16string& fileName);

}  // namespace quenlow
