// The hand-over between the start window and the details window, through
// the real windows: the chooser replaced by a script, and the system's own
// open dialog driven from a watcher thread.
#include <windows.h>

#include <commdlg.h>

#include <filesystem>

#include "inspect/system/InspectError.h"
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/ProgramWindows.h"

namespace quenlow::ui::testing {
namespace {

namespace fs = std::filesystem;
using quenlow::testing::AnswerMessageBox;
using quenlow::testing::DialogWatcher;
using quenlow::testing::RomImage;
using quenlow::testing::SeenBox;
using quenlow::testing::TempFolder;
using quenlow::testing::U16;


// Runs the two windows against two ROM images in separate folders, with the open dialog replaced
// by a scripted answer. A test sets the answer through Choose, which clicks a button, and then
// reads the windows, the shared state and the list of folders the dialog was opened in.
class WindowFlow : public ProgramWindows {
protected:
    WindowFlow() {
        tos = folder.Write("tos206de.img", RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x02, false));
        fs::create_directory(folder / "other");
        emutos = folder.Write(fs::path("other") / "etos1024k.img", RomImage(0, 0, {0x20, 0x22, 0x09, 0x20}, 0x00, true, 1024));
        // Set without a trailing backslash, while a completed load stores its folder with one.
        // That lets the tests tell the starting value from a stored one.
        state.LastRomDir = U16(folder.path());
        Form1.OpenDialog1.chooser = [this](OPENFILENAMEW& settings) {
            // Recorded before the answer is looked at, so cancelled dialogs count too. A null
            // folder becomes an empty string, since a wstring cannot be built from a null pointer.
            openedIn.push_back(settings.lpstrInitialDir != nullptr ? settings.lpstrInitialDir : L"");
            if (nextChoice.empty()) return false;
            wcscpy(settings.lpstrFile, nextChoice.c_str());
            return true;
        };
    }

    // Clicks `button` with `choice` as the dialog's answer; empty cancels.
    // Returns the error boxes that the click showed.
    std::vector<SeenBox> Choose(HWND button, const fs::path& choice) {
        // Has to be set before the click, because the chooser runs inside the SendMessageW call
        // below.
        nextChoice = choice.wstring();
        std::vector<SeenBox> seen;
        // SendMessageW does not return while an error box is open, so the box must be answered
        // from the watcher's thread. Both form handles are passed along so that the answer can
        // report which of them were still enabled.
        const DialogWatcher watcher({[&](HWND box) { seen.push_back(AnswerMessageBox(box, {Form1.handle(), Main.handle()})); }});
        SendMessageW(button, BM_CLICK, 0, 0);
        return seen;
    }
    HWND btnCho() const { return Form1.PartWindow(TForm1::btnCho); }
    HWND chBtn() const { return Main.PartWindow(TMain::chBtn); }

    TempFolder folder;
    fs::path tos, emutos;
    std::wstring nextChoice;
    std::vector<std::wstring> openedIn;
};

// Cancelling does not keep the user on the start window: the details window still takes over, with
// its edits blank.
TEST_F(WindowFlow, CancellingTheFirstDialogShowsTheEmptyDetailsWindow) {
    EXPECT_TRUE(Choose(btnCho(), {}).empty());
    EXPECT_TRUE(Showing(Main));
    EXPECT_FALSE(Showing(Form1));
    for (TMain::Part edit : {TMain::TName, TMain::ROMDate, TMain::Edit4, TMain::ROMID, TMain::Edit2, TMain::tVer,
                             TMain::tDate})
        EXPECT_EQ(Shown(edit), L"") << edit;
}

// The last choice is a cancel whose one purpose is to record where the dialog opens after the
// second load. The three entries are the starting folder as set up, the same folder with a
// backslash after the first load, and the `other` folder after the second.
TEST_F(WindowFlow, ACompletedLoadShowsTheFieldsAndMovesTheDialogsFolder) {
    Choose(btnCho(), tos);
    EXPECT_TRUE(Showing(Main));
    EXPECT_FALSE(Showing(Form1));
    EXPECT_EQ(Shown(TMain::TName), L"tos206de.img");
    EXPECT_EQ(Shown(TMain::tVer), L"2.06");
    EXPECT_EQ(Shown(TMain::Edit2), L"Germany");
    Choose(chBtn(), emutos);
    EXPECT_EQ(Shown(TMain::TName), L"etos1024k.img");
    Choose(chBtn(), {});
    // Fatal, because the lines below index the list.
    ASSERT_EQ(openedIn.size(), 3u);
    EXPECT_EQ(openedIn[0], folder.path().wstring());
    EXPECT_EQ(openedIn[1], folder.path().wstring() + L"\\");
    EXPECT_EQ(openedIn[2], (folder / "other").wstring() + L"\\");
}

// A missing file gets past the chooser and fails in the load, with a date error as the message.
// The hand-over must not happen then, and the remembered folder must stay as it was.
TEST_F(WindowFlow, AFailedFirstLoadShowsTheErrorAndLeavesTheStartWindow) {
    const auto seen = Choose(btnCho(), folder / "missing.img");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Invalid argument to date encode.");
    EXPECT_EQ(seen[0].caption, L"Quenlow");
    EXPECT_TRUE(seen[0].errorIcon);
    EXPECT_TRUE(seen[0].onlyOk);
    // Neither form may accept input while the box is open, the hidden details window included.
    EXPECT_TRUE(seen[0].enabledWindows.empty());
    EXPECT_TRUE(Showing(Form1));
    EXPECT_FALSE(Showing(Main));
    EXPECT_EQ(state.LastRomDir, U16(folder.path()));
}

TEST_F(WindowFlow, AFailedLaterLoadKeepsTheFolderAndShowsWhatTheLoadWrote) {
    Choose(btnCho(), tos);
    // The path names a folder other than the current one, so a failed load that moved the dialog's
    // folder would show up in the third entry of openedIn.
    const auto seen = Choose(chBtn(), folder / "nowhere" / "missing.rom");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Invalid argument to date encode.");
    EXPECT_TRUE(Showing(Main));
    EXPECT_FALSE(Showing(Form1));
    // The load wrote the name before it stopped at the date; the rest stays.
    EXPECT_EQ(Shown(TMain::TName), L"missing.rom");
    EXPECT_EQ(Shown(TMain::tVer), L"2.06");
    Choose(chBtn(), {});
    ASSERT_EQ(openedIn.size(), 3u);
    EXPECT_EQ(openedIn[2], openedIn[1]);
}

TEST_F(WindowFlow, ALaterCancelChangesNoField) {
    Choose(btnCho(), tos);
    // A copy, taken before the cancel. The stored fields and the texts in the edits are compared
    // separately, since either could change without the other.
    const DetailsFields before = state.fields;
    std::vector<std::wstring> shown;
    for (TMain::Part edit : {TMain::TName, TMain::ROMDate, TMain::Edit4, TMain::tVer}) shown.push_back(Shown(edit));
    Choose(chBtn(), {});
    EXPECT_EQ(state.fields, before);
    std::vector<std::wstring> after;
    for (TMain::Part edit : {TMain::TName, TMain::ROMDate, TMain::Edit4, TMain::tVer}) after.push_back(Shown(edit));
    EXPECT_EQ(after, shown);
    EXPECT_TRUE(Showing(Main));
}

TEST_F(WindowFlow, MinimisingHidesTheProgramAndRestoringBringsBackTheWindowThatShowed) {
    // The order matters: the first round needs the start window, and the second leaves it for good
    // by cancelling the dialog.
    for (const bool inspecting : {false, true}) {
        SCOPED_TRACE(inspecting ? "Inspecting" : "Starting");
        if (inspecting) Choose(btnCho(), {});
        // The cast gives both branches of the conditional the common base type, as the two form
        // classes are otherwise unrelated operands.
        win32::Form& showing = inspecting ? static_cast<win32::Form&>(Main) : Form1;
        win32::Form& hidden = inspecting ? static_cast<win32::Form&>(Form1) : Main;
        SendMessageW(showing.handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        // Minimising a form is expected to minimise the application's window, while the form
        // itself is hidden.
        EXPECT_TRUE(IsIconic(application.window()));
        EXPECT_FALSE(Showing(showing));
        EXPECT_FALSE(Showing(hidden));
        SendMessageW(application.window(), WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(IsIconic(application.window()));
        EXPECT_TRUE(Showing(showing));
        // Restoring must not bring up both windows, just the one that was visible before.
        EXPECT_FALSE(Showing(hidden));
    }
}

// The system's own open dialog, driven as a user would.
TEST_F(WindowFlow, TheRealOpenDialog) {
    // Replaces the scripted chooser, so nextChoice and openedIn play no part in this test.
    Form1.OpenDialog1.chooser = [](OPENFILENAMEW& settings) { return GetOpenFileNameW(&settings) != FALSE; };
    std::wstring firstFolder, secondFolder, secondName, thirdFolder;
    int secondFilter = -1;
    std::vector<SeenBox> seen;
    {
        // The steps answer windows in the order they appear. Three clicks need four steps, because
        // the second choice names a missing file and its error box comes before the third dialog.
        const DialogWatcher watcher({
            [&](HWND dialog) {
                firstFolder = quenlow::testing::FolderOfOpenDialog(dialog);
                quenlow::testing::SelectOpenDialogFilter(dialog, 1);
                quenlow::testing::ChooseInOpenDialog(dialog, emutos.wstring());
            },
            [&](HWND dialog) {
                secondFolder = quenlow::testing::FolderOfOpenDialog(dialog);
                secondFilter = quenlow::testing::FilterOfOpenDialog(dialog);
                secondName = quenlow::testing::FileNameInOpenDialog(dialog);
                // A bare name, which the dialog resolves against the folder it shows.
                quenlow::testing::ChooseInOpenDialog(dialog, L"missing.img");
            },
            [&](HWND box) { seen.push_back(AnswerMessageBox(box, {Form1.handle(), Main.handle()})); },
            [&](HWND dialog) {
                thirdFolder = quenlow::testing::FolderOfOpenDialog(dialog);
                quenlow::testing::ChooseInOpenDialog(dialog, L"");
            },
        });
        SendMessageW(btnCho(), BM_CLICK, 0, 0);
        EXPECT_EQ(Shown(TMain::TName), L"etos1024k.img");
        SendMessageW(chBtn(), BM_CLICK, 0, 0);
        SendMessageW(chBtn(), BM_CLICK, 0, 0);
        EXPECT_EQ(watcher.answered(), 4);
    }
    // The dialog reports its folder without the trailing backslash that the stored folder carries.
    EXPECT_EQ(firstFolder, folder.path().wstring());
    EXPECT_EQ(secondFolder, (folder / "other").wstring());
    EXPECT_EQ(secondFilter, 1);
    // Handed the full path of the last file, the dialog opens in its folder
    // with its name in the name box.
    EXPECT_EQ(secondName, L"etos1024k.img");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Invalid argument to date encode.");
    EXPECT_EQ(seen[0].caption, L"Quenlow");
    EXPECT_EQ(thirdFolder, (folder / "other").wstring());
    // The failed load had already written its name, as with the scripted chooser.
    EXPECT_EQ(Shown(TMain::TName), L"missing.img");
    EXPECT_TRUE(Showing(Main));
}

// The system's dialog accepts the name of a file that does not exist, so one click brings up two
// windows: the dialog, then the error box from the load.
TEST_F(WindowFlow, TheRealOpenDialogWithAMissingFileFirst) {
    Form1.OpenDialog1.chooser = [](OPENFILENAMEW& settings) { return GetOpenFileNameW(&settings) != FALSE; };
    std::vector<SeenBox> seen;
    {
        const DialogWatcher watcher({
            [&](HWND dialog) { quenlow::testing::ChooseInOpenDialog(dialog, (folder / "missing.img").wstring()); },
            [&](HWND box) { seen.push_back(AnswerMessageBox(box, {Form1.handle(), Main.handle()})); },
        });
        SendMessageW(btnCho(), BM_CLICK, 0, 0);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Invalid argument to date encode.");
    EXPECT_EQ(seen[0].caption, L"Quenlow");
    EXPECT_TRUE(Showing(Form1));
    EXPECT_FALSE(Showing(Main));
}

}  // namespace
}  // namespace quenlow::ui::testing
