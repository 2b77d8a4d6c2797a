#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace quenlow::win32 {

// The first of the files dropped on a window, from its WM_DROPFILES; empty
// when none could be read. Ends the drop (DragFinish) in any case.
std::u16string FirstDroppedFile(HDROP drop);

}  // namespace quenlow::win32
