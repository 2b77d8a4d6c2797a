#include "ui/Unit1.h"

#include <commdlg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/ui/ProgramWindows.h"
#include "tests/ui/WindowChecks.h"

namespace quenlow::ui::testing {
namespace {

constexpr wchar_t kSans[] = L"MS Sans Serif";

void ExpectStartLayout(const TForm1& Form1, UINT dpi) {
    const HWND form = Form1.handle();
    ExpectFixedForm(form, L"Atari Quenlow", 276, 247, dpi);
    ExpectPart(form, Form1.PartWindow(TForm1::Label1),
               {"Label1", 20, 8, 258, 29, L"Look inside ROM !!!  ", kSans, 24, true, true, false, RGB(0, 255, 0), false, true},
               dpi);
    ExpectPart(form, Form1.PartWindow(TForm1::btnCho),
               {"btnCho", 56, 64, 169, 97, L"Choose ROM file", kSans, 16, true, false, false, RGB(0, 0, 0), false, false},
               dpi);
    ExpectPart(form, Form1.PartWindow(TForm1::Image1),
               {"Image1", 120, 168, 33, 57, L"", nullptr, 0, false, false, false, RGB(0, 0, 0), false, false}, dpi);
    EXPECT_EQ(GetNextDlgTabItem(form, nullptr, FALSE), Form1.PartWindow(TForm1::btnCho));
    EXPECT_TRUE(GetWindowLongPtrW(Form1.PartWindow(TForm1::btnCho), GWL_STYLE) & BS_MULTILINE);

    // The default window colour; the picture in black and white, drawn for
    // the window's DPI, at its own size from Image1's top left corner.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(PixelAt(form, 2, Scaled(240, dpi)), face);
    const ExpectedPictures& pictures = ExpectedPicturesAt(dpi);
    const HWND image = Form1.PartWindow(TForm1::Image1);
    EXPECT_EQ(Dimensions(HeldPicture(image)), Dimensions(pictures.startPicture));
    ExpectDrawnPicture(form, image, pictures.startPicture, RGB(255, 255, 255), face);
    const int left = Scaled(120, dpi), top = Scaled(168, dpi);
    const auto drawn = [&](int units) { return Scaled(units, pictures.drawnFor); };
    EXPECT_EQ(PixelAt(form, left + drawn(7), top + drawn(20)), RGB(0, 0, 0));        // the chip's outline
    EXPECT_EQ(PixelAt(form, left + drawn(12), top + drawn(40)), RGB(255, 255, 255));  // inside it
}

class StartWindow : public ProgramWindows {};

// Run at 96 DPI in the test process, and at other densities in new
// processes that WindowLayouts.AtOtherDensities starts.
TEST_F(StartWindow, LayoutAtTheProcessDpi) {
    const char* wanted = std::getenv("QUENLOW_TEST_DPI");
    ExpectStartLayout(Form1, wanted != nullptr ? static_cast<UINT>(std::atoi(wanted)) : 96);
}

TEST_F(StartWindow, ScalesAgainOnDpiChanged) {
    RECT suggested{40, 50, 40 + 200, 50 + 200};
    SendMessageW(Form1.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    ExpectPart(Form1.handle(), Form1.PartWindow(TForm1::btnCho),
               {"btnCho", 56, 64, 169, 97, L"Choose ROM file", kSans, 16, true, false, false, RGB(0, 0, 0), false, false},
               144);
    RECT client;
    GetClientRect(Form1.handle(), &client);
    EXPECT_EQ(client.right, Scaled(276, 144));
    EXPECT_EQ(client.bottom, Scaled(247, 144));
}

TEST_F(StartWindow, TheDialogIsHandedTheProgramsSettings) {
    OPENFILENAMEW seen{};
    std::wstring filter, defaultExtension;
    Form1.OpenDialog1.chooser = [&](OPENFILENAMEW& settings) {
        seen = settings;
        for (const wchar_t* entry = settings.lpstrFilter; *entry != L'\0'; entry += wcslen(entry) + 1)
            filter += std::wstring(entry) + L"|";
        defaultExtension = settings.lpstrDefExt;
        return false;
    };
    state.LastRomDir = u"C:\\roms";
    Form1.btnChoClick();
    EXPECT_EQ(filter, L"ROM Image files|*.img; *.rom; *.bin|All files|*.*|");
    EXPECT_EQ(seen.nFilterIndex, 1u);
    EXPECT_EQ(defaultExtension, L"img; rom");
    EXPECT_EQ(seen.lpstrTitle, nullptr);
    EXPECT_EQ(seen.nMaxFile, 32768u);
    EXPECT_TRUE(seen.Flags & OFN_HIDEREADONLY);
    EXPECT_TRUE(seen.Flags & OFN_ENABLESIZING);
    EXPECT_FALSE(seen.Flags & OFN_FILEMUSTEXIST);
    EXPECT_FALSE(seen.Flags & OFN_PATHMUSTEXIST);
    EXPECT_FALSE(seen.Flags & OFN_ALLOWMULTISELECT);
    EXPECT_EQ(seen.hwndOwner, Form1.handle());
}

// Starts this test program again with LogPixels at each density the
// pictures are drawn for and at one between, running the layout tests of
// both windows there, pictures included; a new process is the only one that
// sees it.
TEST(WindowLayouts, AtOtherDensities) {
    for (const UINT dpi : {120u, 144u, 168u, 192u}) {
        SCOPED_TRACE(dpi);
        const quenlow::testing::TempFolder folder;
        const std::filesystem::path report = folder / "report.xml";
        quenlow::testing::SetLogPixelsForNewProcesses(dpi);
        SetEnvironmentVariableW(L"QUENLOW_TEST_DPI", std::to_wstring(dpi).c_str());
        const int code = quenlow::testing::RunAndWait(L"\"" + quenlow::testing::ThisProgram() +
                                                          L"\" --gtest_filter=*.LayoutAtTheProcessDpi --gtest_output=xml:" +
                                                          report.wstring(),
                                                      std::chrono::seconds(60));
        SetEnvironmentVariableW(L"QUENLOW_TEST_DPI", nullptr);
        quenlow::testing::SetLogPixelsForNewProcesses(0);
        EXPECT_EQ(code, 0);
        // Both windows' layout tests ran there, and passed.
        std::ifstream in(report);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(xml.find("<testsuites tests=\"2\" failures=\"0\""), std::string::npos) << xml;
    }
}

// With the manifest, the system's common controls of version 6 are loaded,
// which give the themed look; without it, those of system32.
TEST(WindowLayouts, TheManifestBringsCommonControls6) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    EXPECT_NE(std::wstring(path).find(L"common-controls_6595b64144ccf1df_6.0"), std::wstring::npos) << path;
}

}  // namespace
}  // namespace quenlow::ui::testing
