#include "ui/Glav.h"

#include <commctrl.h>

#include <cstdlib>

#include "tests/support/TempFolder.h"
#include "tests/ui/ProgramWindows.h"
#include "tests/ui/WindowChecks.h"

namespace quenlow::ui::testing {
namespace {

constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);  // the window text colour of a fresh system
constexpr COLORREF kBadgeBlue = RGB(0x10, 0x40, 0xA0);  // the emblem's edge
constexpr wchar_t kSans[] = L"MS Sans Serif";

// The details window's table, written out again for the test. The edits'
// texts are the fields, checked elsewhere.
const struct {
    // Finds the window to check; expected holds its values at 96 DPI, which the checks scale to
    // the DPI under test.
    TMain::Part part;
    ExpectedPart expected;
} kDetailsTable[] = {
    {TMain::LabelD20, {"LabelD20", 193, 9, 245, 29, L"ROM Image details ", kSans, 24, true, true, true, kGreen, true, true}},
    {TMain::ROMName, {"ROMName", 25, 61, 59, 13, L"ROM Name:", kSans, 11, false, false, false, kBlack, false, false}},
    {TMain::TName, {"TName", 97, 56, 208, 24, nullptr, L"Courier New", 13, true, false, false, kBlue, true, false}},
    {TMain::Label1, {"Label1", 344, 61, 63, 13, L"TOS Version:", kSans, 11, false, false, false, kBlack, false, false}},
    {TMain::tVer, {"tVer", 424, 56, 177, 24, nullptr, kSans, 13, true, false, false, kRed, true, false}},
    {TMain::Label2, {"Label2", 256, 100, 49, 13, L"TOS date:", kSans, 11, false, false, false, kBlack, false, true}},
    {TMain::tDate, {"tDate", 328, 96, 89, 21, nullptr, kSans, 11, false, false, false, kBlack, true, false}},
    {TMain::sizeLabel, {"sizeLabel", 440, 100, 49, 13, L"ROM size:", kSans, 11, false, false, false, kBlack, false, false}},
    {TMain::Edit4, {"Edit4", 504, 96, 97, 21, nullptr, kSans, 11, false, false, false, kBlack, true, false}},
    {TMain::Label01, {"Label01", 40, 133, 42, 13, L"ROM ID:", kSans, 11, false, false, false, kBlack, false, false}},
    {TMain::ROMID, {"ROMID", 96, 128, 49, 21, nullptr, kSans, 11, false, false, false, kBlack, true, false}},
    {TMain::dateLabel, {"dateLabel", 160, 132, 52, 13, L"ROM date:", kSans, 11, false, false, false, kBlack, false, false}},
    {TMain::ROMDate, {"ROMDate", 216, 128, 113, 21, nullptr, kSans, 11, false, false, false, kBlack, true, false}},
    {TMain::Label03, {"Label03", 344, 133, 66, 13, L"ROM nation:  ", kSans, 11, false, false, false, kBlack, false, false}},
    {TMain::Edit2, {"Edit2", 424, 128, 177, 21, nullptr, kSans, 11, false, false, false, kBlack, true, false}},
    {TMain::LibName, {"LibName", 144, 49, 5, 16, L"", kSans, 13, true, false, false, kRed, true, true}},
    {TMain::Image1, {"Image1", 40, 200, 33, 33, L"", nullptr, 0, false, false, false, kBlack, false, false}},
    {TMain::chBtn, {"chBtn", 96, 184, 209, 73, L"Choose other ROM Image", kSans, 13, true, false, false, kBlack, false, false}},
    {TMain::btnExit, {"btnExit", 392, 184, 209, 73, L"Exit", kSans, 16, true, false, false, kBlack, false, false}},
};

// Takes the DPI as an argument and doesn't ask the window for it, so a window laid out for the
// wrong DPI fails. The form must already have its final size.
void ExpectDetailsLayout(const TMain& Main, UINT dpi) {
    const HWND form = Main.handle();
    ExpectFixedForm(form, L"Atari Quenlow. Version 2.9.5", 612, 262, dpi);

    // Panel1 covers the client area from its top left corner and beyond.
    const HWND panel = Main.PartWindow(TMain::Panel1);
    RECT rect;
    GetWindowRect(panel, &rect);
    // GetWindowRect gives screen coordinates. Mapping both corners into the form's client area
    // makes the numbers independent of where the window stands. At 96 DPI the panel then ends at
    // 625, 273, which is 13 and 11 pixels past the 612 by 262 client area.
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, Scaled(625, dpi));
    EXPECT_EQ(rect.bottom, Scaled(273, dpi));
    for (const auto& row : kDetailsTable) {
        // The parts are children of the panel, not of the form, while their places are checked
        // against the form.
        EXPECT_EQ(GetParent(Main.PartWindow(row.part)), panel) << row.expected.name;
        ExpectPart(form, Main.PartWindow(row.part), row.expected, dpi);
    }
    EXPECT_TRUE(GetWindowLongPtrW(Main.PartWindow(TMain::LibName), GWL_STYLE) & SS_CENTERIMAGE);
    for (TMain::Part button : {TMain::chBtn, TMain::btnExit})
        EXPECT_TRUE(GetWindowLongPtrW(Main.PartWindow(button), GWL_STYLE) & BS_MULTILINE);

    // Keyboard order: chBtn, btnExit, and round again; no edit takes part.
    const HWND chBtn = Main.PartWindow(TMain::chBtn);
    const HWND btnExit = Main.PartWindow(TMain::btnExit);
    // A null start asks for the first tab stop. The buttons lie inside the panel, and
    // GetNextDlgTabItem searches there only if the panel has WS_EX_CONTROLPARENT, so losing that
    // style fails here too.
    EXPECT_EQ(GetNextDlgTabItem(form, nullptr, FALSE), chBtn);
    EXPECT_EQ(GetNextDlgTabItem(form, chBtn, FALSE), btnExit);
    EXPECT_EQ(GetNextDlgTabItem(form, btnExit, FALSE), chBtn);

    EXPECT_EQ(TooltipOf(form, chBtn), L"You can choose next ROM Image file");
    EXPECT_EQ(TooltipOf(form, btnExit), L"");
}

// What the screen shows: the panel's lime to the client area's far corner,
// the emblem drawn for the window's DPI at its own size from Image1's top
// left, white empty edits.
void ExpectDetailsPixels(const TMain& Main, UINT dpi) {
    const HWND form = Main.handle();
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(PixelAt(form, 2, 2), kLime);
    EXPECT_EQ(PixelAt(form, client.right - 2, client.bottom - 2), kLime);
    const ExpectedPictures& pictures = ExpectedPicturesAt(dpi);
    const HWND image = Main.PartWindow(TMain::Image1);
    EXPECT_EQ(Dimensions(HeldPicture(image)), Dimensions(pictures.emblem));
    ExpectDrawnPicture(form, image, pictures.emblem, kBadgeBlue, kLime);
    const int imageLeft = Scaled(40, dpi), imageTop = Scaled(200, dpi);
    EXPECT_EQ(PixelAt(form, imageLeft + Scaled(12, pictures.drawnFor), imageTop + Scaled(24, pictures.drawnFor)),
              RGB(0x20, 0x20, 0x20));  // the chip's body
    EXPECT_EQ(PixelAt(form, imageLeft + Scaled(33, dpi) - 1, imageTop + 16), kLime);
    EXPECT_EQ(PixelAt(form, Scaled(328 + 6, dpi), Scaled(96 + 10, dpi)), GetSysColor(COLOR_WINDOW));
}

// The run at 144 DPI selects *.LayoutAtTheProcessDpi and expects exactly two tests, one from this
// fixture and one from StartWindow, so renaming or adding such a test breaks it.
class DetailsWindow : public ProgramWindows {};

// Run at 96 DPI in the test process, and at other densities in new
// processes that WindowLayouts.AtOtherDensities starts.
TEST_F(DetailsWindow, LayoutAtTheProcessDpi) {
    // The variable only says what to expect. The real DPI comes from the LogPixels setting, so
    // whoever starts the process must set both to the same value.
    const char* wanted = std::getenv("QUENLOW_TEST_DPI");
    const UINT dpi = wanted != nullptr ? static_cast<UINT>(std::atoi(wanted)) : 96;
    Main.Show();
    // The fixture left the start window showing, and it could cover the pixels read below.
    Form1.Hide();
    ExpectDetailsLayout(Main, dpi);
    ExpectDetailsPixels(Main, dpi);
}

TEST_F(DetailsWindow, ScalesAgainOnDpiChanged) {
    Main.Show();
    const struct {
        UINT sent;
        UINT laidOutFor;  // never below 96
    } cases[] = {{144, 144}, {120, 120}, {192, 192}, {72, 96}, {96, 96}};
    // The same window goes through all cases, so each starts from the layout the last one left:
    // up, down, up again, then below the minimum. The final 96 follows a layout already made for
    // 96 and must leave it unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const HWND form = Main.handle();
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE));
        const auto extendedStyle = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE));
        // The message suggests an outer rectangle, frame included, so the wanted client size is
        // converted using the window's current styles. For the sent value 72 the size is worked
        // out for 96, to match the layout that is expected then.
        const SIZE outer = win32::OuterSizeFor(Scaled(612, c.laidOutFor), Scaled(262, c.laidOutFor), style,
                                               extendedStyle, c.laidOutFor);
        RECT suggested{30, 20, 30 + outer.cx, 20 + outer.cy};
        // The low and high words carry the horizontal and vertical DPI. SendMessageW returns after
        // the handler has run, so the new layout can be checked at once.
        SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(c.sent, c.sent), reinterpret_cast<LPARAM>(&suggested));
        RECT window;
        GetWindowRect(form, &window);
        EXPECT_EQ(window.left, 30);
        EXPECT_EQ(window.top, 20);
        // Wine gives no window another DPI, so only the layout can follow.
        for (const auto& row : kDetailsTable) ExpectPart(form, Main.PartWindow(row.part), row.expected, c.laidOutFor);
        RECT client;
        GetClientRect(form, &client);
        // A client rectangle starts at 0, 0, so right and bottom are its width and height.
        EXPECT_EQ(client.right, Scaled(612, c.laidOutFor));
        EXPECT_EQ(client.bottom, Scaled(262, c.laidOutFor));
    }
}

TEST_F(DetailsWindow, AfterALoadEachEditShowsItsField) {
    const quenlow::testing::TempFolder folder;
    // The values chosen here return as text below: 600 bytes as "600" and ROM ID 0x05 as "05".
    const auto rom = folder.Write("etos512k.img", quenlow::testing::RomImage(0, 0, {0x01, 0x03, 0x20, 0x16}, 0x05, true, 600));
    // Takes the place of the system dialog, and returning true acts as the user's confirmation. It
    // is set on Form1 because the details window's button uses that form's dialog. The lambda
    // refers to rom, which must outlive the click.
    Form1.OpenDialog1.chooser = [&](OPENFILENAMEW& settings) {
        wcscpy(settings.lpstrFile, rom.c_str());
        return true;
    };
    SendMessageW(Main.PartWindow(TMain::chBtn), BM_CLICK, 0, 0);
    // Without a load, fields and edits could both be empty and the comparisons below would pass
    // without proving anything.
    ASSERT_FALSE(state.fields.tVer.empty());
    const struct {
        TMain::Part edit;
        const std::u16string& field;
    } edits[] = {
        {TMain::TName, state.fields.TName},   {TMain::ROMDate, state.fields.ROMDate}, {TMain::Edit4, state.fields.Edit4},
        {TMain::ROMID, state.fields.ROMID},   {TMain::Edit2, state.fields.Edit2},     {TMain::tVer, state.fields.tVer},
        {TMain::tDate, state.fields.tDate},
    };
    // Copying unit by unit is enough, as wchar_t on Windows holds one UTF-16 unit like char16_t.
    for (const auto& e : edits) EXPECT_EQ(Shown(e.edit), std::wstring(e.field.begin(), e.field.end())) << e.edit;
    // Fixed texts catch a wrong value that the field and its edit share, which the loop above
    // cannot notice. TName shows the file name without its folder.
    EXPECT_EQ(Shown(TMain::TName), L"etos512k.img");
    EXPECT_EQ(Shown(TMain::Edit4), L"600");
    EXPECT_EQ(Shown(TMain::ROMID), L"05");
}

}  // namespace
}  // namespace quenlow::ui::testing
