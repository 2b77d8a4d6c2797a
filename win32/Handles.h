#pragma once

#include <windows.h>

#include "inspect/system/UniqueHandle.h"

// Move-only owners of the system's handles, each kind the core's
// UniqueHandle. These and the core's SystemHandleTraits are the only places
// that close or delete a handle.
namespace quenlow::win32 {

template <typename Handle, auto Release>
using UniqueHandleOf = quenlow::UniqueHandle<ReleasedBy<Handle, Release>>;

// A kernel object such as an open file, a process or an event;
// INVALID_HANDLE_VALUE is held as empty.
using UniqueHandle = UniqueSystemHandle;

inline void DeleteGdiObject(HGDIOBJ object) noexcept { DeleteObject(object); }

using UniqueFont = UniqueHandleOf<HFONT, &DeleteGdiObject>;
using UniqueBrush = UniqueHandleOf<HBRUSH, &DeleteGdiObject>;
using UniqueBitmap = UniqueHandleOf<HBITMAP, &DeleteGdiObject>;
using UniqueIcon = UniqueHandleOf<HICON, &DestroyIcon>;
using UniqueWindow = UniqueHandleOf<HWND, &DestroyWindow>;

inline void ReleaseScreenDc(HDC dc) noexcept { ReleaseDC(nullptr, dc); }

// The screen's device context, from GetDC(nullptr).
using UniqueScreenDc = UniqueHandleOf<HDC, &ReleaseScreenDc>;
// A memory device context, from CreateCompatibleDC.
using UniqueMemoryDc = UniqueHandleOf<HDC, &DeleteDC>;

// Selects a GDI object into a device context and puts the previous one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The painting of one WM_PAINT, from BeginPaint to EndPaint.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(window_, &paint_); }

    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

}  // namespace quenlow::win32
