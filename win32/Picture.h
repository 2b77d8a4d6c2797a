#pragma once

#include <windows.h>

#include "win32/Handles.h"

// A picture part: a bitmap drawn at its own size from the part's top left
// corner, on the colour of what the part lies on.
namespace quenlow::win32 {

inline constexpr wchar_t kPictureClass[] = L"TImage";

void RegisterPictureClass();

// The densities each picture of the program is drawn for, each at its own
// size (its size at 96 DPI scaled as the windows are), in the order of its
// resources: the picture's number is that of its 96-DPI drawing, and each
// denser one has the next number.
inline constexpr UINT kPictureDpis[] = {96, 120, 144, 192};

// The density of the drawing that a window at `dpi` shows: the densest at or
// below it, so that a drawing is never larger than its part, which scales
// with the window, and is never stretched, which would blur it.
UINT PictureDpiFor(UINT dpi);

// The picture `picture` of the program drawn for a window at `dpi` (see
// PictureDpiFor), its colours kept as stored.
UniqueBitmap LoadPicture(int picture, UINT dpi);

// Hands a picture part the bitmap it draws; the caller keeps owning it. The
// part answers STM_GETIMAGE with it, as the system's picture control does.
void SetPicture(HWND picture, HBITMAP bitmap);

}  // namespace quenlow::win32
