#include "win32/Picture.h"

#include <exception>
#include <iterator>
#include <stdexcept>

#include "win32/Application.h"
#include "win32/WindowClass.h"

namespace quenlow::win32 {
namespace {

void Paint(HWND window) {
    const PaintScope paint(window);
    RECT client;
    GetClientRect(window, &client);
    // The parent answers with the brush of its own colour, as for a label.
    const auto background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(paint.dc()), reinterpret_cast<LPARAM>(window)));
    FillRect(paint.dc(), &client, background != nullptr ? background : GetSysColorBrush(COLOR_BTNFACE));

    const auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(window, GWLP_USERDATA));
    BITMAP size{};
    // Before the first SetPicture the slot is zero, so the part shows just its background.
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof size, &size) == 0) return;
    const UniqueMemoryDc memory(CreateCompatibleDC(paint.dc()));
    // Declared after the memory DC, so it is destroyed first, while that DC still exists.
    const SelectedObject selected(memory.get(), bitmap);
    BitBlt(paint.dc(), 0, 0, size.bmWidth, size.bmHeight, memory.get(), 0, 0, SRCCOPY);
}

// The place in kPictureDpis of the drawing a window at `dpi` shows.
std::size_t DrawingFor(UINT dpi) {
    std::size_t drawing = 0;
    while (drawing + 1 < std::size(kPictureDpis) && kPictureDpis[drawing + 1] <= dpi) ++drawing;
    return drawing;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT:
                Paint(window);
                return 0;
            case STM_GETIMAGE:
                return GetWindowLongPtrW(window, GWLP_USERDATA);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    } catch (...) {
        ShowHandlerFailure(std::current_exception());
        return 0;
    }
}

}  // namespace

void RegisterPictureClass() {
    RegisterWindowClass(kPictureClass, &Procedure);
}

UINT PictureDpiFor(UINT dpi) {
    return kPictureDpis[DrawingFor(dpi)];
}

UniqueBitmap LoadPicture(int picture, UINT dpi) {
    const int resource = picture + static_cast<int>(DrawingFor(dpi));
    UniqueBitmap bitmap(static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap) throw std::runtime_error("cannot load a picture of the program");
    return bitmap;
}

void SetPicture(HWND picture, HBITMAP bitmap) {
    SetWindowLongPtrW(picture, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bitmap));
    InvalidateRect(picture, nullptr, TRUE);
}

}  // namespace quenlow::win32
