// What the details window shows of the dump beyond its seven fields: the
// picture's verdict, its tooltip, "Copy dump report" in the system menu and
// Ctrl+C (a field's own copy where text is selected), and files dropped on
// either window.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/Paths.h"
#include "tests/support/StringOutput.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/ProgramWindows.h"
#include "tests/ui/WindowChecks.h"

namespace quenlow::ui::testing {
namespace {

namespace fs = std::filesystem;
using quenlow::testing::AnswerMessageBox;
using quenlow::testing::DialogWatcher;
using quenlow::testing::SeenBox;
using quenlow::testing::TempFolder;
using quenlow::testing::U16;
namespace images = quenlow::testing;

// The pixels a window shows, read back from the screen.
std::vector<COLORREF> PixelsOf(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client;
    GetClientRect(window, &client);
    const HDC dc = GetDC(window);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return pixels;
}

std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"(clipboard not open)";
    std::wstring text = L"(no text)";
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void EmptyTheClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

std::wstring Wide(const std::string& text) {
    const std::u16string wide = Utf16(text);
    return std::wstring(wide.begin(), wide.end());
}

// What the console program prints for `file`, as its text report.
std::string ConsoleReport(const fs::path& file) {
    quenlow::testing::StringOutput out, err;
    RunConsoleFrontEnd(BuiltInCatalogue(), {U16(file)}, out, err);
    return out.str();
}

// The control key held down until the end of the scope, as the keyboard
// state that GetKeyState and TranslateMessage read.
class ControlHeld {
public:
    ControlHeld() { Set(0x80); }
    ControlHeld(const ControlHeld&) = delete;
    ControlHeld& operator=(const ControlHeld&) = delete;
    ~ControlHeld() { Set(0); }

private:
    static void Set(BYTE state) {
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = state;
        SetKeyboardState(keys);
    }
};

// A WM_DROPFILES as the shell sends it, naming `files`.
HDROP DropOf(const std::vector<fs::path>& files) {
    std::wstring names;
    for (const auto& file : files) names += file.wstring() + L'\0';
    names += L'\0';
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

class Verdict : public ProgramWindows {
protected:
    Verdict() {
        const auto good = images::SealChips(images::TosImage(256 * images::kKiB), 2);
        files.good = folder.Write("good.img", good);
        files.unconfirmed =
            folder.Write("plain.img", images::TosImage(192 * images::kKiB, {.version = 0x0104, .base = 0xFC0000}));
        files.bad = folder.Write("swapped.img", images::ByteSwapped(good));
        state.LastRomDir = U16(folder.path());
    }

    // Loads `file` as the dialog does; returns the error boxes shown.
    std::vector<SeenBox> Choose(const fs::path& file) {
        Form1.OpenDialog1.chooser = [file](OPENFILENAMEW& settings) {
            wcscpy(settings.lpstrFile, file.c_str());
            return true;
        };
        return Answered([&] { SendMessageW(Form1.PartWindow(TForm1::btnCho), BM_CLICK, 0, 0); });
    }

    std::vector<SeenBox> Drop(HWND on, const std::vector<fs::path>& dropped) {
        return Answered([&] { SendMessageW(on, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(dropped)), 0); });
    }

    template <typename Act>
    std::vector<SeenBox> Answered(Act act) {
        std::vector<SeenBox> seen;
        const DialogWatcher watcher({[&](HWND box) { seen.push_back(AnswerMessageBox(box, {})); }});
        act();
        return seen;
    }

    std::vector<COLORREF> Picture() { return PixelsOf(Main.PartWindow(TMain::Image1)); }
    bool CopyOffered() {
        const UINT state = GetMenuState(GetSystemMenu(Main.handle(), FALSE), TMain::kCopyDumpReportCommand, MF_BYCOMMAND);
        return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }

    TempFolder folder;
    struct {
        fs::path good, unconfirmed, bad;
    } files;
};

TEST_F(Verdict, ThePictureTellsGoodUnconfirmedAndBadApartAndIsTheEmblemBeforeALoad) {
    Main.Show();
    const auto emblem = Picture();
    Main.Hide();
    ASSERT_FALSE(emblem.empty());

    Choose(files.good);
    const auto good = Picture();
    Choose(files.unconfirmed);
    const auto unconfirmed = Picture();
    Choose(files.bad);
    const auto bad = Picture();
    EXPECT_NE(good, emblem);
    EXPECT_NE(unconfirmed, emblem);
    EXPECT_NE(bad, emblem);
    EXPECT_NE(good, unconfirmed);
    EXPECT_NE(good, bad);
    EXPECT_NE(unconfirmed, bad);
    // Each verdict's own mark: a pixel of its disc, as the pictures are drawn.
    const auto mark = [this](const std::vector<COLORREF>& pixels) {
        RECT client;
        GetClientRect(Main.PartWindow(TMain::Image1), &client);
        return pixels.at(static_cast<std::size_t>(27 * client.right + 17));
    };
    EXPECT_EQ(mark(good), RGB(16, 144, 16));
    EXPECT_EQ(mark(unconfirmed), RGB(224, 160, 0));
    EXPECT_EQ(mark(bad), RGB(208, 16, 16));
    EXPECT_EQ(mark(emblem), RGB(32, 32, 32));
    Choose(files.good);
    EXPECT_EQ(Picture(), good) << "the same verdict, the same picture";

    // A load that fails leaves no verdict: the emblem again.
    EXPECT_EQ(Choose(folder / "missing.img").size(), 1u);
    EXPECT_EQ(Picture(), emblem);
}

TEST_F(Verdict, TheTooltipAndTheClipboardGiveTheConsoleProgramsReport) {
    for (const auto& file : {files.good, files.unconfirmed, files.bad}) {
        SCOPED_TRACE(file.string());
        Choose(file);
        const std::string report = ConsoleReport(file);
        // The tooltip: the verdict's lines, from the kind to the problems,
        // without the front ends' block, a line per front end.
        const std::size_t kind = report.find("Kind: "), hashes = report.find("CRC-32: ");
        ASSERT_NE(kind, std::string::npos);
        ASSERT_NE(hashes, std::string::npos);
        std::string verdict = report.substr(kind, hashes - kind - 1);
        if (const std::size_t block = verdict.find("Front ends:\n"); block != std::string::npos) {
            std::size_t end = verdict.find('\n', block) + 1;
            while (verdict.compare(end, 2, "  ") == 0) end = verdict.find('\n', end) + 1;
            verdict.erase(block, end - block);
        }
        EXPECT_EQ(TooltipOf(Main.handle(), Main.PartWindow(TMain::Image1)), Wide(verdict));

        // The clipboard: the whole report, its lines ended as Windows ends them.
        std::string crlf;
        for (const char c : report) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EmptyTheClipboard();
        SendMessageW(Main.handle(), WM_SYSCOMMAND, TMain::kCopyDumpReportCommand, 0);
        EXPECT_EQ(ClipboardText(), Wide(crlf));

        // Ctrl+C in the details window does the same.
        EmptyTheClipboard();
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        const MSG ctrlC{Main.PartWindow(TMain::chBtn), WM_KEYDOWN, 'C', 0, 0, {}};
        EXPECT_TRUE(Main.TakeShortcut(ctrlC));
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(ClipboardText(), Wide(crlf));
        const MSG plainC{Main.PartWindow(TMain::chBtn), WM_KEYDOWN, 'C', 0, 0, {}};
        EXPECT_FALSE(Main.TakeShortcut(plainC));
    }
}

// Ctrl+C as the keyboard sends it to `window`, handed on as the program's
// message loop hands it: the key, then the character it makes.
void PressCtrlC(win32::Application& application, HWND window) {
    const ControlHeld control;
    const auto scanCode = static_cast<LPARAM>(MapVirtualKeyW('C', MAPVK_VK_TO_VSC));
    MSG key{window, WM_KEYDOWN, 'C', 1 | (scanCode << 16), static_cast<DWORD>(GetMessageTime()), {}};
    application.Deliver(key);
    MSG next;
    while (PeekMessageW(&next, nullptr, 0, 0, PM_REMOVE)) application.Deliver(next);
}

TEST_F(Verdict, CtrlCInAFieldCopiesItsSelectionAndTheReportWithoutOne) {
    Choose(files.good);
    ASSERT_EQ(GetActiveWindow(), Main.handle());
    std::string report;
    for (const char c : ConsoleReport(files.good)) report += c == '\n' ? std::string("\r\n") : std::string(1, c);

    for (const TMain::Part part : {TMain::TName, TMain::tVer, TMain::tDate, TMain::Edit4, TMain::ROMID,
                                   TMain::ROMDate, TMain::Edit2}) {
        const HWND field = Main.PartWindow(part);
        const std::wstring text = quenlow::testing::TextOf(field);
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        SetFocus(field);
        ASSERT_EQ(GetFocus(), field);

        // Text selected: the field copies just that, as any edit does.
        const std::size_t start = text.size() > 1 ? 1 : 0;
        SendMessageW(field, EM_SETSEL, start, text.size());
        EmptyTheClipboard();
        PressCtrlC(application, field);
        EXPECT_EQ(ClipboardText(), text.substr(start));

        // The system menu's item copies the report, whatever is selected.
        EmptyTheClipboard();
        SendMessageW(Main.handle(), WM_SYSCOMMAND, TMain::kCopyDumpReportCommand, 0);
        EXPECT_EQ(ClipboardText(), Wide(report));

        // Nothing selected, the caret in the field: the report.
        SendMessageW(field, EM_SETSEL, start, start);
        EmptyTheClipboard();
        PressCtrlC(application, field);
        EXPECT_EQ(ClipboardText(), Wide(report));
    }

    // On a button, as anywhere else in the window: the report.
    const HWND button = Main.PartWindow(TMain::chBtn);
    SetFocus(button);
    EmptyTheClipboard();
    PressCtrlC(application, button);
    EXPECT_EQ(ClipboardText(), Wide(report));
}

TEST_F(Verdict, CopyIsOfferedOnlyWhenAReportIsThere) {
    EXPECT_FALSE(CopyOffered());
    Form1.OpenDialog1.chooser = [](OPENFILENAMEW&) { return false; };
    SendMessageW(Form1.PartWindow(TForm1::btnCho), BM_CLICK, 0, 0);
    EXPECT_FALSE(CopyOffered()) << "after a cancelled first choice";
    EXPECT_EQ(TooltipOf(Main.handle(), Main.PartWindow(TMain::Image1)), L"");
    Choose(files.good);
    EXPECT_TRUE(CopyOffered());
    Choose(folder / "missing.img");
    EXPECT_FALSE(CopyOffered()) << "after a load that failed";
    EXPECT_EQ(TooltipOf(Main.handle(), Main.PartWindow(TMain::Image1)), L"");

    // Nothing to copy: the clipboard keeps what it had.
    EmptyTheClipboard();
    SendMessageW(Main.handle(), WM_SYSCOMMAND, TMain::kCopyDumpReportCommand, 0);
    EXPECT_EQ(ClipboardText(), L"(no text)");
}

TEST_F(Verdict, ADroppedFileLoadsAsAChosenOne) {
    // On the start window: the details window takes over, the first file of several loads.
    EXPECT_TRUE(Drop(Form1.handle(), {files.good, files.bad}).empty());
    EXPECT_TRUE(Showing(Main));
    EXPECT_FALSE(Showing(Form1));
    EXPECT_EQ(Shown(TMain::TName), L"good.img");
    EXPECT_EQ(state.LastRomDir, U16(folder.path()) + u"\\");
    EXPECT_TRUE(CopyOffered());

    // On the details window, onto one of its parts' windows as onto the form.
    fs::create_directory(folder / "other");
    const auto other = folder.Write(fs::path("other") / "tos104.img",
                                    images::TosImage(192 * images::kKiB, {.version = 0x0104, .base = 0xFC0000}));
    EXPECT_TRUE(Drop(Main.handle(), {other}).empty());
    EXPECT_EQ(Shown(TMain::TName), L"tos104.img");
    EXPECT_EQ(Shown(TMain::tVer), L"1.04");
    EXPECT_EQ(state.LastRomDir, U16(folder / "other") + u"\\");
    EXPECT_EQ(Form1.OpenDialog1.fileName, U16(other)) << "the next dialog starts on it";

    // A file that cannot load, and a folder, give the load's error box.
    for (const fs::path& wrong : {folder / "missing.img", folder / "other"}) {
        const auto seen = Drop(Main.handle(), {wrong});
        ASSERT_EQ(seen.size(), 1u) << wrong.string();
        EXPECT_EQ(seen[0].text, L"Invalid argument to date encode.");
        EXPECT_EQ(seen[0].caption, L"Quenlow");
        EXPECT_TRUE(seen[0].errorIcon);
        EXPECT_FALSE(CopyOffered());
    }
    EXPECT_EQ(state.LastRomDir, U16(folder / "other") + u"\\") << "a failed load keeps the folder";
    EXPECT_TRUE(Showing(Main));
}

TEST_F(Verdict, AFileThatCannotLoadDroppedOnTheStartWindowLeavesIt) {
    const auto seen = Drop(Form1.handle(), {folder / "missing.img"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Invalid argument to date encode.");
    EXPECT_TRUE(Showing(Form1));
    EXPECT_FALSE(Showing(Main));
    EXPECT_EQ(state.LastRomDir, U16(folder.path()));
}

TEST_F(Verdict, BothWindowsTakeDroppedFiles) {
    for (const HWND form : {Form1.handle(), Main.handle()})
        EXPECT_TRUE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

}  // namespace
}  // namespace quenlow::ui::testing
