#pragma once

#include <windows.h>

#include "win32/Handles.h"

// A picture part: a bitmap drawn at its own size from the part's top left
// corner, on the colour of what the part lies on.
namespace quenlow::win32 {

inline constexpr wchar_t kPictureClass[] = L"TImage";

void RegisterPictureClass();

// A bitmap resource of the program, its colours kept as stored.
UniqueBitmap LoadPicture(int resource);

// Hands a picture part the bitmap it draws; the caller keeps owning it.
void SetPicture(HWND picture, HBITMAP bitmap);

}  // namespace quenlow::win32
