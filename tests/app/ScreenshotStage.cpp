// Stages the program for the documentation's screenshots: the program as it
// starts, or after a load of a TOS 2.06 image with good chip checksums that
// it writes for the purpose. Once the window shows, writes its rectangle on
// the screen ("width height left top") to the file named second, then waits
// for the file named third to appear and ends. For "tooltip", the rectangle
// written first is the details window's picture, for the pointer to rest on;
// once its tooltip shows, the file named second gets the rectangle that holds
// both the window and the tooltip.
//
//   screenshot-stage.exe start|details|tooltip RECT-FILE DONE-FILE
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Startup.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::wstring rectFile, doneFile;
HWND shown = nullptr;
HWND picture = nullptr;  // for a tooltip shot: the part whose tooltip shows

void WriteRect(const RECT& rect) {
    const fs::path file(rectFile);
    std::ofstream(fs::path(file).concat(".part")) << rect.right - rect.left << ' ' << rect.bottom - rect.top << ' '
                                                  << rect.left << ' ' << rect.top << '\n';
    fs::rename(fs::path(file).concat(".part"), file);
}

BOOL CALLBACK FindShownTooltip(HWND window, LPARAM found) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != L"tooltips_class32" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD) {
    static int stage = 0;  // 1: the first rectangle written; 2: the last
    if (stage == 0 && shown != nullptr && IsWindowVisible(shown)) {
        RECT rect;
        GetWindowRect(picture != nullptr ? picture : shown, &rect);
        WriteRect(rect);
        stage = picture != nullptr ? 1 : 2;
    }
    if (stage == 1) {
        HWND tooltip = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindShownTooltip, reinterpret_cast<LPARAM>(&tooltip));
        RECT window, tip, both;
        if (tooltip != nullptr && GetWindowRect(shown, &window) && GetWindowRect(tooltip, &tip)) {
            UnionRect(&both, &window, &tip);
            fs::remove(fs::path(rectFile));
            WriteRect(both);
            stage = 2;
        }
    }
    if (stage == 2 && fs::exists(fs::path(doneFile))) PostQuitMessage(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count != 4) return 2;
    const std::wstring window = arguments[1];
    rectFile = arguments[2];
    doneFile = arguments[3];

    const quenlow::testing::TempFolder folder;
    // TOS 2.06 for Germany, its two chips' checksums good.
    const quenlow::testing::TosHeader header{.version = 0x0206, .base = 0xE00000, .osConf = 0x0003, .gemdosDate = 0x1791};
    auto image = quenlow::testing::TosImage(262144, header);
    // Built on 14 November 1991: the build date's BCD bytes, month first.
    const std::uint8_t built[] = {0x11, 0x14, 0x19, 0x91};
    std::copy(std::begin(built), std::end(built), image.begin() + 24);
    const fs::path rom = folder.Write("tos206de.img", quenlow::testing::SealChips(std::move(image), 2));
    SetTimer(nullptr, 0, 200, &Watch);
    return quenlow::RunQuenlow([&](quenlow::ui::TForm1& Form1, quenlow::ui::TMain& Main) {
        shown = Form1.handle();
        if (window == L"start") return;
        shown = Main.handle();
        if (window == L"tooltip") picture = Main.PartWindow(quenlow::ui::TMain::Image1);
        Form1.OpenDialog1.chooser = [&](OPENFILENAMEW& settings) {
            wcscpy(settings.lpstrFile, rom.c_str());
            return true;
        };
        PostMessageW(Form1.PartWindow(quenlow::ui::TForm1::btnCho), BM_CLICK, 0, 0);
    });
}
