// The windows' pictures drawn for the window's DPI: each picture stored drawn
// for every density, and both windows showing the drawing for their DPI
// again after a change of DPI, the verdicts too.
#include <windows.h>

#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/ProgramWindows.h"
#include "tests/ui/WindowChecks.h"
#include "win32/Picture.h"

namespace quenlow::ui::testing {
namespace {

constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kBadgeBlue = RGB(0x10, 0x40, 0xA0);  // the emblem's edge
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(Pictures, EachIsStoredDrawnForEveryDensityAtItsOwnSize) {
    const struct {
        const char* name;
        int picture;
        bool emblem;  // else the start window's picture
    } pictures[] = {
        {"details emblem", QUENLOW_DETAILS_EMBLEM, true},    {"start picture", QUENLOW_START_PICTURE, false},
        {"good", QUENLOW_VERDICT_GOOD, true},                {"unconfirmed", QUENLOW_VERDICT_UNCONFIRMED, true},
        {"bad", QUENLOW_VERDICT_BAD, true},
    };
    for (const auto& picture : pictures) {
        int resource = picture.picture;
        for (const UINT dpi : {96u, 120u, 144u, 192u}) {
            SCOPED_TRACE(::testing::Message() << picture.name << " at " << dpi << " DPI");
            EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(2)), nullptr)
                << "resource " << resource;
            ++resource;
            const ExpectedPictures& expected = ExpectedPicturesAt(dpi);
            const win32::UniqueBitmap bitmap = win32::LoadPicture(picture.picture, dpi);
            BITMAP drawn{};
            ASSERT_NE(GetObjectW(bitmap.get(), sizeof drawn, &drawn), 0);
            EXPECT_EQ(Dimensions(SIZE{drawn.bmWidth, drawn.bmHeight}),
                      Dimensions(picture.emblem ? expected.emblem : expected.startPicture));
        }
    }
}

class PictureParts : public ProgramWindows {
protected:
    void SendDpiChanged(const win32::Form& form, UINT dpi) {
        RECT suggested{30, 20, 30 + 300, 20 + 300};
        SendMessageW(form.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        // Wine shows the window's new place, size and painting on the screen
        // once the thread has handled its waiting messages.
        quenlow::testing::PumpPending();
    }
};

TEST_F(PictureParts, TheStartWindowsPictureIsDrawnAnewForEachDpi) {
    const HWND image = Form1.PartWindow(TForm1::Image1);
    for (const auto& expected : kExpectedPictures) {
        SCOPED_TRACE(expected.dpi);
        SendDpiChanged(Form1, expected.dpi);
        EXPECT_EQ(Dimensions(HeldPicture(image)), Dimensions(expected.startPicture));
        ExpectDrawnPicture(Form1.handle(), image, expected.startPicture, kWhite, GetSysColor(COLOR_BTNFACE));
    }
}

TEST_F(PictureParts, TheEmblemAndTheVerdictAreDrawnAnewForEachDpi) {
    Main.Show();
    Form1.Hide();
    const HWND image = Main.PartWindow(TMain::Image1);
    for (const auto& expected : kExpectedPictures) {
        SCOPED_TRACE(expected.dpi);
        SendDpiChanged(Main, expected.dpi);
        EXPECT_EQ(Dimensions(HeldPicture(image)), Dimensions(expected.emblem));
        ExpectDrawnPicture(Main.handle(), image, expected.emblem, kBadgeBlue, kLime);
    }

    // A good dump's verdict, shown at 96 DPI, follows each change too: its
    // green disc where the emblem has its chip's body.
    SendDpiChanged(Main, 96);
    const quenlow::testing::TempFolder folder;
    const auto good = folder.Write("good.img", quenlow::testing::SealChips(quenlow::testing::TosImage(256 * 1024), 2));
    Form1.OpenDialog1.chooser = [&](OPENFILENAMEW& settings) {
        wcscpy(settings.lpstrFile, good.c_str());
        return true;
    };
    SendMessageW(Main.PartWindow(TMain::chBtn), BM_CLICK, 0, 0);
    for (const auto& expected : kExpectedPictures) {
        SCOPED_TRACE(expected.dpi);
        SendDpiChanged(Main, expected.dpi);
        EXPECT_EQ(Dimensions(HeldPicture(image)), Dimensions(expected.emblem));
        ExpectDrawnPicture(Main.handle(), image, expected.emblem, kBadgeBlue, kLime);
        RECT rect;
        GetWindowRect(image, &rect);
        MapWindowPoints(nullptr, Main.handle(), reinterpret_cast<POINT*>(&rect), 2);
        // The disc's pixel at 17, 27 of the 96-DPI drawing, where the drawing is made for.
        const auto drawn = [&](int units) { return (units * 2 + 1) * static_cast<int>(expected.drawnFor) / 192; };
        EXPECT_EQ(PixelAt(Main.handle(), rect.left + drawn(17), rect.top + drawn(27)), RGB(16, 144, 16));
    }
}

}  // namespace
}  // namespace quenlow::ui::testing
