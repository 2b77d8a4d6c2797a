#pragma once

#include <string>

// For the core's Windows files only.
namespace quenlow {

// The system's description of a Windows error code, without the line break
// and full stop it ends with.
std::u16string SystemMessage(unsigned long error);

}  // namespace quenlow
