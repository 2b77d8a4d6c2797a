// Stages the program for the documentation's screenshots: the program as it
// starts, or after a load of a TOS 2.06 image that it writes for the
// purpose. Once the window shows, writes its rectangle on the screen
// ("width height left top") to the file named second, then waits for the
// file named third to appear and ends.
//
//   screenshot-stage.exe start|details RECT-FILE DONE-FILE
#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Startup.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::wstring rectFile, doneFile;
HWND shown = nullptr;

void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD) {
    static bool written = false;
    if (!written && shown != nullptr && IsWindowVisible(shown)) {
        RECT rect;
        GetWindowRect(shown, &rect);
        std::ofstream(fs::path(rectFile)) << rect.right - rect.left << ' ' << rect.bottom - rect.top << ' '
                                          << rect.left << ' ' << rect.top << '\n';
        written = true;
    }
    if (written && fs::exists(fs::path(doneFile))) PostQuitMessage(0);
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
    const fs::path rom = folder.Write(
        "tos206de.img", quenlow::testing::RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x02, false, 262144));
    SetTimer(nullptr, 0, 200, &Watch);
    return quenlow::RunQuenlow([&](quenlow::ui::TForm1& Form1, quenlow::ui::TMain& Main) {
        shown = Form1.handle();
        if (window != L"details") return;
        shown = Main.handle();
        Form1.OpenDialog1.chooser = [&](OPENFILENAMEW& settings) {
            wcscpy(settings.lpstrFile, rom.c_str());
            return true;
        };
        PostMessageW(Form1.PartWindow(quenlow::ui::TForm1::btnCho), BM_CLICK, 0, 0);
    });
}
